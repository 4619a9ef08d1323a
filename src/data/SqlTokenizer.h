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

// Whether the words read so far stand inside a trigger's body, where ";" ends
// a statement of the body and not the text. The body runs from TRIGGER to the
// END that closes it; the END of a CASE inside the body does not close it.
class TriggerBodyWatch
{
public:
    // Takes the next word of the text.
    void see(QStringView word);
    bool inBody() const { return m_inBody; }

private:
    bool m_inBody = false;
    int m_openCases = 0;
};

// The statements of a script, split at the ";" outside literals and names
// (a trigger's body, BEGIN ... END, stays whole). "--" comments and blank
// statements are left out.
std::vector<QString> splitSqlScript(const QString &script);
