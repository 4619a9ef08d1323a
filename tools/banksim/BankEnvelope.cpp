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

QString BankEnvelope::multiLineValue(const QString &key) const
{
    qsizetype index = -1, at = -1;
    for (qsizetype i = 0; i < m_lines.size() && index < 0; ++i) {
        const QString &line = m_lines.at(i);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        at = line.indexOf(key);
        if (at >= 0)
            index = i;
    }
    if (index < 0)
        return QString();
    const auto pieceAt = [](const QString &line, qsizetype from) {
        qsizetype end = from;
        while (end < line.size() && !isFieldStop(line.at(end)))
            ++end;
        return line.mid(from, end - from).trimmed();
    };
    const QString &first = m_lines.at(index);
    qsizetype column = at + key.size();
    while (column < first.size() && first.at(column) == QLatin1Char(' '))
        ++column;
    QString value = pieceAt(first, at + key.size());
    for (qsizetype i = index + 1; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        if (line.size() <= column || line.startsWith(QLatin1Char(';')))
            break;
        bool blank = true;
        for (qsizetype c = 0; c < column && blank; ++c)
            blank = line.at(c) == QLatin1Char(' ') || line.at(c) == QLatin1Char('|');
        if (!blank || line.at(column) == QLatin1Char(' '))
            break;
        const QString piece = pieceAt(line, column);
        if (piece.isEmpty())
            break;
        if (value.endsWith(QStringLiteral("\\n"))) {
            value.chop(2);
            value += QLatin1Char('\n');
        } else {
            value += QLatin1Char(' ');
        }
        value += piece;
    }
    if (value.endsWith(QStringLiteral("\\n")))
        value.chop(2);
    return value;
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
