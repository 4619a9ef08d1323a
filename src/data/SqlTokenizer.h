#pragma once

#include <QString>
#include <vector>

// The pieces of a statement in the Jet dialect (or plain SQL): blanks, atoms
// (a bracketed name, a quoted literal, a #date#), words, brackets, the &
// operator, commas, arithmetic signs and anything else one character at a
// time. The dialect rules and the script splitter read statements through it.
enum class SqlTokenKind { Space, Atom, Word, Open, Close, Amp, Comma, Arith, Semicolon, Other };

struct SqlToken
{
    SqlTokenKind kind;
    qsizetype start;
    qsizetype end;
};

bool isSqlWordChar(QChar c);

// The token that begins at `at` (at < text.size()).
SqlToken nextSqlToken(const QString &text, qsizetype at);
std::vector<SqlToken> tokenizeSql(const QString &text);

// The statements of a script, split at the ";" outside literals and names
// (a trigger's body, BEGIN ... END, stays whole). "--" comments and blank
// statements are left out.
std::vector<QString> splitSqlScript(const QString &script);
