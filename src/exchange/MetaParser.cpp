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

TMetaParser::LineRole TMetaParser::RoleOf(QStringView text, bool &inside)
{
    if (text == QLatin1StringView("YZYZ")) {
        inside = true;
        return LineRole::Opens;
    }
    if (!inside)
        return LineRole::Outside;
    if (text == QLatin1StringView("NNNN")) {
        inside = false;
        return LineRole::Closes;
    }
    return LineRole::Inside;
}

void TMetaParser::loadLine(QStringView raw, bool &inside)
{
    const QStringView text = withoutTrailingBlanks(raw);
    const LineRole role = RoleOf(text, inside);
    if (role == LineRole::Opens)
        m_envelopeFound = true;
    if (role != LineRole::Inside)
        return;
    QString line;
    line.reserve(qMax<qsizetype>(text.size(), EnvelopeLineWidth));
    line.append(text);
    if (line.size() < EnvelopeLineWidth)
        line.resize(EnvelopeLineWidth, QLatin1Char(' '));
    append(line);
}

EnvelopeLines TMetaParser::envelopeLines() const
{
    return EnvelopeLines::ofLines(*this);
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
    return envelopeLines().FindKeys(keys);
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
    return EnvelopeLines::CharAt(EnvelopeLines::lineOf(at(line - 1)), column);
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
    if (line < 1 || line > size())
        return QString();
    return EnvelopeLines::ReadValue(EnvelopeLines::lineOf(at(line - 1)), column);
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
    const EnvelopeLines envelope = envelopeLines();
    return envelope.MessageText(envelope.FindKey(key), key.size());
}

namespace {

// What FindKeys looks at in a line, read once for all the keys: where its
// text begins (after blanks), where it ends, whether it is read at all
// (neither blank nor a comment), and which ASCII characters it holds.
struct KeyLine
{
    qsizetype first = 0;
    qsizetype end = 0;
    bool read = false;
    bool charted = false;      // ascii is filled in (when a key is first searched for inside)
    quint64 ascii[2] = {0, 0}; // a bit each

    bool holdsAll(const quint64 (&chars)[2]) const
    {
        return (ascii[0] & chars[0]) == chars[0] && (ascii[1] & chars[1]) == chars[1];
    }
};

void addAscii(quint64 (&bits)[2], QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 128)
            bits[u >> 6] |= quint64(1) << (u & 63);
    }
}

// Whether the line has the key at a position, the blanks that fill it out
// counting as its text.
bool keyAt(const EnvelopeLines::Line &line, qsizetype position, QStringView key)
{
    if (position + key.size() > line.width)
        return false;
    const qsizetype written = qBound<qsizetype>(0, line.text.size() - position, key.size());
    if (line.text.sliced(position, written) != key.first(written))
        return false;
    const QStringView rest = key.sliced(written);
    return std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == u' '; });
}

// The first place of the key in the text; -1 when it is not there.
qsizetype indexOfKey(QStringView text, QStringView key)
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

} // namespace

EnvelopeLines::Line EnvelopeLines::lineOf(QStringView text)
{
    return {withoutTrailingBlanks(text), text.size()};
}

EnvelopeLines EnvelopeLines::ofLines(const QStringList &lines)
{
    EnvelopeLines envelope;
    envelope.m_lines.reserve(lines.size());
    for (const QString &line : lines)
        envelope.m_lines.append(lineOf(line));
    envelope.m_spanned = lines.size();
    return envelope;
}

EnvelopeLines EnvelopeLines::ofText(QStringView text)
{
    EnvelopeLines envelope;
    envelope.m_lines.reserve(64);
    bool inside = false;
    qsizetype count = 0;
    qsizetype first = -1;
    qsizetype last = -1;
    TMetaParser::ForEachLine(text, [&](QStringView raw) {
        const QStringView line = withoutTrailingBlanks(raw);
        const bool opens = line == QLatin1StringView("YZYZ");
        if (first < 0 && opens)
            first = count;
        else if (first >= 0 && line == QLatin1StringView("NNNN"))
            last = count;
        ++count;
        if (TMetaParser::RoleOf(line, inside) == TMetaParser::LineRole::Inside)
            envelope.m_lines.append(
                {line, qMax<qsizetype>(line.size(), TMetaParser::EnvelopeLineWidth)});
    });
    envelope.m_spanned = first < 0 ? 0 : (last < 0 ? count : last) - first - 1;
    return envelope;
}

QList<EnvelopeLines::KeyPlace> EnvelopeLines::FindKeys(const QStringList &keys) const
{
    std::vector<KeyLine> lines(static_cast<size_t>(size()));
    // The first character of each line read, 0 for a line not read: the
    // lines a key may begin are found in one short run over them.
    std::vector<char16_t> starts(static_cast<size_t>(size()), 0);
    for (qsizetype i = 0; i < size(); ++i) {
        const QStringView text = m_lines[i].text;
        KeyLine &info = lines[size_t(i)];
        while (info.first < text.size() && text[info.first] == u' ')
            ++info.first;
        info.end = text.size();
        info.read = !text.startsWith(u';') &&
                    std::any_of(text.begin() + info.first, text.end(),
                                [](QChar c) { return !c.isSpace(); });
        if (info.read && info.first < info.end)
            starts[size_t(i)] = text[info.first].unicode();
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
        const char16_t front = key.front().unicode();
        for (auto it = std::find(starts.begin(), starts.end(), front);
             it != starts.end() && place.line == 0; it = std::find(it + 1, starts.end(), front)) {
            const qsizetype i = it - starts.begin();
            const KeyLine &info = lines[size_t(i)];
            if (info.read && info.first < info.end && keyAt(m_lines[i], info.first, key))
                place = {int(i + 1), int(info.first + 1)};
        }
        // The blanks that fill a line out are no text to search, unless the
        // key itself ends in a blank. A line without one of the key's other
        // ASCII characters is passed over at once.
        const bool blankEnd = key.back() == u' ';
        quint64 chars[2] = {0, 0};
        addAscii(chars, key);
        chars[0] &= ~(quint64(1) << u' ');
        for (qsizetype i = 0; i < size() && place.line == 0; ++i) {
            KeyLine &info = lines[size_t(i)];
            if (!info.read)
                continue;
            const Line &line = m_lines[i];
            if (!info.charted) {
                addAscii(info.ascii, line.text.sliced(info.first));
                info.charted = true;
            }
            if (!blankEnd && !info.holdsAll(chars))
                continue;
            QString filled;
            if (blankEnd) {
                filled = line.text.toString();
                filled.resize(line.width, QLatin1Char(' '));
            }
            const QStringView text = blankEnd ? QStringView(filled) : line.text;
            if (const qsizetype found = indexOfKey(text, key); found >= 0)
                place = {int(i + 1), int(found + 1)};
        }
    }
    return places;
}

EnvelopeLines::KeyPlace EnvelopeLines::FindKey(const QString &key) const
{
    return FindKeys({key}).front();
}

QChar EnvelopeLines::CharAt(const Line &line, int column)
{
    if (column < 1 || column > line.width)
        return QChar(0);
    return column <= line.text.size() ? line.text[column - 1] : QChar(u' ');
}

QChar EnvelopeLines::CharAt(int line, int column) const
{
    if (line < 1 || line > size())
        return QChar(0);
    return CharAt(m_lines[line - 1], column);
}

namespace {

bool isEscapedStop(QStringView text, qsizetype c)
{
    return text[c] == u'\\' && c + 1 < text.size() &&
           (text[c + 1] == u'+' || text[c + 1] == u'|');
}

// Where the value from a 0-based start ends when it holds no escaped stop:
// the first field stop or the line's end; -1 at an escaped stop.
qsizetype plainValueEnd(QStringView text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && !TMetaParser::IsFieldStop(text[end]) && !isEscapedStop(text, end))
        ++end;
    return end >= text.size() || TMetaParser::IsFieldStop(text[end]) ? end : -1;
}

} // namespace

QString EnvelopeLines::ReadValue(const Line &line, int column)
{
    const QStringView text = line.text;
    const qsizetype start = column - 1;
    // The blanks that fill the line out hold no stop and would be trimmed
    // off anyway.
    if (column < 1 || start >= text.size())
        return QString();
    // Most values hold no escaped stop and are taken whole.
    if (const qsizetype end = plainValueEnd(text, start); end >= 0)
        return text.sliced(start, end - start).trimmed().toString();
    QString value;
    for (qsizetype c = start; c < text.size(); ++c) {
        if (isEscapedStop(text, c)) {
            value += text[c + 1];
            ++c;
            continue;
        }
        if (TMetaParser::IsFieldStop(text[c]))
            break;
        value += text[c];
    }
    return value.trimmed();
}

bool EnvelopeLines::ValueIs(int line, int column, QStringView value) const
{
    if (line < 1 || line > size() || column < 1 || column > m_lines[line - 1].text.size())
        return value.isEmpty();
    const QStringView text = m_lines[line - 1].text;
    const qsizetype end = plainValueEnd(text, column - 1);
    if (end < 0)
        return ReadValue(line, column) == value;
    return text.sliced(column - 1, end - column + 1).trimmed() == value;
}

bool EnvelopeLines::LeftIs(int line, qsizetype length, QStringView left) const
{
    if (line < 1 || line > size())
        return false;
    const Line &of = m_lines[line - 1];
    if (left.size() != qMin(length, of.width))
        return false;
    const qsizetype written = qMin(left.size(), of.text.size());
    const QStringView blanks = left.sliced(written);
    return of.text.first(written) == left.first(written) &&
           std::all_of(blanks.begin(), blanks.end(), [](QChar c) { return c == u' '; });
}

QString EnvelopeLines::ReadValue(int line, int column) const
{
    if (line < 1 || line > size())
        return QString();
    return ReadValue(m_lines[line - 1], column);
}

QString EnvelopeLines::MessageText(const KeyPlace &place, qsizetype keySize) const
{
    if (place.line == 0)
        return QString();
    const int line = place.line;
    const int after = place.position + int(keySize);
    QString value = ReadValue(line, after);
    // The value's column: its first character on the key's line.
    int column = after;
    while (CharAt(line, column) == u' ')
        ++column;
    const QString lineBreak = QStringLiteral("\\n");
    for (int next = line + 1; next <= size(); ++next) {
        if (m_lines[next - 1].text.startsWith(u';'))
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

QString EnvelopeLines::Left(int line, qsizetype length) const
{
    const Line &of = m_lines[line - 1];
    QString text = of.text.left(length).toString();
    const qsizetype filled = qMin(length, of.width);
    if (text.size() < filled)
        text.resize(filled, QLatin1Char(' '));
    return text;
}
