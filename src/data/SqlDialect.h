#pragma once

#include <QString>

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
namespace SqlDialect {
QString translate(const QString &jet);
}
