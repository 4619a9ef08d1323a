// Amounts as the printed forms write them.
#include "data/AmountWords.h"
#include "data/TextUtils.h"
#include "exchange/ValueFormats.h"
#include "print/FieldFunctions.h"

#include <gtest/gtest.h>

namespace {

TEST(AmountWords, RoublesAndKopecks)
{
    // When the kopecks round to zero, the text ends with the rouble word and a trailing space, as
    // in "Один рубль ".
    struct Case
    {
        double amount;
        const char16_t *words;
    };
    const Case cases[] = {
        {0.50, u"Ноль рублей 50 копеек"},
        {1.00, u"Один рубль "},
        {21.05, u"Двадцать один рубль 05 копеек"},
        {1001.00, u"Одна тысяча один рубль "},
        {1000000.00, u"Один миллион рублей "},
        {2345678.91,
         u"Два миллиона триста сорок пять тысяч шестьсот семьдесят восемь рублей 91 копейка"},
        {111.22, u"Сто одиннадцать рублей 22 копейки"},
        {4000.04, u"Четыре тысячи рублей 04 копейки"},
        {12.11, u"Двенадцать рублей 11 копеек"},
        {2002.13, u"Две тысячи два рубля 13 копеек"},
        {5000000.00, u"Пять миллионов рублей "},
        {1001001001.00, u"Один миллиард один миллион одна тысяча один рубль "},
        {15.999, u"Шестнадцать рублей "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AmountInWords(c.amount), QString::fromUtf16(c.words)) << c.amount;
}

TEST(AmountWords, CurrencyWords)
{
    // The letter code is matched without regard to case, since "usd" gives dollars.
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("usd"), 21.05),
              QStringLiteral("Двадцать один доллар США 05 центов"));
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("EUR"), 21.05),
              QStringLiteral("Двадцать один евро 05 центов"));
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("USD"), 3.02),
              QStringLiteral("Три доллара США 02 цента"));
    // RUR has no words of its own, so a question mark stands for both the unit and the cent word.
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("RUR"), 21.05),
              QStringLiteral("Двадцать один ? 05 ?"));
}

TEST(AmountWords, NumericForms)
{
    // A whole amount ends in "=" after the roubles. Otherwise a dash separates the roubles from
    // two kopeck digits, as in 0.05 giving "0-05".
    EXPECT_EQ(PaymentAmountText(1234.56), QStringLiteral("1234-56"));
    EXPECT_EQ(PaymentAmountText(1234.00), QStringLiteral("1234="));
    EXPECT_EQ(PaymentAmountText(0.05), QStringLiteral("0-05"));
    EXPECT_EQ(PaymentAmountText(1000000), QStringLiteral("1000000="));
    // Thousands are separated by spaces and there are always two decimals. The minus goes before
    // the first digit.
    EXPECT_EQ(GroupedAmountText(1234567.5), QStringLiteral("1 234 567.50"));
    EXPECT_EQ(GroupedAmountText(999), QStringLiteral("999.00"));
    EXPECT_EQ(GroupedAmountText(-1000.1), QStringLiteral("-1 000.10"));
}

} // namespace

namespace {

TEST(AmountWords, NegativeAmountsAreReadWithMinus)
{
    // The magnitude is written in words with its first letter lowered, and "Минус" is put in
    // front.
    EXPECT_EQ(AmountInWords(-5), QStringLiteral("Минус пять рублей "));
    EXPECT_EQ(AmountInWords(-70.5), QStringLiteral("Минус семьдесят рублей 50 копеек"));
    EXPECT_EQ(AmountInWords(-1001.01),
              QStringLiteral("Минус одна тысяча один рубль 01 копейка"));
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("USD"), -2),
              QStringLiteral("Минус два доллара США "));
    // Less than half a kopeck below zero is no amount at all.
    EXPECT_EQ(AmountInWords(-0.001), QStringLiteral("Ноль рублей "));
    // The numeric form keeps the minus directly in front of the digits.
    EXPECT_EQ(PaymentAmountText(-5), QStringLiteral("-5="));
}

TEST(AmountWords, DigitsAndWordsShareOneRounding)
{
    // All five paths must round the same way, with halves going away from zero: -10.045 gives
    // -10.05, and its words end in the same "05 копеек" as the positive amount.
    const struct
    {
        double amount;
        const char16_t *digits;
        const char16_t *kopecks;
    } cases[] = {
        {10.045, u"10.05", u"05 копеек"},
        {2.675, u"2.68", u"68 копеек"},
        {1.005, u"1.01", u"01 копейка"},
        {0.125, u"0.13", u"13 копеек"},
        {-10.045, u"-10.05", u"05 копеек"},
        // Money is first brought to four decimals, as Jet keeps it.
        {10.044999, u"10.05", u"05 копеек"},
        {10.0449, u"10.04", u"04 копейки"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const QString digits = QString::fromUtf16(c.digits);
        EXPECT_EQ(MoneyText(c.amount), digits);
        EXPECT_EQ(FormatNumberPicture(QStringLiteral("0.00"), c.amount), digits);
        EXPECT_EQ(FormatValue(QStringLiteral("%.2f"), DataValue::money(c.amount)), digits);
        EXPECT_TRUE(AmountInWords(c.amount).endsWith(QString::fromUtf16(c.kopecks)))
            << AmountInWords(c.amount).toStdString();
        EXPECT_EQ(QString::number(RoundHalfAway(c.amount, 2), 'f', 2), digits);
    }
}

} // namespace

namespace {

// The amount in words as it was first written, word by word over the
// amount's text: what the quicker writing must keep giving, letter for letter.
QString referenceGroupWords(int value, int group)
{
    // Index 0 is empty, so a group whose last digits are zero adds no unit word. Each entry
    // carries its own leading space.
    static const char16_t *const units[20] = {
        u"",           u" один",         u" два",         u" три",          u" четыре",
        u" пять",      u" шесть",        u" семь",        u" восемь",       u" девять",
        u" десять",    u" одиннадцать",  u" двенадцать",  u" тринадцать",   u" четырнадцать",
        u" пятнадцать", u" шестнадцать", u" семнадцать",  u" восемнадцать", u" девятнадцать"};
    static const char16_t *const tens[10] = {u"",         u"",           u" двадцать",
                                             u" тридцать", u" сорок",     u" пятьдесят",
                                             u" шестьдесят", u" семьдесят", u" восемьдесят",
                                             u" девяносто"};
    static const char16_t *const hundreds[10] = {
        u"",          u" сто",      u" двести",   u" триста",   u" четыреста",
        u" пятьсот",  u" шестьсот", u" семьсот",  u" восемьсот", u" девятьсот"};
    static const char16_t *const names[4][3] = {{u" рубль", u" рубля", u" рублей"},
                                                {u" тысяча", u" тысячи", u" тысяч"},
                                                {u" миллион", u" миллиона", u" миллионов"},
                                                {u" миллиард", u" миллиарда", u" миллиардов"}};
    QString text;
    // The hundreds digit is taken first, then the tens only for 20 and above. That leaves 10
    // through 19 for the units table.
    if (value > 99) {
        text += QString::fromUtf16(hundreds[value / 100]);
        value %= 100;
    }
    if (value > 19) {
        text += QString::fromUtf16(tens[value / 10]);
        value %= 10;
    }
    // The ending depends on what is left after hundreds and tens. For 21 that is 1, so form 0
    // gives " двадцать один рубль". For 12 the rest stays 12, so form 2 gives "рублей".
    const int form = value == 1 ? 0 : (value >= 2 && value <= 4) ? 1 : 2;
    // Only group 2, the thousands, uses the feminine forms for one and two.
    if (group == 2 && value == 1)
        text += u" одна";
    else if (group == 2 && value == 2)
        text += u" две";
    else
        text += QString::fromUtf16(units[value]);
    text += QString::fromUtf16(names[group - 1][form]);
    return text;
}

QString referenceAmountInWords(double amount)
{
    // The amount is taken from MoneyText, so the reference rounds exactly as the code under test
    // does.
    const QString plain = MoneyText(amount);
    // The sign is read from the text rather than the number, so an amount such as -0.004 that
    // rounds to zero gets no minus.
    if (plain.startsWith(QLatin1Char('-'))) {
        QString magnitude = referenceAmountInWords(-amount);
        magnitude[0] = magnitude[0].toLower();
        return QStringLiteral("Минус ") + magnitude;
    }
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    const QString integerPart = plain.left(point).trimmed();
    const QString kopecks = plain.mid(point + 1, 2);
    QString kopeckWord;
    // A tens digit of 1 (11 to 19) always gives копеек. Otherwise the last digit decides: 21 gives
    // копейка, and 22 to 24 give копейки.
    if (kopecks[0] == u'1')
        kopeckWord = QStringLiteral(" копеек");
    else if (kopecks[1] == u'1')
        kopeckWord = QStringLiteral(" копейка");
    else if (kopecks[1] >= u'2' && kopecks[1] <= u'4')
        kopeckWord = QStringLiteral(" копейки");
    else
        kopeckWord = QStringLiteral(" копеек");
    QString result = QLatin1Char(' ') + kopecks + kopeckWord;
    // This rounds up to whole groups of three. For example, "1234567" has 7 digits and gives 3
    // groups: 567, 234 and 1.
    const qsizetype groups = (integerPart.size() + 2) / 3;
    // Groups above the fourth, the milliards, are never read. For 1000000000000 the leading 1 is
    // silently left out.
    for (int group = 1; group <= groups && group <= 4; ++group) {
        const qsizetype end = integerPart.size() - (group - 1) * 3;
        const qsizetype start = qMax<qsizetype>(0, end - 3);
        const int value = integerPart.mid(start, end - start).toInt();
        // Zero groups other than the first are skipped. For 1000000 that gives " один миллион" + "
        // рублей", with no thousands word.
        if (value != 0 || group == 1)
            result.prepend(referenceGroupWords(value, group));
    }
    // Only an amount below one rouble gets "ноль", placed in front of " рублей".
    if (groups == 1 && integerPart.toInt() == 0)
        result.prepend(QStringLiteral("ноль"));
    result = result.trimmed();
    if (!result.isEmpty())
        result[0] = result[0].toUpper();
    // Zero kopecks leave the text with a trailing space. "Один рубль 00 копеек" becomes "Один
    // рубль ".
    result.remove(QStringLiteral("00 копеек"));
    return result;
}

// Every form of every group: units, teens, tens, hundreds; 1, 2-4 and 5+
// endings of roubles, thousands (feminine one and two), millions and
// milliards; groups of zeros; kopecks of each ending; negatives; amounts
// past the milliards; amounts that round to the next kopeck or rouble.
TEST(AmountWords, WordsAsTheyWereFirstWritten)
{
    QList<double> amounts{0,       0.01,       0.1,          0.5,           0.99,
                          0.995,   0.004,      -0.004,       1,             2,
                          5,       11,         12.12,        14.14,         19.99,
                          20,      21.21,      99.999,       100,           101.01,
                          111.11,  999.99,     1000,         1001,          2000.02,
                          2002,    5000,       11000,        21000.31,      22222.22,
                          100000,  999999.99,  1000000,      1000001,       2000000,
                          5000000, 21000000,   1000000000,   2000000000.5,  5000000000,
                          123456789012.34, 999999999999.99, 1000000000000, 1234567890123.45,
                          -1,      -2.02,      -1001.01,     -5000000000};
    // Steps of 7.13, plus a varying hundredths part, cover kopeck endings and amounts up to about
    // 142,600.
    for (int n = 0; n < 20000; ++n)
        amounts.append(n * 7.13 + n % 100 * 0.01);
    // Each step triples n and adds 7, so the amounts grow quickly toward 10^12 and every group
    // length appears. The fractional part is the last two digits of n.
    for (qint64 n = 1; n < 1000000000000; n = n * 3 + 7)
        amounts.append(double(n) + double(n % 100) / 100);
    for (const double amount : std::as_const(amounts))
        ASSERT_EQ(AmountInWords(amount), referenceAmountInWords(amount)) << amount;
}

} // namespace
