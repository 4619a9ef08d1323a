#include "data/SqlConcat.h"

#include "data/DbError.h"
#include "data/SqlDialectRules.h"
#include "data/SqlTokenizer.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace SqlDialect {

namespace {

constexpr int kMaxNesting = 200;

using TokenKind = SqlTokenKind;

// The tokens of [first, last] of one operand of &.
using Operand = std::pair<qsizetype, qsizetype>;

// Walks the tokens of a statement once, with every bracket paired to its
// mate, and writes it again with each chain of & rewritten.
class ConcatRewriter
{
public:
    ConcatRewriter(const QString &text, const DialectRules &rules);

    // The text with every chain rewritten; unbalanced text is left alone for
    // the engine to report.
    QString result() const;

private:
    bool pairBrackets();
    QString rewrite(qsizetype from, qsizetype to, int nesting) const;
    QString chainText(const std::vector<Operand> &operands, int nesting) const;
    QString spanText(qsizetype from, qsizetype to, int nesting) const;
    bool findChain(qsizetype from, qsizetype to, std::vector<Operand> *operands) const;
    bool chainFrom(qsizetype amp, qsizetype from, std::vector<Operand> *operands) const;

    qsizetype operandLeft(qsizetype i) const;
    qsizetype operandRight(qsizetype i) const;
    qsizetype primaryLeft(qsizetype i) const;
    qsizetype primaryRight(qsizetype i) const;

    bool isBoundaryWord(qsizetype i) const;
    bool isArith(qsizetype i) const;
    bool isValueWord(qsizetype i) const;
    QString word(qsizetype i) const;
    qsizetype prev(qsizetype i) const;
    qsizetype next(qsizetype i) const;
    bool valid(qsizetype i) const { return i >= 0 && i < qsizetype(m_tokens.size()); }
    TokenKind kind(qsizetype i) const { return m_tokens[i].kind; }

    const QString &m_text;
    const DialectRules &m_rules;
    std::vector<SqlToken> m_tokens;
    std::vector<qsizetype> m_match; // the mate of each bracket, -1 elsewhere
    bool m_balanced = true;
};

ConcatRewriter::ConcatRewriter(const QString &text, const DialectRules &rules)
    : m_text(text), m_rules(rules), m_tokens(tokenizeSql(text))
{
    m_balanced = pairBrackets();
}

// Pairs each "(" with its ")"; false when they do not balance.
bool ConcatRewriter::pairBrackets()
{
    std::vector<qsizetype> open;
    m_match.assign(m_tokens.size(), -1);
    for (qsizetype i = 0; i < qsizetype(m_tokens.size()); ++i) {
        if (kind(i) == TokenKind::Open) {
            open.push_back(i);
        } else if (kind(i) == TokenKind::Close) {
            if (open.empty())
                return false;
            m_match[open.back()] = i;
            m_match[i] = open.back();
            open.pop_back();
        }
    }
    return open.empty();
}

QString ConcatRewriter::result() const
{
    if (!m_balanced || m_tokens.empty())
        return m_text;
    return rewrite(0, qsizetype(m_tokens.size()), 0);
}

// Tokens [from, to) with every chain rewritten. The insides of groups are
// rewritten over the same token list: lexing each group's text again kept
// a token list per level alive at once (hundreds of megabytes for a long,
// deeply nested statement).
QString ConcatRewriter::rewrite(qsizetype from, qsizetype to, int nesting) const
{
    if (from >= to)
        return {};
    if (nesting > kMaxNesting)
        throw DbError(QStringLiteral("the statement is nested too deeply"), m_text);
    QString out;
    std::vector<Operand> operands;
    for (qsizetype i = from; i < to;) {
        if (!findChain(i, to, &operands)) {
            out += spanText(i, to, nesting);
            break;
        }
        out += spanText(i, operands.front().first, nesting);
        out += chainText(operands, nesting);
        i = operands.back().second + 1;
    }
    return out;
}

// A chain as (<a or empty> & <b or empty> & ...).
QString ConcatRewriter::chainText(const std::vector<Operand> &operands, int nesting) const
{
    QString out = QStringLiteral("(");
    for (size_t k = 0; k < operands.size(); ++k) {
        if (k > 0)
            out += QStringLiteral(" & ");
        out += m_rules.nullAsEmpty(spanText(operands[k].first, operands[k].second + 1, nesting));
    }
    return out + QLatin1Char(')');
}

// The text of tokens [from, to) with the inside of every group rewritten.
QString ConcatRewriter::spanText(qsizetype from, qsizetype to, int nesting) const
{
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        const SqlToken &t = m_tokens[i];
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

// The operands of the first chain of & at this level from token `from` on.
bool ConcatRewriter::findChain(qsizetype from, qsizetype to, std::vector<Operand> *operands) const
{
    for (qsizetype i = from; i < to; ++i) {
        if (kind(i) == TokenKind::Open) {
            i = m_match[i];
            continue;
        }
        if (kind(i) == TokenKind::Amp && chainFrom(i, from, operands))
            return true;
    }
    return false;
}

// The operands of the chain whose first & is token `amp`; false when an
// operand is missing on either side (or the first begins before `from`).
bool ConcatRewriter::chainFrom(qsizetype amp, qsizetype from, std::vector<Operand> *operands) const
{
    const qsizetype first = operandLeft(prev(amp));
    if (first < from || first < 0)
        return false;
    operands->clear();
    operands->push_back({first, prev(amp)});
    for (;;) {
        const qsizetype right = next(amp);
        const qsizetype last = operandRight(right);
        if (last < 0)
            return false;
        operands->push_back({right, last});
        const qsizetype after = next(last);
        if (!valid(after) || kind(after) != TokenKind::Amp)
            return true;
        amp = after;
    }
}

// The operand of & that ends at token i: its first token, or -1.
qsizetype ConcatRewriter::operandLeft(qsizetype i) const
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
qsizetype ConcatRewriter::operandRight(qsizetype i) const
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

// The first token of the primary that ends at token i, or -1.
qsizetype ConcatRewriter::primaryLeft(qsizetype i) const
{
    if (!valid(i))
        return -1;
    if (kind(i) == TokenKind::Close) {
        const qsizetype open = m_match[i];
        const qsizetype before = prev(open);
        return valid(before) && isValueWord(before) ? before : open;
    }
    if (kind(i) == TokenKind::Atom || isValueWord(i))
        return i;
    return -1;
}

// The last token of the primary that starts at token i, or -1.
qsizetype ConcatRewriter::primaryRight(qsizetype i) const
{
    if (!valid(i))
        return -1;
    if (kind(i) == TokenKind::Open)
        return m_match[i];
    if (kind(i) == TokenKind::Atom)
        return i;
    if (isValueWord(i)) {
        const qsizetype after = next(i);
        return valid(after) && kind(after) == TokenKind::Open ? m_match[after] : i;
    }
    return -1;
}

// A keyword that ends an operand of &.
bool ConcatRewriter::isBoundaryWord(qsizetype i) const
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
    return kind(i) == TokenKind::Word && words.contains(word(i), Qt::CaseInsensitive);
}

bool ConcatRewriter::isArith(qsizetype i) const
{
    return kind(i) == TokenKind::Arith ||
           (kind(i) == TokenKind::Word &&
            word(i).compare(QStringLiteral("MOD"), Qt::CaseInsensitive) == 0);
}

bool ConcatRewriter::isValueWord(qsizetype i) const
{
    return kind(i) == TokenKind::Word && !isBoundaryWord(i) && !isArith(i);
}

QString ConcatRewriter::word(qsizetype i) const
{
    return m_text.mid(m_tokens[i].start, m_tokens[i].end - m_tokens[i].start);
}

// The token before i, past blanks (-1 at the start).
qsizetype ConcatRewriter::prev(qsizetype i) const
{
    --i;
    while (i >= 0 && kind(i) == TokenKind::Space)
        --i;
    return i;
}

// The token after i, past blanks (the token count at the end).
qsizetype ConcatRewriter::next(qsizetype i) const
{
    ++i;
    while (i < qsizetype(m_tokens.size()) && kind(i) == TokenKind::Space)
        ++i;
    return i;
}

} // namespace

QString rewriteConcatChains(const QString &jet, const DialectRules &rules)
{
    return ConcatRewriter(jet, rules).result();
}

} // namespace SqlDialect
