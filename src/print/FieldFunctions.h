#pragma once

#include "data/AppError.h"
#include "data/DataPool.h"
#include "print/FishProcessor.h"

#include <QString>

// A field format that does not suit its value ("%d" for a text, "%s" for a number).
class FieldFormatError : public AppError
{
public:
    using AppError::AppError;
};

// The field function of every print job: the value of the field from the data
// pool stack, formatted by the field's format (amounts in words with "@sp",
// "@ppamount", "@amount", date patterns with Russian month names, printf-like
// formats, "SUM" of several fields, a "/k" character selector). Throws
// FieldFormatError when the format does not suit the value.
void ReturnFieldValue(TFishProcessor &sender, const QString &section, const QString &field,
                      const QString &format, TFishReturn &value);

// The same over a given pool stack.
void FieldValueFromPools(const TDataPoolStack &pools, const QString &field, const QString &format,
                         TFishReturn &value);

// One printf-like format ("%d", "%.3d", "%5d", "%-20s", "%.2f", "%n", "%m", "%x",
// "%e", "%g", literal text around it, "%%") applied to one value. Numbers use the
// decimal point and grouping of the locale in force.
QString FormatValue(const QString &format, const DataValue &value);

// A date and time by a pattern of d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy,
// h, hh, n, nn, s, ss, z, zzz, am/pm, "/" and ":" and quoted literals; "m" right
// after an hour means minutes. Other characters stay as they are.
QString FormatDateTimePattern(const QString &pattern, const QDateTime &value);
