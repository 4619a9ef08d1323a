/*
 * Reads message keys through TMetaParser and builds the bank's outgoing messages as CR LF text
 * framed by fixed marker lines.
 */
#include "BankEnvelope.h"

BankEnvelope::BankEnvelope(const QString &text) : m_parser(TMetaParser::fromText(text))
{
}

QString BankEnvelope::firstValue(const QStringList &keys) const
{
    // A key whose value is empty is skipped, just like a missing one.
    for (const QString &key : keys) {
        const QString value = keyValue(key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString BankEnvelope::compose(const QString &subject, const QString &title, const QStringList &body)
{
    QStringList lines{QStringLiteral("YZYZ"), QStringLiteral(";TALIRON7 DATA RECORD"),
                      QStringLiteral("SUBJECT: ") + subject, QStringLiteral(":: ") + title,
                      QString()};
    lines += body;
    lines += QString();
    lines += QStringLiteral("NNNN");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
