#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

// SQL literals of the Jet dialect. None of them depends on the locale.
QString QuotedStr(const QString &text); // 'text' with quotes doubled
QString IntToText(qint64 value);
QString MoneyText(double value); // 1234.5 -> "1234.50"
// The value rounded to the given number of decimals half away from zero on
// its decimal value (first to four decimals, as Jet keeps money, then to the
// decimals asked for): 10.045 gives 10.05, -2.675 gives -2.68. Every amount
// written in digits or in words goes through this one rounding.
double RoundHalfAway(double value, int decimals);
QString MoneyToSQL(double value);
QString DateToSQL(const QDate &date); // #mm/dd/yyyy#, NULL for no date
QString DateToSQL(const QDateTime &date);
QString DayEndToSQL(const QDate &date);        // #mm/dd/yyyy 23:59:59#
QString DateTimeToSQL(const QDateTime &value); // #mm/dd/yyyy hh:nn:ss#
QString BoolToSQL(bool value);                 // True / False

// Money in the locale in force, two decimals, with its grouping and sign.
QString CurrencyText(double value);
// A float as the shortest text that reads back the same, "." as the point.
QString FloatText(double value);

// Conversions; they never throw.
int SafeStrToInt(const QString &text, int defaultValue);
double SafeStrToFloat(const QString &text);
QDate ParseDate(const QString &text);      // yyyymmdd or dd.mm.yyyy
QDate ParseDateDMY(const QString &text);   // ddmmyyyy or dd.mm.yyyy
QDateTime ParseStamp(const QString &text); // yyyymmdd hh:nn:ss
// "0" and "false" (any case) are false; everything else is true.
bool BoolTextIsFalse(const QString &text);

// The text of an error box: the Russian sentence, a blank line, then
// "Подробности: " and the engine's text; the sentence alone without one.
QString ErrorBoxText(const QString &sentence, const QString &details);

// Text utilities.
void ReplaceAll(QString &text, const QString &oldText, const QString &newText);
QString Replaced(const QString &text, const QString &oldText, const QString &newText);
void EscapeChar(QString &text, QChar c);
QString CharString(QChar c, int count);
QString FilterNameChars(const QString &text);
int MonthOf(const QDate &date);
int YearOf(const QDate &date);
QString MonthGenitive(const QDate &date);
QString MonthGenitiveCap(const QDate &date);
QString MonthNominative(const QDate &date);
QString MonthNominativeCap(const QDate &date);
QString TakeFirstWord(QString &text);
QString FirstWord(const QString &text);
bool IsNameChar(QChar c);
QString Transliterate(const QString &text);
QString RandomCode(int length);
QString RandomBase32(int length);
QString ExtractReBlock(const QString &text);
QString XmlLines(const QString &text);
bool IsDigit(QChar c);
bool IsDateText(const QString &text);
QString FindDateText(const QString &text);
QString XmlEscape(const QString &text);
