#pragma once

#include <QString>

// The literals of the Jet dialect as the engines write them: #dates# and the
// patterns after LIKE. Parts of the translation (SqlDialect.h).
namespace SqlDialect {

// The inside of a #...# date literal as a quoted 'yyyy-mm-dd hh:nn:ss'; an
// empty string when the text is not shaped like a date at all, and then
// *invalid tells whether it was shaped like one that names no real date.
QString translateDateLiteral(const QString &inner, bool *invalid);

// The text of a Jet LIKE pattern as an SQL one; sets *needEscape when a
// literal % or _ (or a class) needs the ESCAPE '\' clause.
QString translateLikePattern(const QString &jet, bool *needEscape);

// Whether a Jet LIKE pattern holds a character class ([ИО], [!0-9]).
bool hasLikeClass(const QString &jet);

// A Jet LIKE pattern with classes as a case-blind SIMILAR TO pattern (escape
// "\"), for engines whose LIKE knows no classes.
QString similarPattern(const QString &jet);

// The text as a single-quoted SQL literal.
QString singleQuoted(const QString &text);

} // namespace SqlDialect
