#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Translates statements written in the program's Jet dialect into SQLite's.
//
// - #mm/dd/yyyy[ hh:nn[:ss]]# (and #yyyy-mm-dd ...#) become 'yyyy-mm-dd hh:nn:ss';
// - SELECT [DISTINCT] TOP n ... becomes SELECT ... LIMIT n (also in subqueries);
// - double-quoted string literals become single-quoted ones;
// - in the literal after LIKE, * and ? become % and _, [x] is a literal x, and
//   literal % and _ are escaped (an ESCAPE clause is added when needed);
// - DISTINCTROW becomes DISTINCT; a chain a & b becomes (IFNULL(a,'') || IFNULL(b,'')),
//   so NULL joins as empty text and & binds looser than + as in Jet;
// - LIKE character classes [ИО], [a-z], [!0-9] are kept (with an ESCAPE clause);
// - TOP n PERCENT takes that share of the rows, rounded up;
// - a comparison of a Boolean column (acPost, acSettings, ReadOnly, Processed,
//   EcpOK) with True or -1 becomes "<> 0", so Jet's -1 and SQLite's 1 both match.
// - names in brackets, :parameters, True and False pass unchanged.
// Throws DbError for a date literal that names no real date, for TOP in a
// branch of a UNION and for a second statement after ";".
//
// For PostgreSQL the same rules hold, with these differences: names in
// brackets become quoted names (see quotedName), LIKE becomes ILIKE (Jet
// compares text without regard to case), True and False become 1 and 0 (the
// Boolean columns hold 0/1), & joins with COALESCE(CAST(x AS TEXT),''),
// IFNULL() becomes COALESCE(), CHAR() CHR(), X'..' a bytea literal,
// :name parameters become $1, $2 ... in the order of first use, and a
// Boolean column standing alone as a condition (WHERE Processed, CASE WHEN
// ReadOnly THEN) becomes "Processed <> 0".
namespace SqlDialect {

enum class Engine { SQLite, PostgreSQL };

struct Translation
{
    QString sql;
    QStringList parameters; // PostgreSQL: the name of $1, $2 ...
    // The names given after AS, by lower-case spelling: the engine answers
    // with lower-case column names; the program shows them as written.
    QHash<QString, QString> aliases;
    // PostgreSQL: every name written with capitals, by lower-case spelling.
    QHash<QString, QString> spellings;
};

QString translate(const QString &jet);
Translation translate(const QString &jet, Engine engine);

// A name as PostgreSQL reads it: a plain name (letters, digits, "_") quoted
// in lower case, any other ("#ID", "Documents.ID") quoted as written.
QString quotedName(const QString &name);

} // namespace SqlDialect
