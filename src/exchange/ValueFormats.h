#pragma once

#include <QDateTime>
#include <QString>

// The value pictures templates use, written as the bank's template authors
// know them. None of them depends on the locale: "." is the decimal point,
// a blank groups thousands, "." separates date parts.

// A number picture: "0" a digit always written, "#" a digit written when it
// matters, "." the decimal point, "," anywhere before the point groups
// thousands; text in quotes and other characters before the first or after
// the last digit placeholder are kept. Up to three sections split by ";" for
// positive, negative and zero values. "#,##0.00" of 1234.5 gives "1 234.50".
QString FormatNumberPicture(const QString &picture, double value);

// A date-time picture: d dd ddd dddd, m mm mmm mmmm (minutes right after an
// hour), yy yyyy, h hh, n nn, s ss, z zzz, "/" as ".", text in quotes kept.
// Month names are Russian. "dd.mm.yyyy" gives "05.03.2024".
QString FormatDateTimePicture(const QString &picture, const QDateTime &value);

// A printf-style format with one integer conversion (%d, %u or %x with an
// optional "-", width and precision), e.g. "%.6d". Any other format, which
// could not be applied safely to an integer, gives the plain decimal text.
QString FormatIntegerPrintf(const QString &format, qint64 value);
