#include "data/SqlDialectRules.h"

#include "data/SqlDialect.h"
#include "data/SqlTokenizer.h"

#include <QRegularExpression>
#include <QStringList>

namespace SqlDialect {

namespace {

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
        return quotedName(inner);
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

// The Boolean columns of the schema.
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
    while (start > 0 && isSqlWordChar(jet[start - 1]))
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
    while (end < jet.size() && isSqlWordChar(jet[end]))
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
            while (start > 0 && isSqlWordChar(jet[start - 1]))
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

} // namespace

const DialectRules &sqliteRules()
{
    static const SqliteRules rules;
    return rules;
}

const DialectRules &postgresRules()
{
    static const PostgresRules rules;
    return rules;
}

qsizetype booleanComparison(const QString &jet, const QString &name, qsizetype start, qsizetype at,
                            const DialectRules &rules, QString &out)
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

} // namespace SqlDialect
