#include "BankEnvelope.h"

namespace {

bool isFieldStop(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('|');
}

QString trimmedRight(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

} // namespace

BankEnvelope::BankEnvelope(const QString &text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool inside = false;
    const QStringList all = normal.split(QLatin1Char('\n'));
    for (const QString &raw : all) {
        const QString line = trimmedRight(raw);
        if (line == QStringLiteral("YZYZ")) {
            m_found = true;
            inside = true;
        } else if (inside) {
            if (line == QStringLiteral("NNNN"))
                inside = false;
            else
                m_lines.append(line);
        }
    }
}

QString BankEnvelope::subject() const
{
    const QString upper = keyValue(QStringLiteral("SUBJECT:"));
    return upper.isEmpty() ? keyValue(QStringLiteral("subject:")) : upper;
}

QString BankEnvelope::keyValue(const QString &key) const
{
    // The line that begins with the key (after blanks) wins over a line that
    // only quotes it inside a value.
    const QString *chosen = nullptr;
    qsizetype at = -1;
    for (const QString &line : m_lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype found = line.indexOf(key);
        if (found < 0)
            continue;
        qsizetype first = 0;
        while (first < line.size() && line.at(first).isSpace())
            ++first;
        if (line.mid(first, key.size()) == key) {
            chosen = &line;
            at = first;
            break;
        }
        if (!chosen) {
            chosen = &line;
            at = found;
        }
    }
    if (!chosen)
        return QString();
    const QString &line = *chosen;
    qsizetype end = at + key.size();
    while (end < line.size() && !isFieldStop(line.at(end)))
        ++end;
    return line.mid(at + key.size(), end - at - key.size()).trimmed();
}

QString BankEnvelope::firstValue(const QStringList &keys) const
{
    for (const QString &key : keys) {
        const QString value = keyValue(key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

bool BankEnvelope::hasKey(const QString &key) const
{
    for (const QString &line : m_lines) {
        if (!line.startsWith(QLatin1Char(';')) && line.contains(key))
            return true;
    }
    return false;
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
