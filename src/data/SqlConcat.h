#pragma once

#include <QString>

// Jet's & joins texts, reads NULL as empty text and binds looser than the
// arithmetic operators; SQL's || does neither. Part of the translation of the
// Jet dialect (SqlDialect.h).
namespace SqlDialect {

class DialectRules;

// The text with every chain a & b & c rewritten (still in Jet text) as
// (<a or empty> & <b or empty> & ...), the engine's rules spelling "or
// empty"; the translation then writes each & as ||. Text with unbalanced
// parentheses is returned as it stands, for the engine to report. Throws
// DbError when groups are nested more than 200 deep.
QString rewriteConcatChains(const QString &jet, const DialectRules &rules);

} // namespace SqlDialect
