#pragma once

#include <QString>
#include <QStringView>

// What the translation of the Jet dialect (SqlDialect.h) asks of each engine,
// and the Boolean columns of the schema, which both engines write apart from
// Jet's. Parts of the translation.
namespace SqlDialect {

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

// The rules of SQLite, and of PostgreSQL (quoted lower-case names, ILIKE,
// Booleans as 0/1, numbered parameters, named subqueries).
const DialectRules &sqliteRules();
const DialectRules &postgresRules();

// After a Boolean column name written in `jet` from `start` to `at`:
// "= True", "= -1", "<> True" or "<> -1" is written to `out` as "<> 0" or
// "= 0" (Jet writes True as -1, SQLite keeps 1 and update scripts may have
// stored -1, so every true value matches); where the engine has no Boolean
// columns, the column standing alone as a condition gets "<> 0". Returns
// where the translation goes on: `at`, or past the comparison it wrote.
qsizetype booleanComparison(const QString &jet, const QString &name, qsizetype start, qsizetype at,
                            const DialectRules &rules, QString &out);

} // namespace SqlDialect
