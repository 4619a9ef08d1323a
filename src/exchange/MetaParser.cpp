#include "exchange/MetaParser.h"

namespace {

QString withoutTrailingSpaces(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return line.left(end);
}

} // namespace

QStringList TMetaParser::splitLines(const QString &text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TMetaParser TMetaParser::fromText(const QString &text)
{
    return TMetaParser(splitLines(text));
}

void TMetaParser::LoadEnvelope(const QStringList &lines)
{
    clear();
    m_envelopeFound = false;
    bool inside = false;
    for (const QString &raw : lines) {
        QString line = withoutTrailingSpaces(raw);
        if (line == u"YZYZ") {
            m_envelopeFound = true;
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        if (line == u"NNNN") {
            inside = false;
            continue;
        }
        if (line.size() < EnvelopeLineWidth)
            line += QString(EnvelopeLineWidth - line.size(), QLatin1Char(' '));
        append(line);
    }
}

QString TMetaParser::EnvelopeText() const
{
    QString text;
    for (const QString &line : *this)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool TMetaParser::FindKey(const QString &key, int *line, int *position) const
{
    if (key.isEmpty())
        return false;
    // A line that begins with the key (after blanks) is the key's own line; a
    // key merely quoted inside another line's value (a counterparty's name,
    // a purpose of payment) is taken only when no line begins with it.
    qsizetype anywhereLine = -1;
    qsizetype anywherePos = -1;
    for (qsizetype i = 0; i < size(); ++i) {
        const QString &text = at(i);
        if (text.trimmed().isEmpty() || text.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype found = text.indexOf(key);
        if (found < 0)
            continue;
        qsizetype first = 0;
        while (first < text.size() && text[first] == u' ')
            ++first;
        if (text.mid(first, key.size()) == key) {
            if (line)
                *line = int(i + 1);
            if (position)
                *position = int(first + 1);
            return true;
        }
        if (anywhereLine < 0) {
            anywhereLine = i;
            anywherePos = found;
        }
    }
    if (anywhereLine < 0)
        return false;
    if (line)
        *line = int(anywhereLine + 1);
    if (position)
        *position = int(anywherePos + 1);
    return true;
}

QString TMetaParser::KeyValue(const QString &key) const
{
    int line = 0;
    int position = 0;
    if (!FindKey(key, &line, &position))
        return QString();
    return ReadField(line, position + int(key.size()));
}

QString TMetaParser::EnvelopeSubject() const
{
    const QString subject = KeyValue(QStringLiteral("SUBJECT:"));
    return subject.isEmpty() ? KeyValue(QStringLiteral("subject:")) : subject;
}

QChar TMetaParser::CharAt(int line, int column) const
{
    if (line < 1 || line > size())
        return QChar(0);
    const QString &text = at(line - 1);
    if (column < 1 || column > text.size())
        return QChar(0);
    return text[column - 1];
}

QString TMetaParser::ReadField(int line, int column) const
{
    QString value;
    for (int c = column;; ++c) {
        const QChar ch = CharAt(line, c);
        if (ch.isNull() || IsFieldStop(ch))
            break;
        value += ch;
    }
    return value.trimmed();
}

bool TMetaParser::IsFieldStop(QChar c)
{
    return c == u'+' || c == u'|' || c.isNull();
}

QString TMetaParser::ReadValue(int line, int column) const
{
    QString value;
    for (int c = column;; ++c) {
        const QChar ch = CharAt(line, c);
        const QChar next = CharAt(line, c + 1);
        if (ch == u'\\' && !next.isNull() && IsFieldStop(next)) {
            value += next;
            ++c;
            continue;
        }
        if (ch.isNull() || IsFieldStop(ch))
            break;
        value += ch;
    }
    return value.trimmed();
}

QString TMetaParser::MessageValue(const QString &key) const
{
    int line = 0;
    int position = 0;
    if (!FindKey(key, &line, &position))
        return QString();
    return ReadValue(line, position + int(key.size()));
}

QString TMetaParser::MessageText(const QString &key) const
{
    int line = 0;
    int position = 0;
    if (!FindKey(key, &line, &position))
        return QString();
    const int after = position + int(key.size());
    QString value = ReadValue(line, after);
    // The value's column: its first character on the key's line.
    int column = after;
    while (CharAt(line, column) == u' ')
        ++column;
    const QString lineBreak = QStringLiteral("\\n");
    for (int next = line + 1; next <= size(); ++next) {
        if (at(next - 1).startsWith(QLatin1Char(';')))
            break;
        bool blank = true;
        for (int c = 1; c < column && blank; ++c) {
            const QChar ch = CharAt(next, c);
            blank = ch == u' ' || ch == u'|';
        }
        const QChar first = CharAt(next, column);
        if (!blank || first.isNull() || first == u' ')
            break;
        const QString piece = ReadValue(next, column);
        if (piece.isEmpty())
            break;
        if (value.endsWith(lineBreak)) {
            value.chop(2);
            value += QLatin1Char('\n');
        } else {
            value += QLatin1Char(' ');
        }
        value += piece;
    }
    if (value.endsWith(lineBreak))
        value.chop(2);
    return value;
}
