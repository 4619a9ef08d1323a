#pragma once

#include <QString>

// Amounts as the printed forms write them.

// Roubles and kopecks in Russian words: "Двадцать один рубль 05 копеек".
// A whole amount ends with the rouble word and one blank.
QString AmountInWords(double amount);
// The same with the words of US dollars ("USD") or euros ("EUR"), the code
// compared without regard to case; any other code gives "?" for each word.
QString AmountInWordsCurrency(const QString &currencyCode, double amount);
// The payment order's numeric form: 1234.56 -> "1234-56", 1234 -> "1234=".
QString PaymentAmountText(double amount);
// Digits grouped by three with blanks, point and two decimals: "1 234 567.50".
QString GroupedAmountText(double amount);
