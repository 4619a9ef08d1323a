#include "exchange/MetaParser.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The end of a line's text before the blanks that fill it out, found eight
// characters at a time: an envelope line is mostly such blanks.
qsizetype contentEnd(QStringView line)
{
    static constexpr char16_t blanks[8] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};
    qsizetype end = line.size();
    while (end >= 8 && std::memcmp(line.data() + end - 8, blanks, sizeof blanks) == 0)
        end -= 8;
    while (end > 0 && line[end - 1] == u' ')
        --end;
    return end;
}

QStringView withoutTrailingBlanks(QStringView line)
{
    return line.first(contentEnd(line));
}

} // namespace

void TMetaParser::ForEachLine(QStringView text, const std::function<void(QStringView)> &take)
{
    // CR LF, LF and CR each end a line; a final line end does not start
    // another line.
    qsizetype start = 0;
    qsizetype cr = text.indexOf(u'\r');
    qsizetype lf = text.indexOf(u'\n');
    while (cr >= 0 || lf >= 0) {
        const qsizetype i = cr < 0 ? lf : lf < 0 ? cr : qMin(cr, lf);
        take(text.sliced(start, i - start));
        start = i + (i == cr && lf == i + 1 ? 2 : 1);
        if (cr >= 0 && cr < start)
            cr = text.indexOf(u'\r', start);
        if (lf >= 0 && lf < start)
            lf = text.indexOf(u'\n', start);
    }
    if (start < text.size())
        take(text.sliced(start));
}

QStringList TMetaParser::splitLines(const QString &text)
{
    QStringList lines;
    ForEachLine(text, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

TMetaParser TMetaParser::fromText(const QString &text)
{
    TMetaParser parser;
    bool inside = false;
    ForEachLine(text, [&](QStringView line) { parser.loadLine(line, inside); });
    return parser;
}

void TMetaParser::LoadEnvelope(const QStringList &lines)
{
    clear();
    m_envelopeFound = false;
    bool inside = false;
    for (const QString &raw : lines)
        loadLine(raw, inside);
}

void TMetaParser::loadLine(QStringView raw, bool &inside)
{
    const QStringView text = withoutTrailingBlanks(raw);
    if (text == QLatin1StringView("YZYZ")) {
        m_envelopeFound = true;
        inside = true;
        return;
    }
    if (!inside)
        return;
    if (text == QLatin1StringView("NNNN")) {
        inside = false;
        return;
    }
    QString line;
    line.reserve(qMax<qsizetype>(text.size(), EnvelopeLineWidth));
    line.append(text);
    if (line.size() < EnvelopeLineWidth)
        line.resize(EnvelopeLineWidth, QLatin1Char(' '));
    append(line);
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
    const KeyPlace place = FindKeys({key}).front();
    if (place.line == 0)
        return false;
    if (line)
        *line = place.line;
    if (position)
        *position = place.position;
    return true;
}

QList<TMetaParser::KeyPlace> TMetaParser::FindKeys(const QStringList &keys) const
{
    // What FindKey looks at in a line, read once for all the keys: where its
    // text begins (after blanks), where it ends (before the blanks that fill
    // it out), and whether it is read at all (neither blank nor a comment).
    struct Line
    {
        qsizetype first = 0;
        qsizetype end = 0;
        bool read = false;
        quint64 ascii[2] = {0, 0}; // the ASCII characters of its text, a bit each

        bool mayHold(char16_t c) const { return c >= 128 || (ascii[c >> 6] >> (c & 63)) & 1; }
    };
    std::vector<Line> lines(static_cast<size_t>(size()));
    for (qsizetype i = 0; i < size(); ++i) {
        const QString &text = at(i);
        Line &info = lines[size_t(i)];
        while (info.first < text.size() && text[info.first] == u' ')
            ++info.first;
        info.end = qMax(info.first, contentEnd(text));
        info.read = !text.startsWith(QLatin1Char(';')) &&
                    std::any_of(text.cbegin() + info.first, text.cend(),
                                [](QChar c) { return !c.isSpace(); });
        for (qsizetype c = info.first; c < info.end; ++c) {
            const char16_t u = text[c].unicode();
            if (u < 128)
                info.ascii[u >> 6] |= quint64(1) << (u & 63);
        }
    }

    QList<KeyPlace> places(keys.size());
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString &key = keys[k];
        if (key.isEmpty())
            continue;
        // A line that begins with the key (after blanks) is the key's own
        // line; a key merely quoted inside another line's value (a
        // counterparty's name, a purpose of payment) is taken only when no
        // line begins with it.
        KeyPlace &place = places[k];
        for (qsizetype i = 0; i < size() && place.line == 0; ++i) {
            const Line &info = lines[size_t(i)];
            if (info.read && info.first < info.end && at(i)[info.first] == key.front() &&
                QStringView(at(i)).sliced(info.first).startsWith(key))
                place = {int(i + 1), int(info.first + 1)};
        }
        // The blanks that fill a line out are no text to search, unless the
        // key itself ends in a blank.
        const bool blankEnd = key.back() == u' ';
        for (qsizetype i = 0; i < size() && place.line == 0; ++i) {
            const Line &info = lines[size_t(i)];
            // A line without the key's last character is passed over at once.
            if (!info.read || (!blankEnd && !info.mayHold(key.back().unicode())))
                continue;
            const QStringView text = QStringView(at(i)).first(blankEnd ? at(i).size() : info.end);
            if (const qsizetype found = indexOfKey(text, key); found >= 0)
                place = {int(i + 1), int(found + 1)};
        }
    }
    return places;
}

qsizetype TMetaParser::indexOfKey(QStringView text, QStringView key)
{
    // The key's last character is rare in a line (most keys end in ":"):
    // only where it stands can the key end.
    const QChar last = key.back();
    for (qsizetype at = text.indexOf(last, key.size() - 1); at >= 0;
         at = text.indexOf(last, at + 1)) {
        const qsizetype start = at - key.size() + 1;
        if (text.sliced(start, key.size()) == key)
            return start;
    }
    return -1;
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
    if (line < 1 || line > size() || column < 1)
        return QString();
    const QString &text = at(line - 1);
    const qsizetype start = column - 1;
    if (start >= text.size())
        return QString();
    const auto escapedStop = [&](qsizetype c) {
        return text[c] == u'\\' && c + 1 < text.size() &&
               (text[c + 1] == u'+' || text[c + 1] == u'|');
    };
    // Most values hold no escaped stop and are taken whole; the blanks that
    // fill the line out hold no stop and would be trimmed off anyway.
    const qsizetype last = contentEnd(text);
    qsizetype end = start;
    while (end < last && !IsFieldStop(text[end]) && !escapedStop(end))
        ++end;
    if (end >= last || IsFieldStop(text[end]))
        return QStringView(text).sliced(start, end - start).trimmed().toString();
    QString value = text.mid(start, end - start);
    for (qsizetype c = end; c < text.size(); ++c) {
        if (escapedStop(c)) {
            value += text[c + 1];
            ++c;
            continue;
        }
        if (IsFieldStop(text[c]))
            break;
        value += text[c];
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
