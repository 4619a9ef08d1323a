/*
 * Turns a data value into the text a print template shows for a field. FieldValueFromPools looks
 * the field up in a pool stack and picks a path by the format: a sum of fields, amount words, a
 * date pattern, or a printf-like format handled by FormatValue and formatOne. It then trims
 * control characters and applies the optional "/k" character selector. Formats that do not suit
 * the value end in FieldFormatError through badFormat.
 */
#include "print/FieldFunctions.h"

#include "data/TextUtils.h"
#include "data/AmountWords.h"

#include <QLocale>
#include <cmath>

namespace {

// Never returns, so callers may end without a return value after it.
[[noreturn]] void badFormat(const QString &format)
{
    throw FieldFormatError(
        QStringLiteral("Формат '%1' неверен или несовместим с аргументом").arg(format));
}

bool isZeroDate(const QDateTime &dt)
{
    // The empty date of the database layer, or day 0 of the OLE calendar.
    return !dt.isValid() || (dt.date() == QDate(1899, 12, 30) && dt.time() == QTime(0, 0));
}

QString trimControls(const QString &text)
{
    // Strips every character with a code of 32 or less from both ends, which covers spaces, tabs,
    // line breaks and other control characters; an all-blank text becomes empty.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString exponentText(double v, int precision)
{
    // d.dddE+ddd: at least three exponent digits.
    QString s = QString::number(v, 'E', std::max(0, precision - 1));
    // Precision counts significant digits, so the mantissa has one decimal fewer: 1234.5 with
    // precision 3 gives 1.23E+03, which is padded here to 1.23E+003, and the decimal point then
    // becomes the locale's.
    const qsizetype e = s.indexOf(u'E');
    if (e >= 0) {
        const QChar sign = s[e + 1];
        QString digits = s.mid(e + 2);
        while (digits.size() < 3)
            digits.prepend(u'0');
        s = s.left(e + 1) + sign + digits;
    }
    return s.replace(u'.', QLocale().decimalPoint());
}

// One parsed conversion: left alignment from "-", width and precision as read (-1 when absent),
// and the type letter.
struct Conversion
{
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

QString formatOne(const Conversion &conversion, const DataValue &v, const QString &format)
{
    const QLocale locale;
    const QChar t = conversion.type.toLower();
    const int prec = conversion.precision;
    switch (v.kind()) {
    case DataValue::Kind::Integer:
    case DataValue::Kind::Boolean: {
        // A boolean counts as 1 or 0 for the numeric types but prints its own text under "%s".
        const qint64 n = v.kind() == DataValue::Kind::Boolean ? (v.toInteger() ? 1 : 0)
                                                              : v.toInteger();
        if (v.kind() == DataValue::Kind::Boolean && t == u's')
            return v.toText().left(prec >= 0 ? prec : -1);
        if (t == u'd') {
            // Precision pads the digits with zeros before the sign is put back: -42 under "%.4d"
            // gives "-0042".
            QString digits = QString::number(n < 0 ? -n : n);
            while (prec > 0 && digits.size() < prec)
                digits.prepend(u'0');
            return n < 0 ? u'-' + digits : digits;
        }
        if (t == u'u' || t == u'x') {
            // Negative values that fit in 32 bits print as their 32-bit two's complement: -1 gives
            // FFFFFFFF under "%x" and 4294967295 under "%u".
            const quint64 u = (n < 0 && n >= INT_MIN) ? quint64(quint32(n)) : quint64(n);
            QString digits = t == u'u' ? QString::number(u) : QString::number(u, 16).toUpper();
            while (prec > 0 && digits.size() < prec)
                digits.prepend(u'0');
            return digits;
        }
        break;
    }
    case DataValue::Kind::Double:
    case DataValue::Kind::Money: {
        const double d = v.toDouble();
        // The one money rounding of the program, so digits and words agree.
        const int decimals = prec >= 0 ? prec : 2;
        const double rounded = RoundHalfAway(d, decimals);
        if (t == u'f') {
            QLocale plain = locale;
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            return plain.toString(rounded, 'f', decimals);
        }
        if (t == u'n')
            return locale.toString(rounded, 'f', decimals);
        if (t == u'm')
            return locale.toCurrencyString(rounded, locale.currencySymbol(), decimals);
        // The exponent and general forms use the unrounded value, with 15 digits by default.
        if (t == u'e')
            return exponentText(d, prec >= 0 ? prec : 15);
        if (t == u'g')
            return QString::number(d, 'g', prec > 0 ? prec : 15)
                .replace(u'.', locale.decimalPoint());
        break;
    }
    case DataValue::Kind::Text:
        if (t == u's')
            return v.toText().left(prec >= 0 ? prec : -1);
        break;
    default:
        break;
    }
    // Any other pairing of value kind and type letter, dates included, ends here in
    // FieldFormatError.
    badFormat(format);
}

} // namespace

QString FormatValue(const QString &format, const DataValue &value)
{
    QString out;
    // Set after the first conversion; a second conversion in the same format is refused, as there
    // is only one value.
    bool used = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        // "%%" gives a single percent sign and starts no conversion.
        if (i + 1 < n && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        Conversion conversion;
        auto readNumber = [&]() {
            if (j < n && format[j] == u'*')
                badFormat(format); // the width would come from a second argument
            int v = -1;
            // Only ASCII digits count here, and a number above 10000 is refused.
            while (j < n && format[j].isDigit() && format[j].unicode() < 128) {
                v = (v < 0 ? 0 : v) * 10 + format[j].digitValue();
                if (v > 10000)
                    badFormat(format);
                ++j;
            }
            return v;
        };
        // An argument index "0:" names the one argument there is.
        qsizetype k = j;
        while (k < n && format[k].isDigit())
            ++k;
        // A digit run followed by a colon is an argument index and only 0 is accepted; without the
        // colon the digits are read again below as the width.
        if (k > j && k < n && format[k] == u':') {
            if (format.mid(j, k - j).toInt() != 0)
                badFormat(format);
            j = k + 1;
        }
        if (j < n && format[j] == u'-') {
            conversion.left = true;
            ++j;
        }
        conversion.width = readNumber();
        if (j < n && format[j] == u'.') {
            ++j;
            conversion.precision = std::max(0, readNumber());
        }
        // A "%" at the end of the format, or a second conversion, is an error.
        if (j >= n || used)
            badFormat(format);
        conversion.type = format[j];
        QString text = formatOne(conversion, value, format);
        used = true;
        // Width pads with spaces on the left, or on the right after "-": "%6.2f" on 3.14159 gives
        // "  3.14".
        if (conversion.width > text.size())
            text = conversion.left ? text.leftJustified(conversion.width) : text.rightJustified(conversion.width);
        out += text;
        i = j;
    }
    return out;
}

QString FormatDateTimePattern(const QString &pattern, const QDateTime &value)
{
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    QString dateSeparator = QStringLiteral(".");
    // The date separator is the first non-letter in the locale's short date format, or "." when
    // there is none.
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) {
            dateSeparator = c;
            break;
        }
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };

    QString out;
    bool afterHour = false;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern[i];
        // A quoted run is copied without its quotes; an unmatched quote takes the rest of the
        // pattern as literal text.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const QChar lc = c.unicode() < 128 ? c.toLower() : c;
        qsizetype run = 1;
        // A run collects repeats of one ASCII letter in either case; non-ASCII characters always
        // form runs of one.
        while (i + run < n && pattern[i + run].unicode() < 128 && pattern[i + run].toLower() == lc)
            ++run;
        if (lc == u'a') {
            // Both forms print lower case whatever the pattern's case; an "a" that starts neither
            // falls through to the default branch and is copied as it is.
            if (pattern.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                i += 5;
                continue;
            }
            if (pattern.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? u'a' : u'p';
                i += 3;
                continue;
            }
        }
        bool hour = false;
        switch (lc.unicode()) {
        case u'd':
            run = std::min<qsizetype>(run, 4);
            out += run == 1   ? QString::number(date.day())
                   : run == 2 ? two(date.day())
                   : run == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                              : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            break;
        case u'm':
            // One or two m right after an hour token mean minutes, so "hh:mm" at 14:07 gives
            // "14:07"; three or more m always give a month name.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            } else {
                run = std::min<qsizetype>(run, 4);
                out += run == 1   ? QString::number(date.month())
                       : run == 2 ? two(date.month())
                       : run == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                                  : locale.monthName(date.month(), QLocale::LongFormat);
            }
            break;
        case u'y':
            // Two y or fewer give the last two digits of the year; three or more give four digits.
            out += run <= 2 ? two(date.year() % 100)
                            : QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
            break;
        case u'h':
            run = std::min<qsizetype>(run, 2);
            out += run == 1 ? QString::number(time.hour()) : two(time.hour());
            hour = true;
            break;
        case u'n':
            run = std::min<qsizetype>(run, 2);
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            break;
        case u's':
            run = std::min<qsizetype>(run, 2);
            out += run == 1 ? QString::number(time.second()) : two(time.second());
            break;
        case u'z':
            // Only one or three digits exist: "zzz" zero-pads the milliseconds to three, and any
            // other run is cut to a single z.
            run = run >= 3 ? 3 : 1;
            out += run == 1 ? QString::number(time.msec())
                            : QStringLiteral("%1").arg(time.msec(), 3, 10, QChar(u'0'));
            break;
        case u'/':
            run = 1;
            out += dateSeparator;
            break;
        default:
            out += pattern.mid(i, run);
            break;
        }
        // afterHour changes only on ASCII letters, so separators such as ":" or a space keep it,
        // and any letter token other than an hour clears it.
        if (c.isLetter() && c.unicode() < 128)
            afterHour = hour;
        i += run;
    }
    return out;
}

void FieldValueFromPools(const TDataPoolStack &pools, const QString &field, const QString &format,
                         TFishReturn &value)
{
    value.text.clear();
    QString fmt = format;
    int selector = 0;
    // Everything after the first "/" is the character selector; text that is not a number gives 0,
    // meaning no selection.
    const qsizetype slash = fmt.indexOf(u'/');
    if (slash >= 0) {
        bool ok = false;
        const int k = fmt.mid(slash + 1).trimmed().left(1024).toInt(&ok);
        selector = ok ? k : 0;
        fmt = fmt.left(slash).trimmed();
    }

    QString text;
    // For "SUM" the format holds a comma-separated list of field names instead of a format.
    if (field == u"SUM") {
        qint64 total = 0;
        QString list = fmt.trimmed();
        for (;;) {
            const qsizetype comma = list.indexOf(u',');
            const QString name = comma < 0 ? list : list.left(comma);
            // An empty name ends the list, so summing stops at a doubled or trailing comma.
            if (name.isEmpty())
                break;
            list = comma < 0 ? QString() : list.mid(comma + 1).left(255).trimmed();
            const DataValue v = pools.Lookup(name);
            if (v.isEmpty())
                continue;
            double number = 0;
            if (v.kind() == DataValue::Kind::Text) {
                bool ok = false;
                // Texts are read with the C locale, so "1.5" is a number and "1,5" raises
                // FieldFormatError.
                number = QLocale::c().toDouble(v.toText().trimmed(), &ok);
                if (!ok)
                    throw FieldFormatError(
                        QStringLiteral("\"%1\" в поле %2 не является числом").arg(v.toText(), name));
            } else if (v.kind() == DataValue::Kind::Date) {
                // A date counts as its day number in the same calendar that isZeroDate uses.
                number = QDate(1899, 12, 30).daysTo(v.toDateTime().date());
            } else {
                number = v.toDouble();
            }
            // Each term is clamped to the 32-bit range and rounded with std::nearbyint before it
            // is added, so fields holding 1.6 and "2" sum to 4.
            total += qint32(std::nearbyint(std::clamp(number, double(INT_MIN), double(INT_MAX))));
        }
        text = QString::number(total);
    } else {
        const DataValue v = pools.Lookup(field);
        const bool numeric = v.kind() == DataValue::Kind::Double || v.kind() == DataValue::Kind::Money;
        if (v.kind() == DataValue::Kind::Empty) {
            // nothing to print
        } else if (fmt.isEmpty()) {
            if (v.kind() == DataValue::Kind::Money) {
                text = CurrencyText(v.toDouble());
                // A negative money value with no format also sets the colour to 255.
                if (v.toDouble() < 0)
                    value.color = 255;
            } else {
                text = v.toText();
            }
        } else if (fmt.startsWith(u"@sp")) {
            // The rest of "@sp" names a field whose text selects the currency of the words;
            // without it plain amount words are produced.
            const QString currencyField = fmt.mid(3).trimmed();
            const double amount = numeric ? v.toDouble() : SafeStrToFloat(v.toText());
            text = currencyField.isEmpty()
                       ? AmountInWords(amount)
                       : AmountInWordsCurrency(pools.Lookup(currencyField).toText(), amount);
        } else if (fmt == u"@ppamount") {
            text = PaymentAmountText(v.isNumeric() ? v.toDouble() : SafeStrToFloat(v.toText()));
        } else if (fmt == u"@amount") {
            // A text amount is parsed with the C locale; when the value is not a number, its text
            // is printed unchanged.
            bool ok = v.isNumeric();
            double amount = v.toDouble();
            if (v.kind() == DataValue::Kind::Text)
                amount = QLocale::c().toDouble(v.toText().trimmed(), &ok);
            text = ok ? GroupedAmountText(amount) : v.toText();
        } else if (v.kind() == DataValue::Kind::Date) {
            const QDateTime dt = v.toDateTime();
            if (!isZeroDate(dt)) {
                const QDate d = dt.date();
                text = FormatDateTimePattern(fmt, dt);
                // Month names only where the pattern asks for one (a list
                // formats a date a row).
                if (text.contains(u"ммм", Qt::CaseInsensitive)) {
                    // Longer forms are replaced first, so "мммм" is not taken by the three-letter
                    // replacement; the Cyrillic letters reach this point unchanged because
                    // FormatDateTimePattern copies non-ASCII characters as they are.
                    text.replace(QStringLiteral("мммм"), MonthGenitive(d));
                    text.replace(QStringLiteral("Мммм"), MonthGenitiveCap(d));
                    text.replace(QStringLiteral("ммм"), MonthNominative(d));
                    text.replace(QStringLiteral("Ммм"), MonthNominativeCap(d));
                }
            }
        } else if (v.kind() == DataValue::Kind::Text) {
            // An empty text prints nothing and so never reaches a format check.
            if (!v.toText().isEmpty())
                text = FormatValue(fmt, v);
        } else {
            text = FormatValue(fmt, v);
        }
    }

    text = trimControls(text);
    // The selector picks one character after trimming: "/2" on "12345" gives "2" and "/-1" gives
    // "5"; a position past the end gives empty text.
    if (selector > 0)
        text = selector <= text.size() ? QString(text[selector - 1]) : QString();
    else if (selector < 0) // counted from the end: −1 is the last character
        text = -selector <= text.size() ? QString(text[text.size() + selector]) : QString();
    value.text = text;
}

void ReturnFieldValue(TFishProcessor &, const QString &, const QString &field,
                      const QString &format, TFishReturn &value)
{
    // The processor and section are not used; the value comes from DataPools().
    FieldValueFromPools(DataPools(), field, format, value);
}
