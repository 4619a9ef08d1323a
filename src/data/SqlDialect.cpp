#include "data/SqlDialect.h"

#include "data/DbError.h"
#include "data/SqlTokenizer.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <vector>

namespace {

bool isWordChar(QChar c)
{
    return isSqlWordChar(c);
}

int twoDigitYear(int year)
{
    // Jet reads two-digit years 00-29 as 2000-2029 and 30-99 as 1930-1999.
    if (year < 30)
        return 2000 + year;
    if (year < 100)
        return 1900 + year;
    return year;
}

// Parses the inside of a #...# date literal; returns the SQLite text or an
// empty string when the text is not shaped like a date at all.
QString translateDateLiteral(const QString &inner, bool *invalid)
{
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    *invalid = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    QString ampm;
    if (const auto m = us.match(inner); m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = twoDigitYear(m.captured(3).toInt());
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.captured(6).toInt();
        ampm = m.captured(7).toUpper();
    } else if (const auto i = iso.match(inner); i.hasMatch()) {
        year = i.captured(1).toInt();
        month = i.captured(2).toInt();
        day = i.captured(3).toInt();
        hour = i.captured(4).toInt();
        minute = i.captured(5).toInt();
        second = i.captured(6).toInt();
    } else {
        return {};
    }
    if (ampm == u"PM" && hour < 12)
        hour += 12;
    else if (ampm == u"AM" && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        *invalid = true;
        return {};
    }
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
}

// The pieces of a Jet LIKE pattern: "*", "?", one literal character (also
// a bracketed one such as [*]) or a character class ([ИО], [а-я], [!0-9],
// given without its brackets).
enum class LikePiece { Many, One, Literal, Class };

// Walks a Jet LIKE pattern piece by piece: piece(kind, text), text being the
// literal character or the inside of the class.
template <typename Piece>
void walkLikePattern(const QString &jet, Piece &&piece)
{
    for (qsizetype i = 0; i < jet.size(); ++i) {
        const QChar c = jet[i];
        if (c == u'*') {
            piece(LikePiece::Many, QStringView());
        } else if (c == u'?') {
            piece(LikePiece::One, QStringView());
        } else if (c == u'[' && i + 2 < jet.size() && jet[i + 2] == u']') {
            piece(LikePiece::Literal, QStringView(jet).mid(i + 1, 1));
            i += 2;
        } else if (const qsizetype close = c == u'[' ? jet.indexOf(u']', i + 2) : -1; close > 0) {
            piece(LikePiece::Class, QStringView(jet).mid(i + 1, close - i - 1));
            i = close;
        } else {
            piece(LikePiece::Literal, QStringView(jet).mid(i, 1));
        }
    }
}

// Turns the text of a Jet LIKE pattern into an SQL one; sets needEscape when
// a literal % or _ had to be escaped with a backslash.
QString translateLikePattern(const QString &jet, bool *needEscape)
{
    QString out;
    out.reserve(jet.size() + 4);
    walkLikePattern(jet, [&](LikePiece kind, QStringView text) {
        switch (kind) {
        case LikePiece::Many:
            out += u'%';
            break;
        case LikePiece::One:
            out += u'_';
            break;
        case LikePiece::Literal:
            if (text[0] == u'%' || text[0] == u'_' || text[0] == u'\\' || text[0] == u'[') {
                out += u'\\';
                *needEscape = true;
            }
            out += text;
            break;
        case LikePiece::Class:
            // Kept for the database's LIKE, which reads classes when an
            // escape is given.
            out += QLatin1Char('[') + text.toString() + QLatin1Char(']');
            *needEscape = true;
            break;
        }
    });
    return out;
}

// Whether a Jet LIKE pattern holds a character class ([ИО], [!0-9]).
bool hasLikeClass(const QString &jet)
{
    bool found = false;
    walkLikePattern(jet, [&](LikePiece kind, QStringView) { found |= kind == LikePiece::Class; });
    return found;
}

// A Jet LIKE pattern with classes as a case-blind SIMILAR TO pattern (escape
// "\"), for engines whose LIKE knows no classes: every letter matches both
// of its cases.
QString similarPattern(const QString &jet)
{
    QString out;
    auto bothCases = [](QChar c) {
        QString chars(c);
        if (c.toLower() != c)
            chars += c.toLower();
        if (c.toUpper() != c)
            chars += c.toUpper();
        return chars;
    };
    walkLikePattern(jet, [&](LikePiece kind, QStringView text) {
        switch (kind) {
        case LikePiece::Many:
            out += u'%';
            break;
        case LikePiece::One:
            out += u'_';
            break;
        case LikePiece::Literal: {
            const QChar c = text[0];
            if (bothCases(c).size() > 1)
                out += QLatin1Char('[') + bothCases(c) + QLatin1Char(']');
            else if (QStringLiteral("|*+?{}()[]%_\\^$.").contains(c))
                out += QLatin1Char('\\') + c;
            else
                out += c;
            break;
        }
        case LikePiece::Class: {
            qsizetype p = 0;
            out += u'[';
            if (!text.isEmpty() && text[0] == u'!') {
                out += u'^';
                ++p;
            }
            const qsizetype end = text.size();
            for (; p < end; ++p) {
                if (p + 2 < end && text[p + 1] == u'-') {
                    out += text[p] + QStringLiteral("-") + text[p + 2];
                    if (text[p].toUpper() != text[p] || text[p].toLower() != text[p]) {
                        const bool lower = text[p].toUpper() != text[p];
                        out += lower ? text[p].toUpper() + QStringLiteral("-") + text[p + 2].toUpper()
                                     : text[p].toLower() + QStringLiteral("-") + text[p + 2].toLower();
                    }
                    p += 2;
                } else {
                    for (const QChar k : bothCases(text[p])) {
                        if (k == u']' || k == u'\\' || k == u'^')
                            out += u'\\';
                        out += k;
                    }
                }
            }
            out += u']';
            break;
        }
        }
    });
    return out;
}

QString singleQuoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}


// Jet's & joins texts, reads NULL as empty text and binds looser than the
// arithmetic operators; SQL's || does neither. Every chain a & b & c is
// rewritten (still in Jet text) as (<a or empty> & <b or empty> & ...), the
// engine's rules spelling "or empty", which the translation then writes
// with ||.
using TokenKind = SqlTokenKind;
using Token = SqlToken;

constexpr int kMaxNesting = 200;
// Selects with TOP n PERCENT inside one another: the text doubles per level,
// and the engine's parser takes no more than three.
constexpr int kMaxPercentNesting = 3;

// What differs between the engines. The translation walks the Jet text once
// and asks the rules how to write each piece the engines spell differently.
class DialectRules
{
public:
    virtual ~DialectRules() = default;
    // An operand of & that joins NULL as empty text.
    virtual QString nullAsEmpty(const QString &operand) const = 0;
    // A bracketed name (inner: the text between the brackets).
    virtual QString name(QStringView bracketed, const QString &inner) const = 0;
    // A word that is neither TOP nor a parameter; beforeOpen: a "(" follows.
    virtual QString word(const QString &word, const QString &upper, bool beforeOpen) const = 0;
    // The LIMIT clause of TOP n PERCENT over the select text.
    virtual QString percentLimit(const QString &select, const QString &count) const = 0;
    // A blob literal X'hex'; empty to leave it as written.
    virtual QString blobLiteral(const QString &hex) const = 0;
    // Whether :name parameters become numbered ones ($1, $2 ...).
    virtual bool numberedParameters() const = 0;
    // Whether a subquery in FROM needs a name (Jet and SQLite need none).
    virtual bool namedSubqueries() const { return false; }
    // Whether LIKE knows no character classes: a pattern with one is written
    // as SIMILAR TO (see similarPattern).
    virtual bool likeWithoutClasses() const { return false; }
    // Whether a Boolean column alone is no condition (WHERE Processed):
    // written as "Processed <> 0".
    virtual bool numericBooleans() const { return false; }
};

class SqliteRules : public DialectRules
{
public:
    QString nullAsEmpty(const QString &operand) const override
    {
        return QStringLiteral("IFNULL(") + operand + QStringLiteral(",'')");
    }
    // SQLite reads names in brackets itself, also [Documents.ID] and [#ID].
    QString name(QStringView bracketed, const QString &) const override
    {
        return bracketed.toString();
    }
    QString word(const QString &word, const QString &upper, bool) const override
    {
        return upper == u"DISTINCTROW" ? QStringLiteral("DISTINCT") : word;
    }
    QString percentLimit(const QString &select, const QString &count) const override
    {
        return QStringLiteral(" LIMIT (SELECT (COUNT(*) * ") + count +
               QStringLiteral(" + 99) / 100 FROM (") + select + QStringLiteral("))");
    }
    QString blobLiteral(const QString &) const override { return {}; }
    bool numberedParameters() const override { return false; }
};

// PostgreSQL: names of the installation are stored in lower case, so a plain
// name in brackets is written quoted in lower case (the engine folds an
// unquoted one the same way) and a name with other characters ([#ID],
// [Documents.ID]) quoted with its exact case. LIKE compares without regard to
// case as Jet's does (ILIKE); Booleans are stored as 0/1.
class PostgresRules : public DialectRules
{
public:
    QString nullAsEmpty(const QString &operand) const override
    {
        return QStringLiteral("COALESCE(CAST(") + operand + QStringLiteral(" AS TEXT),'')");
    }
    QString name(QStringView, const QString &inner) const override
    {
        return SqlDialect::quotedName(inner);
    }
    QString word(const QString &word, const QString &upper, bool beforeOpen) const override
    {
        if (upper == u"DISTINCTROW")
            return QStringLiteral("DISTINCT");
        if (upper == u"TRUE")
            return QStringLiteral("1");
        if (upper == u"FALSE")
            return QStringLiteral("0");
        if (upper == u"LIKE")
            return QStringLiteral("ILIKE");
        if (beforeOpen && upper == u"IFNULL")
            return QStringLiteral("COALESCE");
        if (beforeOpen && upper == u"CHAR")
            return QStringLiteral("CHR");
        return word;
    }
    QString percentLimit(const QString &select, const QString &count) const override
    {
        return QStringLiteral(" LIMIT (SELECT (COUNT(*) * ") + count +
               QStringLiteral(" + 99) / 100 FROM (") + select + QStringLiteral(") AS top_rows)");
    }
    QString blobLiteral(const QString &hex) const override
    {
        return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
    }
    bool numberedParameters() const override { return true; }
    bool namedSubqueries() const override { return true; }
    bool likeWithoutClasses() const override { return true; }
    bool numericBooleans() const override { return true; }
};

// Whether the text after a subquery's ")" gives it no name: it ends, or a
// clause or another join follows.
bool unnamedAfter(const QString &jet, qsizetype at)
{
    while (at < jet.size() && jet[at].isSpace())
        ++at;
    if (at >= jet.size() || jet[at] == u')' || jet[at] == u';' || jet[at] == u',')
        return true;
    qsizetype end = at;
    while (end < jet.size() && isWordChar(jet[end]))
        ++end;
    static const QStringList clauses = {
        QStringLiteral("UNION"), QStringLiteral("WHERE"), QStringLiteral("ORDER"),
        QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("JOIN"),
        QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("LIMIT"),
        QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("ON")};
    return clauses.contains(jet.mid(at, end - at), Qt::CaseInsensitive);
}

// Whether the text after a "(" begins with SELECT.
bool selectAfter(const QString &jet, qsizetype at)
{
    while (at < jet.size() && jet[at].isSpace())
        ++at;
    return jet.mid(at, 6).compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) == 0 &&
           (at + 6 >= jet.size() || !isWordChar(jet[at + 6]));
}

class ConcatRewriter
{
public:
    ConcatRewriter(const QString &text, const DialectRules &rules)
        : m_text(text), m_rules(rules), m_tokens(tokenizeSql(text))
    {
        std::vector<qsizetype> open;
        m_match.assign(m_tokens.size(), -1);
        for (qsizetype i = 0; i < qsizetype(m_tokens.size()); ++i) {
            if (m_tokens[i].kind == TokenKind::Open) {
                open.push_back(i);
            } else if (m_tokens[i].kind == TokenKind::Close) {
                if (open.empty()) {
                    m_balanced = false;
                    return;
                }
                m_match[open.back()] = i;
                m_match[i] = open.back();
                open.pop_back();
            }
        }
        m_balanced = open.empty();
    }

    // The text with every chain rewritten; unbalanced text is left alone for
    // the engine to report.
    QString result() const
    {
        if (!m_balanced || m_tokens.empty())
            return m_text;
        return rewrite(0, qsizetype(m_tokens.size()), 0);
    }

private:
    // Tokens [from, to) with every chain rewritten. The insides of groups are
    // rewritten over the same token list: lexing each group's text again kept
    // a token list per level alive at once (hundreds of megabytes for a long,
    // deeply nested statement).
    QString rewrite(qsizetype from, qsizetype to, int nesting) const
    {
        if (from >= to)
            return {};
        if (nesting > kMaxNesting)
            throw DbError(QStringLiteral("the statement is nested too deeply"), m_text);
        QString out;
        for (qsizetype i = from; i < to;) {
            qsizetype chainStart = -1, chainEnd = -1;
            std::vector<std::pair<qsizetype, qsizetype>> operands;
            if (findChain(i, to, &chainStart, &chainEnd, &operands)) {
                out += spanText(i, chainStart, nesting);
                out += QLatin1Char('(');
                for (size_t k = 0; k < operands.size(); ++k) {
                    if (k > 0)
                        out += QStringLiteral(" & ");
                    out += m_rules.nullAsEmpty(
                        spanText(operands[k].first, operands[k].second + 1, nesting));
                }
                out += QLatin1Char(')');
                i = chainEnd + 1;
            } else {
                out += spanText(i, to, nesting);
                break;
            }
        }
        return out;
    }

private:
    bool isBoundaryWord(qsizetype i) const
    {
        static const QStringList words = {
            QStringLiteral("SELECT"), QStringLiteral("FROM"),    QStringLiteral("WHERE"),
            QStringLiteral("AND"),    QStringLiteral("OR"),      QStringLiteral("NOT"),
            QStringLiteral("XOR"),    QStringLiteral("EQV"),     QStringLiteral("IMP"),
            QStringLiteral("ON"),     QStringLiteral("AS"),      QStringLiteral("HAVING"),
            QStringLiteral("BY"),     QStringLiteral("THEN"),    QStringLiteral("ELSE"),
            QStringLiteral("WHEN"),   QStringLiteral("END"),     QStringLiteral("CASE"),
            QStringLiteral("SET"),    QStringLiteral("VALUES"),  QStringLiteral("LIKE"),
            QStringLiteral("BETWEEN"), QStringLiteral("IN"),     QStringLiteral("IS"),
            QStringLiteral("DISTINCT"), QStringLiteral("DISTINCTROW"), QStringLiteral("UNION"),
            QStringLiteral("ORDER"),  QStringLiteral("GROUP"),   QStringLiteral("JOIN"),
            QStringLiteral("TOP"),    QStringLiteral("PERCENT"), QStringLiteral("ASC"),
            QStringLiteral("DESC"),   QStringLiteral("INTO"),    QStringLiteral("ALL"),
            QStringLiteral("LIMIT"),  QStringLiteral("INNER"),   QStringLiteral("LEFT"),
            QStringLiteral("RIGHT"),  QStringLiteral("OUTER"),   QStringLiteral("ESCAPE"),
            QStringLiteral("UPDATE"), QStringLiteral("DELETE"),  QStringLiteral("INSERT"),
            QStringLiteral("EXISTS")};
        return m_tokens[i].kind == TokenKind::Word && words.contains(word(i), Qt::CaseInsensitive);
    }
    QString word(qsizetype i) const
    {
        return m_text.mid(m_tokens[i].start, m_tokens[i].end - m_tokens[i].start);
    }
    bool isArith(qsizetype i) const
    {
        return m_tokens[i].kind == TokenKind::Arith ||
               (m_tokens[i].kind == TokenKind::Word &&
                word(i).compare(QStringLiteral("MOD"), Qt::CaseInsensitive) == 0);
    }
    bool isValueWord(qsizetype i) const
    {
        return m_tokens[i].kind == TokenKind::Word && !isBoundaryWord(i) && !isArith(i);
    }
    qsizetype prev(qsizetype i) const
    {
        --i;
        while (i >= 0 && m_tokens[i].kind == TokenKind::Space)
            --i;
        return i;
    }
    qsizetype next(qsizetype i) const
    {
        ++i;
        while (i < qsizetype(m_tokens.size()) && m_tokens[i].kind == TokenKind::Space)
            ++i;
        return i;
    }
    bool valid(qsizetype i) const { return i >= 0 && i < qsizetype(m_tokens.size()); }

    // The first token of the primary that ends at token i, or -1.
    qsizetype primaryLeft(qsizetype i) const
    {
        if (!valid(i))
            return -1;
        if (m_tokens[i].kind == TokenKind::Close) {
            const qsizetype open = m_match[i];
            const qsizetype before = prev(open);
            return valid(before) && isValueWord(before) ? before : open;
        }
        if (m_tokens[i].kind == TokenKind::Atom || isValueWord(i))
            return i;
        return -1;
    }
    // The last token of the primary that starts at token i, or -1.
    qsizetype primaryRight(qsizetype i) const
    {
        if (!valid(i))
            return -1;
        if (m_tokens[i].kind == TokenKind::Open)
            return m_match[i];
        if (m_tokens[i].kind == TokenKind::Atom)
            return i;
        if (isValueWord(i)) {
            const qsizetype after = next(i);
            return valid(after) && m_tokens[after].kind == TokenKind::Open ? m_match[after] : i;
        }
        return -1;
    }
    // The operand of & that ends at token i: its first token, or -1.
    qsizetype operandLeft(qsizetype i) const
    {
        qsizetype start = primaryLeft(i);
        if (start < 0)
            return -1;
        for (;;) {
            const qsizetype op = prev(start);
            if (!valid(op) || !isArith(op))
                return start;
            const qsizetype before = primaryLeft(prev(op));
            if (before < 0)
                return op; // a sign
            start = before;
        }
    }
    // The operand of & that starts at token i: its last token, or -1.
    qsizetype operandRight(qsizetype i) const
    {
        while (valid(i) && isArith(i)) // signs
            i = next(i);
        qsizetype end = primaryRight(i);
        if (end < 0)
            return -1;
        for (;;) {
            const qsizetype op = next(end);
            if (!valid(op) || !isArith(op))
                return end;
            qsizetype after = next(op);
            while (valid(after) && isArith(after))
                after = next(after);
            const qsizetype last = primaryRight(after);
            if (last < 0)
                return end;
            end = last;
        }
    }

    // The first chain of & at this level from token `from` on.
    bool findChain(qsizetype from, qsizetype to, qsizetype *start, qsizetype *end,
                   std::vector<std::pair<qsizetype, qsizetype>> *operands) const
    {
        for (qsizetype i = from; i < to; ++i) {
            if (m_tokens[i].kind == TokenKind::Open) {
                i = m_match[i];
                continue;
            }
            if (m_tokens[i].kind != TokenKind::Amp)
                continue;
            const qsizetype first = operandLeft(prev(i));
            if (first < from || first < 0)
                continue;
            operands->clear();
            operands->push_back({first, prev(i)});
            qsizetype amp = i;
            bool complete = true;
            while (true) {
                const qsizetype right = next(amp);
                const qsizetype last = operandRight(right);
                if (last < 0) {
                    complete = false;
                    break;
                }
                operands->push_back({right, last});
                const qsizetype after = next(last);
                if (!valid(after) || m_tokens[after].kind != TokenKind::Amp)
                    break;
                amp = after;
            }
            if (!complete)
                continue;
            *start = first;
            *end = operands->back().second;
            return true;
        }
        return false;
    }

    // The text of tokens [from, to) with the inside of every group rewritten.
    QString spanText(qsizetype from, qsizetype to, int nesting) const
    {
        QString out;
        for (qsizetype i = from; i < to; ++i) {
            const Token &t = m_tokens[i];
            if (t.kind == TokenKind::Open && m_match[i] > i) {
                const qsizetype close = m_match[i];
                out += QLatin1Char('(') + rewrite(i + 1, close, nesting + 1) + QLatin1Char(')');
                i = close;
                continue;
            }
            out += QStringView(m_text).mid(t.start, t.end - t.start);
        }
        return out;
    }

    const QString &m_text;
    const DialectRules &m_rules;
    std::vector<Token> m_tokens;
    std::vector<qsizetype> m_match;
    bool m_balanced = true;
};

// The Boolean columns of the schema. Jet writes True as -1; SQLite keeps 1,
// and update scripts may have stored -1: a comparison of such a column with
// True or -1 is written as "<> 0", so every true value matches.
bool isBooleanColumn(const QString &name)
{
    static const QStringList columns = {QStringLiteral("acPost"), QStringLiteral("acSettings"),
                                        QStringLiteral("ReadOnly"), QStringLiteral("Processed"),
                                        QStringLiteral("EcpOK")};
    const QString column = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    return columns.contains(column, Qt::CaseInsensitive);
}

// The word before `at` (skipping blanks) in capitals, or the character
// there when it is no word character; empty at the start of the text.
QString tokenBefore(const QString &jet, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && jet[end - 1].isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && isWordChar(jet[start - 1]))
        --start;
    if (start == end)
        return end > 0 ? QString(jet[end - 1]) : QString();
    return jet.mid(start, end - start).toUpper();
}

// The word after `at` (skipping blanks) in capitals, or the character there.
QString tokenAfter(const QString &jet, qsizetype at)
{
    while (at < jet.size() && jet[at].isSpace())
        ++at;
    qsizetype end = at;
    while (end < jet.size() && isWordChar(jet[end]))
        ++end;
    if (end == at)
        return at < jet.size() ? QString(jet[at]) : QString();
    return jet.mid(at, end - at).toUpper();
}

// Whether the Boolean column between start and at stands alone as a
// condition: WHERE Processed, CASE WHEN Processed THEN, ... AND NOT EcpOK.
bool standsAsCondition(const QString &jet, qsizetype start, qsizetype at)
{
    static const QStringList before = {QStringLiteral("WHERE"), QStringLiteral("WHEN"),
                                       QStringLiteral("AND"),   QStringLiteral("OR"),
                                       QStringLiteral("NOT"),   QStringLiteral("HAVING"),
                                       QStringLiteral("ON")};
    static const QStringList after = {QString(),              QStringLiteral(")"),
                                      QStringLiteral(";"),    QStringLiteral("THEN"),
                                      QStringLiteral("AND"),  QStringLiteral("OR"),
                                      QStringLiteral("ORDER"), QStringLiteral("GROUP"),
                                      QStringLiteral("HAVING"), QStringLiteral("UNION")};
    if (!after.contains(tokenAfter(jet, at)))
        return false;
    // Past the table of a qualified name (InBox.Processed, [InBox].[Processed]).
    while (tokenBefore(jet, start) == u".") {
        start = jet.lastIndexOf(u'.', start - 1);
        while (start > 0 && jet[start - 1].isSpace())
            --start;
        if (start > 0 && jet[start - 1] == u']')
            start = qMax<qsizetype>(0, jet.lastIndexOf(u'[', start - 1));
        else
            while (start > 0 && isWordChar(jet[start - 1]))
                --start;
    }
    // Through opening parentheses of a group, not of a function's arguments.
    for (;;) {
        const QString token = tokenBefore(jet, start);
        if (token != u"(")
            return before.contains(token);
        start = jet.lastIndexOf(u'(', start - 1);
        const QString opener = tokenBefore(jet, start);
        if (opener != u"(" && !before.contains(opener))
            return false;
    }
}

// After a Boolean column name written from `start` to `at`: "= True", "= -1",
// "<> True" or "<> -1" is written as "<> 0" or "= 0"; where the engine has
// no Boolean columns, the column standing alone as a condition gets "<> 0".
// Returns where the translation goes on.
qsizetype booleanComparison(const QString &jet, const QString &name, qsizetype start,
                            qsizetype at, const DialectRules &rules, QString &out)
{
    if (!isBooleanColumn(name))
        return at;
    static const QRegularExpression comparison(
        QStringLiteral("\\G(\\s*)(=|<>)\\s*(True|-\\s*1)(?![\\w$.])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comparison.match(jet, at);
    if (!m.hasMatch()) {
        if (rules.numericBooleans() && standsAsCondition(jet, start, at))
            out += QStringLiteral(" <> 0");
        return at;
    }
    out += m.captured(1) + (m.captured(2) == u"=" ? QStringLiteral("<> 0") : QStringLiteral("= 0"));
    return m.capturedEnd();
}

struct PendingLimit
{
    int depth;
    QString count;
    bool percent = false;
    qsizetype selectAt = 0; // where the SELECT begins in the output
};

} // namespace

namespace SqlDialect {

namespace {

Translation translateWith(const QString &source, const DialectRules &rules)
{
    Translation translation;
    const QString jet =
        source.contains(QLatin1Char('&')) ? ConcatRewriter(source, rules).result() : source;
    QString out;
    out.reserve(jet.size() + 16);
    std::vector<PendingLimit> limits;
    QString lastWord; // upper-cased keyword or name just before, empty after other tokens
    int depth = 0;
    // Where the last SELECT of each depth begins in the output, and whether
    // a UNION joins the selects of a depth.
    std::vector<qsizetype> selectAt(1, 0);
    std::vector<bool> unionAt(1, false);
    std::vector<bool> fromSubquery(1, false); // the group of a depth is a subquery in FROM
    int subqueries = 0;
    bool assigning = false; // between SET and WHERE of an UPDATE
    bool triggerBody = false; // between TRIGGER and END: its statements end in ";"
    const auto topInUnion = [&source]() {
        return DbError(QStringLiteral("TOP in a branch of a UNION is not supported: put the "
                                      "branch into a subquery of its own"),
                       source);
    };
    const qsizetype n = jet.size();

    auto flushLimits = [&](int atDepth) {
        while (!limits.empty() && limits.back().depth >= atDepth) {
            // Keep a trailing blank or line break outside the LIMIT clause.
            qsizetype end = out.size();
            while (end > 0 && out[end - 1].isSpace())
                --end;
            const PendingLimit &limit = limits.back();
            if (limit.percent) {
                // TOP n PERCENT: that share of the rows, rounded up, as Jet counts it.
                const QString select = out.mid(limit.selectAt, end - limit.selectAt);
                out.insert(end, rules.percentLimit(select, limit.count));
            } else {
                out.insert(end, QStringLiteral(" LIMIT ") + limit.count);
            }
            limits.pop_back();
        }
    };

    for (qsizetype i = 0; i < n;) {
        const QChar c = jet[i];
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        if (c == u'[') {
            const qsizetype close = jet.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            const QString name = close > 0 ? jet.mid(i + 1, close - i - 1) : QString();
            if (close > 0)
                out += rules.name(QStringView(jet).mid(i, end - i), name);
            else
                out += QStringView(jet).mid(i, end - i);
            if (lastWord == u"AS" && close > 0)
                translation.aliases.insert(name.toLower(), name);
            if (rules.numberedParameters() && close > 0 && name != name.toLower())
                translation.spellings.insert(name.toLower(), name);
            i = assigning ? end : booleanComparison(jet, name, i, end, rules, out);
            lastWord.clear();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            // A string literal; the quote is doubled inside it.
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (jet[j] == c) {
                    if (j + 1 < n && jet[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += jet[j++];
            }
            if (!closed) {
                // Leave it to the engine to report the unterminated literal.
                out += QStringView(jet).mid(i);
                i = n;
                continue;
            }
            const qsizetype likeAt = out.lastIndexOf(QStringLiteral("ILIKE"), -1, Qt::CaseInsensitive);
            if (lastWord == u"LIKE" && rules.likeWithoutClasses() && hasLikeClass(text) &&
                likeAt >= 0) {
                out.replace(likeAt, 5, QStringLiteral("SIMILAR TO"));
                out += singleQuoted(similarPattern(text)) + QStringLiteral(" ESCAPE '\\'");
            } else if (lastWord == u"LIKE") {
                bool needEscape = false;
                out += singleQuoted(translateLikePattern(text, &needEscape));
                if (needEscape)
                    out += QStringLiteral(" ESCAPE '\\'");
            } else {
                out += singleQuoted(text);
            }
            i = j;
            lastWord.clear();
            continue;
        }
        if (c == u'#') {
            const qsizetype close = jet.indexOf(u'#', i + 1);
            if (close > i && close - i < 40) {
                bool invalid = false;
                const QString inner = jet.mid(i + 1, close - i - 1);
                const QString literal = translateDateLiteral(inner, &invalid);
                if (invalid)
                    throw DbError(QStringLiteral("Syntax error in date in query expression '#%1#'")
                                      .arg(inner),
                                  source);
                if (!literal.isEmpty()) {
                    out += literal;
                    i = close + 1;
                    lastWord.clear();
                    continue;
                }
            }
            out += c;
            ++i;
            lastWord.clear();
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(jet[j]))
                ++j;
            const QString word = jet.mid(i, j - i);
            const QString upper = word.toUpper();
            if (upper == u"X" && j < n && jet[j] == u'\'') {
                // A blob literal X'...'.
                const qsizetype close = jet.indexOf(u'\'', j + 1);
                const QString written =
                    close > j ? rules.blobLiteral(jet.mid(j + 1, close - j - 1)) : QString();
                if (!written.isEmpty()) {
                    out += written;
                    i = close + 1;
                    lastWord.clear();
                    continue;
                }
            }
            if (lastWord == u"AS")
                translation.aliases.insert(word.toLower(), word);
            if (rules.numberedParameters() && word != upper && word != word.toLower())
                translation.spellings.insert(word.toLower(), word);
            if (upper == u"TRIGGER")
                triggerBody = true;
            else if (upper == u"END")
                triggerBody = false;
            if (upper == u"TOP" && (lastWord == u"SELECT" || lastWord == u"DISTINCT" ||
                                    lastWord == u"DISTINCTROW" || lastWord == u"ALL")) {
                qsizetype k = j;
                while (k < n && jet[k].isSpace())
                    ++k;
                qsizetype d = k;
                while (d < n && jet[d].isDigit())
                    ++d;
                if (d > k && (d == n || !isWordChar(jet[d]))) {
                    if (unionAt[depth])
                        throw topInUnion();
                    PendingLimit limit{depth, jet.mid(k, d - k)};
                    limit.selectAt = selectAt[depth];
                    qsizetype p = d;
                    while (p < n && jet[p].isSpace())
                        ++p;
                    qsizetype w = p;
                    while (w < n && isWordChar(jet[w]))
                        ++w;
                    if (jet.mid(p, w - p).toUpper() == u"PERCENT") {
                        // Each PERCENT repeats its whole select, inner ones
                        // included: nested ones double the text per level.
                        const auto enclosing = std::count_if(
                            limits.begin(), limits.end(),
                            [](const PendingLimit &l) { return l.percent; });
                        if (enclosing >= kMaxPercentNesting)
                            throw DbError(QStringLiteral("TOP n PERCENT is nested too deeply"),
                                          source);
                        limit.percent = true;
                        d = w;
                    }
                    limits.push_back(limit);
                    i = d;
                    lastWord = upper;
                    continue;
                }
            }
            if (upper == u"SELECT")
                selectAt[depth] = out.size();
            if (upper == u"UNION") {
                for (const PendingLimit &limit : limits) {
                    if (limit.depth == depth)
                        throw topInUnion();
                }
                unionAt[depth] = true;
            }
            qsizetype after = j;
            while (after < n && jet[after].isSpace())
                ++after;
            out += rules.word(word, upper, after < n && jet[after] == u'(');
            lastWord = upper;
            // SET col = True assigns; only a comparison is rewritten.
            if (upper == u"SET")
                assigning = true;
            else if (upper == u"WHERE")
                assigning = false;
            i = assigning ? j : booleanComparison(jet, word, i, j, rules, out);
            continue;
        }
        if (c == u'(') {
            ++depth;
            selectAt.resize(depth + 1, 0);
            unionAt.resize(depth + 1, false);
            selectAt[depth] = 0;
            unionAt[depth] = false;
            fromSubquery.resize(depth + 1, false);
            fromSubquery[depth] = rules.namedSubqueries() &&
                                  (lastWord == u"FROM" || lastWord == u"JOIN") &&
                                  selectAfter(jet, i + 1);
        } else if (c == u')') {
            flushLimits(depth);
            if (depth > 0 && depth < qsizetype(fromSubquery.size()) && fromSubquery[depth] &&
                unnamedAfter(jet, i + 1)) {
                fromSubquery[depth] = false;
                out += QStringLiteral(") AS jet_subquery") + QString::number(++subqueries);
                ++i;
                --depth;
                lastWord.clear();
                continue;
            }
            if (depth > 0)
                --depth;
        } else if (c == u';' && !triggerBody) {
            // One statement per text: a second one would be dropped unseen.
            for (qsizetype rest = i + 1; rest < n; ++rest) {
                if (!jet[rest].isSpace() && jet[rest] != u';')
                    throw DbError(QStringLiteral("the text holds more than one statement"), source);
            }
            flushLimits(0);
        } else if (c == u'&') {
            out += QStringLiteral("||");
            ++i;
            lastWord.clear();
            continue;
        } else if (c == u':' && rules.numberedParameters() && i + 1 < n && isWordChar(jet[i + 1]) &&
                   (i == 0 || jet[i - 1] != u':')) {
            // :name becomes $n, the same number for the same name.
            qsizetype j = i + 1;
            while (j < n && isWordChar(jet[j]))
                ++j;
            const QString name = jet.mid(i + 1, j - i - 1);
            qsizetype number = -1;
            for (qsizetype p = 0; p < translation.parameters.size(); ++p) {
                if (translation.parameters[p].compare(name, Qt::CaseInsensitive) == 0)
                    number = p;
            }
            if (number < 0) {
                translation.parameters.append(name);
                number = translation.parameters.size() - 1;
            }
            out += QLatin1Char('$') + QString::number(number + 1);
            i = j;
            lastWord.clear();
            continue;
        }
        out += c;
        ++i;
        lastWord.clear();
    }
    flushLimits(0);
    translation.sql = out;
    return translation;
}

} // namespace

QString translate(const QString &source)
{
    return translateWith(source, SqliteRules()).sql;
}

Translation translate(const QString &source, Engine engine)
{
    if (engine == Engine::PostgreSQL)
        return translateWith(source, PostgresRules());
    return translateWith(source, SqliteRules());
}

QString quotedName(const QString &name)
{
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == u'_');
    QString text = plain ? name.toLower() : name;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace SqlDialect
