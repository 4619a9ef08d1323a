/*
 * Turns money amounts into the text printed forms use: Russian words for roubles and kopecks, the
 * same words swapped for dollars or euros, and digit strings with chosen separators. AmountInWords
 * takes its digits from MoneyText and splits the whole part into groups of three digits. It passes
 * each group to appendGroupWords, which picks the group word's form from the group's last one or
 * two digits. AmountInWordsCurrency rewrites the rouble and kopeck words of that result, and both
 * digit forms come from formattedMoney.
 */
#include "data/AmountWords.h"

#include "data/TextUtils.h"

namespace {

// Indexed by 0 to 19; index 0 is empty, so a zero units digit adds no word.
const char16_t *const kUnitsMasculine[20] = {u"",
                                             u" один",
                                             u" два",
                                             u" три",
                                             u" четыре",
                                             u" пять",
                                             u" шесть",
                                             u" семь",
                                             u" восемь",
                                             u" девять",
                                             u" десять",
                                             u" одиннадцать",
                                             u" двенадцать",
                                             u" тринадцать",
                                             u" четырнадцать",
                                             u" пятнадцать",
                                             u" шестнадцать",
                                             u" семнадцать",
                                             u" восемнадцать",
                                             u" девятнадцать"};
// Indexes 0 and 1 are empty because 10 to 19 are written whole from the units table.
const char16_t *const kTens[10] = {u"",
                                   u"",
                                   u" двадцать",
                                   u" тридцать",
                                   u" сорок",
                                   u" пятьдесят",
                                   u" шестьдесят",
                                   u" семьдесят",
                                   u" восемьдесят",
                                   u" девяносто"};
const char16_t *const kHundreds[10] = {u"",           u" сто",      u" двести",   u" триста",
                                       u" четыреста", u" пятьсот",  u" шестьсот", u" семьсот",
                                       u" восемьсот", u" девятьсот"};
// Group names in the forms after 1, after 2-4, and otherwise.
const char16_t *const kGroupNames[4][3] = {{u" рубль", u" рубля", u" рублей"},
                                           {u" тысяча", u" тысячи", u" тысяч"},
                                           {u" миллион", u" миллиона", u" миллионов"},
                                           {u" миллиард", u" миллиарда", u" миллиардов"}};

// Writes a group of three digits with its name, each word after a blank.
void appendGroupWords(QString &text, int value, int group)
{
    // For 345, this writes the word for 300 and leaves 45.
    if (value > 99) {
        text += QStringView(kHundreds[value / 100]);
        value %= 100;
    }
    // Only values from 20 split off their tens; 11 to 19 stay whole for the units table. For 45,
    // this writes the word for 40 and leaves 5.
    if (value > 19) {
        text += QStringView(kTens[value / 10]);
        value %= 10;
    }
    // The form comes from what is left after stripping, so 21 ends as 1 (form 0), 23 as 3 (form
    // 1), and 12 stays 12 (form 2).
    const int form = value == 1 ? 0 : (value >= 2 && value <= 4) ? 1 : 2;
    // Group 2 holds the thousands, whose word is feminine, so 1 and 2 take the feminine words.
    if (group == 2 && value == 1)
        text += u" одна";
    else if (group == 2 && value == 2)
        text += u" две";
    else
        text += QStringView(kUnitsMasculine[value]);
    // group runs 1 to 4 and picks the row: 1 for roubles, 4 for milliards.
    text += QStringView(kGroupNames[group - 1][form]);
}

// The amount's digits as the forms write them, with the given separators.
QString formattedMoney(double amount, QChar decimalSeparator, QChar thousandSeparator)
{
    const QString plain = MoneyText(amount); // "-1234567.50"
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = plain.mid(negative ? 1 : 0);
    // point splits the whole part from the decimals that follow it.
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = digits.left(point);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes before a digit when the digits left are a multiple of three: "1234567"
        // becomes "1 234 567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += thousandSeparator;
        grouped += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + decimalSeparator +
           digits.mid(point + 1);
}

} // namespace

QString AmountInWords(double amount)
{
    const QString plain = MoneyText(amount);
    // A negative amount is its magnitude in words after "Минус".
    if (plain.startsWith(QLatin1Char('-'))) {
        // The magnitude's first letter is lowered so that it follows "Минус " in mid-sentence.
        QString magnitude = AmountInWords(-amount);
        magnitude[0] = magnitude[0].toLower();
        return QStringLiteral("Минус ") + magnitude;
    }
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    const QStringView integerPart = QStringView(plain).left(point).trimmed();
    // The two digits after the point are the kopecks.
    const QStringView kopecks = QStringView(plain).mid(point + 1, 2);

    // Groups of three digits from the highest down to the units, up to the
    // milliards; a group of zeros is left out but for the units.
    QString text;
    text.reserve(160);
    // Rounds the digit count up to whole groups: 7 digits give (7+2)/3 = 3 groups.
    const qsizetype groups = (integerPart.size() + 2) / 3;
    if (groups == 1 && integerPart.toInt() == 0)
        text += u"ноль";
    // Runs from the highest group down, taking at most four groups.
    for (int group = int(qMin<qsizetype>(groups, 4)); group >= 1; --group) {
        // For "1234567", group 3 slices [0,1) "1", group 2 slices [1,4) "234", and group 1 slices
        // [4,7) "567".
        const qsizetype end = integerPart.size() - (group - 1) * 3;
        const qsizetype start = qMax<qsizetype>(0, end - 3);
        const int value = integerPart.sliced(start, end - start).toInt();
        // A zero group is skipped but the units group is always written, so the rouble word
        // appears: 1000000 gives "Один миллион рублей".
        if (value != 0 || group == 1)
            appendGroupWords(text, value, group);
    }
    // Whole roubles are written without kopecks, the blank before them kept.
    text += QLatin1Char(' ');
    // 11 to 19 take "копеек" by their first digit; otherwise the last digit decides: "21" gives
    // копейка, "03" gives копейки, "05" gives копеек.
    if (kopecks != u"00") {
        text += kopecks;
        if (kopecks[0] == u'1')
            text += u" копеек";
        else if (kopecks[1] == u'1')
            text += u" копейка";
        else if (kopecks[1] >= u'2' && kopecks[1] <= u'4')
            text += u" копейки";
        else
            text += u" копеек";
    }
    // appendGroupWords starts every word with a blank, so the leading blank is dropped.
    if (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    text[0] = text[0].toUpper();
    return text;
}

QString AmountInWordsCurrency(const QString &currencyCode, double amount)
{
    struct Replacement
    {
        const char16_t *rouble;
        const char16_t *dollar;
        const char16_t *euro;
    };
    // Each rouble or kopeck word maps to its dollar and euro word; the euro word is the same for
    // all three rouble forms.
    static const Replacement table[] = {
        {u"рубль", u"доллар США", u"евро"},    {u"рубля", u"доллара США", u"евро"},
        {u"рублей", u"долларов США", u"евро"}, {u"копеек", u"центов", u"центов"},
        {u"копейка", u"цент", u"цент"},        {u"копейки", u"цента", u"цента"}};
    QString text = AmountInWords(amount);
    const QString code = currencyCode.toUpper();
    for (const Replacement &row : table) {
        const QString target = code == u"USD"   ? QString::fromUtf16(row.dollar)
                               : code == u"EUR" ? QString::fromUtf16(row.euro)
                                                : QStringLiteral("?");
        // Replaces every occurrence of the word in the text.
        text.replace(QString::fromUtf16(row.rouble), target);
    }
    return text;
}

QString PaymentAmountText(double amount)
{
    // The fraction follows a '-': 1234.5 gives "1 234-50", then "1234-50" once the blanks are
    // removed.
    QString text = formattedMoney(amount, QLatin1Char('-'), QLatin1Char(' '));
    text.remove(QLatin1Char(' '));
    // A whole amount ends in "-00", which becomes "=": "1234-00" gives "1234=".
    text.replace(QStringLiteral("-00"), QStringLiteral("="));
    return text;
}

QString GroupedAmountText(double amount)
{
    return formattedMoney(amount, QLatin1Char('.'), QLatin1Char(' '));
}
