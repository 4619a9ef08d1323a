/*
 * Builds Jet SQL literals and display text, parses dates and numbers laid out at fixed positions,
 * and makes assorted string edits. MoneyText, CurrencyText and RoundHalfAway share one two-stage
 * rounding: first to whole ten-thousandths, then half away from zero in integer arithmetic, so
 * binary noise in a double cannot tip a half. The parsers read digits at fixed offsets and return
 * zero, a default or an invalid QDate or QDateTime instead of throwing. The random codes draw from
 * Qt's system generator.
 */
#include "data/TextUtils.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

namespace {

// Month names indexed by month minus one; the Month* functions below read them only for valid
// dates.
const char16_t *const kGenitive[12] = {u"января",   u"февраля", u"марта",  u"апреля",
                                       u"мая",      u"июня",    u"июля",   u"августа",
                                       u"сентября", u"октября", u"ноября", u"декабря"};
const char16_t *const kNominative[12] = {u"январь",   u"февраль", u"март",   u"апрель",
                                         u"май",      u"июнь",    u"июль",   u"август",
                                         u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};

QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// Money as Jet writes it: first brought to four decimals, then to two, each
// rounding half away from zero on the decimal value.
qint64 centsOf(double value)
{
    // Worked number: -2.675 gives -26750 ten-thousandths, sign -1, (26750 + 50) / 100 = 268, so
    // -268 cents. The sign is taken off first so integer division rounds the magnitude.
    const qint64 tenThousandths = std::llround(value * 10000.0);
    const qint64 sign = tenThousandths < 0 ? -1 : 1;
    return sign * ((sign * tenThousandths + 50) / 100);
}

// The whole text must be an integer: "12a" fails, and *out is written even then.
bool toIntStrict(const QString &text, int *out)
{
    bool ok = false;
    *out = text.toInt(&ok);
    return ok;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// Doubles each single quote: O'Neil becomes 'O''Neil'.
QString QuotedStr(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString IntToText(qint64 value)
{
    return QString::number(value);
}

double RoundHalfAway(double value, int decimals)
{
    // Infinities, NaN and a negative number of decimals come back unchanged.
    if (!std::isfinite(value) || decimals < 0)
        return value;
    double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Beyond four decimals, or too large for whole ten-thousandths, the
    // value is rounded once.
    if (decimals > 4 || std::fabs(value) >= 1e14)
        return std::round(value * scale) / scale;
    // This stage absorbs binary noise: 1.005 is held as slightly below 1.005, yet times 10000 it
    // rounds to 10050, then (10050 + 50) / 100 = 101 gives 1.01 where a single std::round would
    // give 1.00. The 1e14 guard keeps value * 10000 within qint64.
    const qint64 tenThousandths = std::llround(value * 10000.0);
    qint64 step = 1;
    // step is the number of ten-thousandths in one unit of the asked decimal: 100 for two
    // decimals, 10000 for none.
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    const qint64 sign = tenThousandths < 0 ? -1 : 1;
    // For one decimal, 2.25 gives 22500; (22500 + 500) / 1000 = 23 units, divided by a scale of
    // 10, gives 2.3.
    const qint64 units = sign * ((sign * tenThousandths + step / 2) / step);
    return double(units) / scale;
}

QString MoneyText(double value)
{
    // Infinite or NaN amounts are written as 0.00.
    if (!std::isfinite(value))
        value = 0;
    const qint64 cents = centsOf(value);
    const qint64 whole = cents / 100;
    const qint64 frac = cents % 100;
    // Whole and fraction are printed as magnitudes and the minus is added once from the cents, so
    // -50 cents reads "-0.50", keeping the sign a zero whole part would lose.
    QString text = QString::number(qAbs(whole)) + QLatin1Char('.') + twoDigits(int(qAbs(frac)));
    if (cents < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString MoneyToSQL(double value)
{
    return MoneyText(value).remove(QLatin1Char(' '));
}

QString DateToSQL(const QDate &date)
{
    if (!date.isValid())
        return QStringLiteral("NULL");
    // Month comes before day in the literal; an invalid date yields the bare keyword NULL.
    return date.toString(QStringLiteral("#MM/dd/yyyy#"));
}

QString DateToSQL(const QDateTime &date)
{
    // The time of day is dropped.
    return DateToSQL(date.isValid() ? date.date() : QDate());
}

QString DayEndToSQL(const QDate &date)
{
    if (!date.isValid())
        return QStringLiteral("NULL");
    return date.toString(QStringLiteral("#MM/dd/yyyy 23:59:59#"));
}

QString DateTimeToSQL(const QDateTime &value)
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    return value.toString(QStringLiteral("#MM/dd/yyyy HH:mm:ss#"));
}

QString BoolToSQL(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString CurrencyText(double value)
{
    const QLocale locale;
    // Rounded to whole cents by the shared rule before QLocale formats it with the current
    // locale's symbol.
    return locale.toCurrencyString(double(centsOf(value)) / 100.0, locale.currencySymbol(), 2);
}

QString FloatText(double value)
{
    // At most 15 significant digits, exponent form only when 'g' picks it.
    return QString::number(value, 'g', 15);
}

int SafeStrToInt(const QString &text, int defaultValue)
{
    int value = 0;
    return toIntStrict(text.trimmed(), &value) ? value : defaultValue;
}

double SafeStrToFloat(const QString &text)
{
    bool ok = false;
    // The C locale fixes '.' as the point whatever the user's locale; unparsable or non-finite
    // text gives 0.0.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QDate ParseDate(const QString &text)
{
    int y = 0, m = 0, d = 0;
    bool ok;
    // Eight characters are read as yyyymmdd; any other length as dd?mm?yyyy, where the characters
    // at offsets 2 and 5 are skipped unchecked.
    if (text.size() == 8)
        ok = toIntStrict(text.mid(0, 4), &y) && toIntStrict(text.mid(4, 2), &m) &&
             toIntStrict(text.mid(6, 2), &d);
    else
        ok = toIntStrict(text.mid(0, 2), &d) && toIntStrict(text.mid(3, 2), &m) &&
             toIntStrict(text.mid(6, 4), &y);
    // An impossible date such as month 13 gives an invalid QDate through the QDate constructor.
    return ok ? QDate(y, m, d) : QDate();
}

QDate ParseDateDMY(const QString &text)
{
    int y = 0, m = 0, d = 0;
    bool ok;
    // Eight characters are read as ddmmyyyy; the other layout is the same one ParseDate uses.
    if (text.size() == 8)
        ok = toIntStrict(text.mid(0, 2), &d) && toIntStrict(text.mid(2, 2), &m) &&
             toIntStrict(text.mid(4, 4), &y);
    else
        ok = toIntStrict(text.mid(0, 2), &d) && toIntStrict(text.mid(3, 2), &m) &&
             toIntStrict(text.mid(6, 4), &y);
    return ok ? QDate(y, m, d) : QDate();
}

QDateTime ParseStamp(const QString &text)
{
    int y, mo, d, h, mi, s;
    // Date digits at 0, 4 and 6, time digits at 9, 12 and 15; the characters at 8, 11 and 14 are
    // not checked.
    const bool ok = toIntStrict(text.mid(0, 4), &y) && toIntStrict(text.mid(4, 2), &mo) &&
                    toIntStrict(text.mid(6, 2), &d) && toIntStrict(text.mid(9, 2), &h) &&
                    toIntStrict(text.mid(12, 2), &mi) && toIntStrict(text.mid(15, 2), &s);
    if (!ok)
        return QDateTime();
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // A number that parses but names no real date or time, such as hour 25, gives an invalid
    // QDateTime.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

bool BoolTextIsFalse(const QString &text)
{
    const QString t = text.toLower();
    return t == u"0" || t == u"false";
}

void ReplaceAll(QString &text, const QString &oldText, const QString &newText)
{
    // An empty oldText or one equal to newText leaves the text as it is.
    if (oldText == newText || oldText.isEmpty())
        return;
    const QString upperOld = oldText.toUpper();
    // Only the exact oldText and its all-upper-case form are matched; mixed case is left alone.
    if (newText.contains(oldText) || newText.contains(upperOld)) {
        // Repeating would never end; replace what is there once.
        text.replace(oldText, newText);
        text.replace(upperOld, newText);
        return;
    }
    // Replacing again from the start means text the replacement creates is replaced too: with
    // oldText "ab" and newText "b", "aab" becomes "ab" and then "b".
    for (;;) {
        qsizetype at = text.indexOf(oldText);
        if (at < 0)
            at = text.indexOf(upperOld);
        if (at < 0)
            return;
        text.replace(at, oldText.size(), newText);
    }
}

QString Replaced(const QString &text, const QString &oldText, const QString &newText)
{
    QString copy = text;
    ReplaceAll(copy, oldText, newText);
    return copy;
}

void EscapeChar(QString &text, QChar c)
{
    // A backslash is put before every occurrence of c; backslashes already in the text get none.
    text.replace(c, QStringLiteral("\\") + c);
}

QString CharString(QChar c, int count)
{
    // A zero or negative count gives an empty string.
    return count > 0 ? QString(count, c) : QString();
}

QString FilterNameChars(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The Cyrillic range from А to я does not include Ё or ё, so those are dropped.
        const bool keep = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                          (u >= u'A' && u <= u'Z') || (u >= u'А' && u <= u'я') || u == u'-' ||
                          u == u'_' || u == u' ';
        if (keep)
            out += c;
    }
    return out;
}

int MonthOf(const QDate &date)
{
    return date.month();
}

int YearOf(const QDate &date)
{
    return date.year();
}

QString MonthGenitive(const QDate &date)
{
    // An invalid date gives an empty string rather than indexing the table.
    return date.isValid() ? QString::fromUtf16(kGenitive[date.month() - 1]) : QString();
}

QString MonthGenitiveCap(const QDate &date)
{
    return capitalised(MonthGenitive(date));
}

QString MonthNominative(const QDate &date)
{
    return date.isValid() ? QString::fromUtf16(kNominative[date.month() - 1]) : QString();
}

QString MonthNominativeCap(const QDate &date)
{
    return capitalised(MonthNominative(date));
}

QString TakeFirstWord(QString &text)
{
    // The text is trimmed first, so leading blanks never make an empty first word.
    text = text.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        QString word = text;
        text.clear();
        return word;
    }
    QString word = text.left(blank);
    // The rest keeps at most 2048 characters counted from the blank, then is trimmed again.
    text = text.mid(blank, 2048).trimmed();
    return word;
}

QString FirstWord(const QString &text)
{
    QString copy = text;
    return TakeFirstWord(copy);
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters and digits, the blank, $, @ and _ pass.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           u == u' ' || u == u'$' || u == u'@' || u == u'_';
}

QString Transliterate(const QString &text)
{
    struct Pair
    {
        char16_t cyrillic;
        const char *latin;
    };
    // Each letter is looked up in upper case; Ъ and Ь map to nothing and are dropped.
    static const Pair table[] = {
        {u'А', "A"},  {u'Б', "B"},  {u'В', "V"},  {u'Г', "G"}, {u'Д', "D"}, {u'Е', "E"},
        {u'Ё', "E"},  {u'Ж', "Zh"}, {u'З', "Z"},  {u'И', "I"}, {u'Й', "J"}, {u'К', "K"},
        {u'Л', "L"},  {u'М', "M"},  {u'Н', "N"},  {u'О', "O"}, {u'П', "P"}, {u'Р', "R"},
        {u'С', "S"},  {u'Т', "T"},  {u'У', "U"},  {u'Ф', "F"}, {u'Х', "H"}, {u'Ц', "C"},
        {u'Ч', "Ch"}, {u'Ш', "Sh"}, {u'Щ', "Sh"}, {u'Ъ', ""},  {u'Ы', "Y"}, {u'Ь', ""},
        {u'Э', "E"},  {u'Ю', "Yu"}, {u'Я', "Ya"}};
    QString out;
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        bool found = false;
        for (const Pair &pair : table) {
            if (upper.unicode() == pair.cyrillic) {
                const QString latin = QString::fromLatin1(pair.latin);
                // A lower-case source letter lower-cases the whole Latin group, so "Щука" gives
                // "Shuka", while upper case keeps the group as written, "Sh", not "SH".
                out += c == upper ? latin : latin.toLower();
                found = true;
                break;
            }
        }
        // Characters neither in the table nor name characters are dropped, as are all other
        // scripts.
        if (!found && IsNameChar(c))
            out += c;
    }
    return out;
}

QString RandomCode(int length)
{
    QString out;
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i) {
        // 54 values: 0-9 give digits, 10-31 give 'A' to 'V', 32-53 give 'a' to 'v'.
        const int n = int(rng->bounded(54));
        if (n < 10)
            out += QChar(u'0' + n);
        else if (n < 32)
            out += QChar(u'A' + n - 10);
        else
            out += QChar(u'a' + n - 32);
    }
    return out;
}

QString RandomBase32(int length)
{
    QString out;
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i) {
        const int n = int(rng->bounded(32));
        // 32 values: the ten digits, then 'a' to 'v'.
        out += n < 10 ? QChar(u'0' + n) : QChar(u'a' + n - 10);
    }
    return out;
}

QString ExtractReBlock(const QString &text)
{
    const qsizetype begin = text.indexOf(QStringLiteral("<re>"));
    const qsizetype end = text.indexOf(QStringLiteral("</re>"));
    // Both tags must be present and the closing one after the opening one.
    if (begin < 0 || end < 0 || end < begin)
        return QString();
    // The length reaches past the closing tag, whose 5 characters are kept in the result.
    return text.mid(begin, end + 5 - begin);
}

QString XmlLines(const QString &text)
{
    QString out;
    // CRLF is turned into LF before splitting, so a lone CR stays inside the line.
    const QStringList lines = QString(text)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Trimmed lines that start with '<' are kept and joined without separators; all others are
        // dropped.
        if (trimmed.startsWith(QLatin1Char('<')))
            out += trimmed;
    }
    return out;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsDateText(const QString &text)
{
    if (text.size() != 10)
        return false;
    // Only the shape dd.mm.yyyy is checked; the digits are not range-checked.
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
        if (!IsDigit(text[i]))
            return false;
    }
    return text[2] == u'.' && text[5] == u'.';
}

QString FindDateText(const QString &text)
{
    // The earliest 10-character window shaped like dd.mm.yyyy wins.
    for (qsizetype i = 0; i + 10 <= text.size(); ++i) {
        const QString candidate = text.mid(i, 10);
        if (IsDateText(candidate))
            return candidate;
    }
    return QString();
}

QString XmlEscape(const QString &text)
{
    QString out = text;
    // Guillemets become straight quotes first so they are escaped as &quot; below.
    out.replace(u'«', u'"');
    out.replace(u'»', u'"');
    // The ampersand goes first so the entities added after it are not escaped again.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

QString ErrorBoxText(const QString &sentence, const QString &details)
{
    // Details made only of blanks count as none.
    if (details.trimmed().isEmpty())
        return sentence;
    return sentence + QStringLiteral("\n\nПодробности: ") + details;
}
