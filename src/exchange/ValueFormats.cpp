/*
 * Turns numbers, dates and integers into text by the pictures and printf-style formats that
 * templates carry, the same way on every locale. A number picture is split at unquoted ";" into
 * sections. Each section is parsed once into a NumberPicture and kept in a per-thread cache.
 * applyPicture writes the rounded magnitude, and FormatNumberPicture picks the section and adds
 * the sign. Date pictures are read in one pass as runs of one letter, and an integer format is
 * matched against a pattern before asprintf sees it.
 */
#include "exchange/ValueFormats.h"

#include "data/TextUtils.h"

#include <QLocale>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Splits a number picture into its sections at ";" outside quotes.
QStringList pictureSections(const QString &picture)
{
    // The list starts with one section, so the result is never empty and an empty picture gives
    // one empty section. Quote characters stay in the text for parsePicture, and only a ";"
    // outside quotes splits: "0;(0)" gives "0" and "(0)".
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

struct NumberPicture
{
    bool empty = true; // the section's text was empty
    QString prefix;
    QString suffix;
    bool hasPlaceholder = false;
    bool grouping = false;
    int minIntegerDigits = 0;
    int decimals = 0;
    int minDecimals = 0;

    bool hasText() const { return !empty; }
};

// Quoted text and other characters collect as pending literal text, which becomes the prefix at
// the first placeholder and the suffix at the end; text between placeholders is dropped. Before
// the point a "#" counts as a required digit only after a "0", so "#,##0" needs one digit and "0#"
// needs two. After the point the last "0" sets minDecimals, so "0.0#" keeps one or two decimals.
NumberPicture parsePicture(const QString &section)
{
    NumberPicture p;
    p.empty = section.isEmpty();
    bool afterPoint = false;
    bool seenIntegerZero = false;
    int placeholdersAfterPoint = 0;
    QChar quote;
    QString pendingLiteral; // literal text since the last placeholder
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                pendingLiteral += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (!p.hasPlaceholder)
                p.prefix = pendingLiteral;
            // Literal text between placeholders is not kept.
            pendingLiteral.clear();
            p.hasPlaceholder = true;
            if (afterPoint) {
                ++placeholdersAfterPoint;
                if (c == u'0')
                    p.minDecimals = placeholdersAfterPoint;
            } else if (c == u'0' || seenIntegerZero) {
                seenIntegerZero = true;
                ++p.minIntegerDigits;
            }
            continue;
        }
        if (c == u'.' && !afterPoint) {
            afterPoint = true;
            if (!p.hasPlaceholder) {
                p.prefix = pendingLiteral;
                pendingLiteral.clear();
                p.hasPlaceholder = true;
            }
            continue;
        }
        if (c == u',' && !afterPoint) {
            p.grouping = true;
            continue;
        }
        pendingLiteral += c;
    }
    p.decimals = placeholdersAfterPoint;
    // With no placeholder the whole literal text becomes the prefix, and applyPicture writes it
    // alone in place of the number.
    if (p.hasPlaceholder)
        p.suffix = pendingLiteral;
    else
        p.prefix = pendingLiteral;
    return p;
}

// Rounds half away from zero to the section's decimals, then cuts trailing zeros down to
// minDecimals: "#,##0.00" of 1234.5 gives "1234.50" and then "1 234.50".
QString applyPicture(const NumberPicture &p, double magnitude)
{
    if (!p.hasPlaceholder)
        return p.prefix;
    const QString number =
        QString::number(RoundHalfAway(magnitude, p.decimals), 'f', p.decimals);
    QStringView integer = number;
    QStringView fraction;
    if (const qsizetype point = number.indexOf(QLatin1Char('.')); point >= 0) {
        integer = integer.first(point);
        fraction = QStringView(number).sliced(point + 1);
    }
    while (fraction.size() > p.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Without a required integer digit a zero integer part vanishes: "#.##" of 0.5 gives ".5", and
    // "#" of 0 gives only the prefix and suffix.
    if (integer == u"0" && p.minIntegerDigits == 0)
        integer = {};
    // The integer digits with the picture's leading zeros, grouped by three.
    const qsizetype zeros = qMax<qsizetype>(0, p.minIntegerDigits - integer.size());
    const qsizetype digits = zeros + integer.size();
    QString out;
    out.reserve(p.prefix.size() + digits + digits / 3 + 1 + fraction.size() + p.suffix.size());
    out += p.prefix;
    for (qsizetype i = 0; i < digits; ++i) {
        // A blank goes before each digit that starts a group of three counted from the right; with
        // seven digits that is before i = 1 and i = 4.
        if (p.grouping && i > 0 && (digits - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += i < zeros ? QChar(u'0') : integer[i - zeros];
    }
    if (!fraction.isEmpty()) {
        out += QLatin1Char('.');
        out += fraction;
    }
    out += p.suffix;
    return out;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatNumberPicture(const QString &picture, double value)
{
    if (picture.trimmed().isEmpty())
        return FloatText(value);
    // A template writes many amounts with the same few pictures: each is
    // read once. The bound keeps odd pictures from growing the list forever.
    thread_local QHash<QString, QList<NumberPicture>> parsed;
    auto it = parsed.constFind(picture);
    if (it == parsed.constEnd()) {
        if (parsed.size() >= 256)
            parsed.clear();
        QList<NumberPicture> sections;
        for (const QString &section : pictureSections(picture))
            sections.append(parsePicture(section));
        it = parsed.insert(picture, sections);
    }
    const QList<NumberPicture> &sections = *it;
    const NumberPicture *section = &sections.first();
    bool minus = value < 0;
    // A negative value with a non-empty second section uses that section without a minus, so
    // "0;(0)" of -5 gives "(5)". An empty second or third section, as in "0;;", falls back to the
    // first.
    if (value < 0 && sections.size() >= 2 && sections[1].hasText()) {
        section = &sections[1];
        minus = false;
    } else if (value == 0 && sections.size() >= 3 && sections[2].hasText()) {
        section = &sections[2];
    }
    QString out = applyPicture(*section, std::fabs(value));
    // A negative amount that rounds to zero has no sign.
    if (minus && std::any_of(out.cbegin(), out.cend(),
                             [](QChar c) { return c >= u'1' && c <= u'9'; }))
        out.prepend(QLatin1Char('-'));
    return out;
}

// Reads runs of one letter, case ignored, and each run gives one field; quoted text is copied
// without its quotes, and an unclosed quote runs to the end. "m" and "mm" mean minutes right after
// an hour: in "hh:mm" the literal ":" keeps afterHour set, while in "dd.mm" the day clears it and
// "mm" is the month.
QString FormatDateTimePicture(const QString &picture, const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QString out;
    bool afterHour = false;
    const qsizetype n = picture.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = picture[i];
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            qsizetype end = picture.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += picture.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && picture[i + run].toLower() == lower)
            ++run;
        switch (lower.unicode()) {
        case u'y':
            out += run <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            break;
        case u'm':
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += twoDigits(date.month());
            } else if (run == 3) {
                out += MonthNominative(date).left(3);
            } else {
                out += MonthNominativeCap(date);
            }
            break;
        // Five or more d write the whole date as dd.MM.yyyy; day names come from the Russian
        // locale.
        case u'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += russian.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += russian.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else
                out += date.toString(QStringLiteral("dd.MM.yyyy"));
            break;
        case u'h':
            out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
            afterHour = true;
            i += run;
            continue;
        case u'n':
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case u's':
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case u'z':
            out += run < 3 ? QString::number(time.msec())
                           : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            break;
        // Each "/" becomes one dot, so "dd/mm/yy" gives "05.03.24".
        case u'/':
            out += QString(run, QLatin1Char('.'));
            break;
        default:
            out += picture.mid(i, run);
            i += run;
            continue; // literal text keeps a following "m" as minutes
        }
        afterHour = false;
        i += run;
    }
    return out;
}

// Accepts exactly one directive, with every other percent sign doubled, and width and precision of
// up to three digits. The directive is rebuilt with a long long conversion so that asprintf reads
// the 64-bit argument, and the text around it is kept: "N%%: %.6d" of 42 gives "N%: 000042".
QString FormatIntegerPrintf(const QString &format, qint64 value)
{
    static const QRegularExpression valid(
        QStringLiteral(R"(^(?:[^%]|%%)*%(-?)(\d{0,3})(?:\.(\d{0,3}))?([duxX])(?:[^%]|%%)*$)"));
    const auto m = valid.match(format);
    if (!m.hasMatch())
        return QString::number(value);
    // Group 1 may be empty but always starts right after the "%", and group 4 ends past the
    // conversion letter, so for "%.6d" the directive is "%.6".
    const qsizetype start = m.capturedStart(1) - 1; // the "%"
    const qsizetype end = m.capturedEnd(4);
    QString directive = format.mid(start, end - start - 1);
    const QChar conversion = m.captured(4)[0];
    QString converted;
    if (conversion == u'x' || conversion == u'X')
        converted = QStringLiteral("llX"); // hexadecimal in capitals, as the templates expect
    else if (conversion == u'u')
        converted = QStringLiteral("llu");
    else
        converted = QStringLiteral("lld");
    const QString cFormat = directive + converted;
    const QString number = QString::asprintf(cFormat.toLatin1().constData(), (long long)value);
    QString out = format.left(start) + number + format.mid(end);
    // Doubled percent signs become single only now, since asprintf is given the directive alone.
    out.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return out;
}
