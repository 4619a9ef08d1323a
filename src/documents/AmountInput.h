#pragma once

#include <QString>

// Amounts as a user types them into a money field. The numeric keypad gives
// "." while the Russian keyboard gives ",": both are the decimal point, and
// blanks may stand between the groups of digits ("1 234,56").

enum class AmountInput
{
    Acceptable,   // a whole amount
    Intermediate, // on its way: empty, "-", "12."
    Invalid,      // a character that cannot be part of an amount here
};

// Reads a typed amount with at most `decimals` decimals, negative only when
// allowed. The text is rewritten with "." as the decimal point (the same
// length, so a caret keeps its place); value is set when Acceptable.
AmountInput ReadTypedAmount(QString &text, int decimals, bool allowNegative, double *value);

// A typed amount as it is kept in a text column: blanks removed, "." as the
// point ("1 000,50" -> "1000.50"). Text that is no amount is returned as given.
QString NormalizedAmountText(const QString &typed, int decimals = 2);
