// Amounts as the printed forms write them.
#include "data/AmountWords.h"
#include "data/TextUtils.h"
#include "exchange/ValueFormats.h"
#include "print/FieldFunctions.h"

#include <gtest/gtest.h>

namespace {

TEST(AmountWords, RoublesAndKopecks)
{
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
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("usd"), 21.05),
              QStringLiteral("Двадцать один доллар США 05 центов"));
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("EUR"), 21.05),
              QStringLiteral("Двадцать один евро 05 центов"));
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("USD"), 3.02),
              QStringLiteral("Три доллара США 02 цента"));
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("RUR"), 21.05),
              QStringLiteral("Двадцать один ? 05 ?"));
}

TEST(AmountWords, NumericForms)
{
    EXPECT_EQ(PaymentAmountText(1234.56), QStringLiteral("1234-56"));
    EXPECT_EQ(PaymentAmountText(1234.00), QStringLiteral("1234="));
    EXPECT_EQ(PaymentAmountText(0.05), QStringLiteral("0-05"));
    EXPECT_EQ(PaymentAmountText(1000000), QStringLiteral("1000000="));
    EXPECT_EQ(GroupedAmountText(1234567.5), QStringLiteral("1 234 567.50"));
    EXPECT_EQ(GroupedAmountText(999), QStringLiteral("999.00"));
    EXPECT_EQ(GroupedAmountText(-1000.1), QStringLiteral("-1 000.10"));
}

} // namespace

namespace {

TEST(AmountWords, NegativeAmountsAreReadWithMinus)
{
    EXPECT_EQ(AmountInWords(-5), QStringLiteral("Минус пять рублей "));
    EXPECT_EQ(AmountInWords(-70.5), QStringLiteral("Минус семьдесят рублей 50 копеек"));
    EXPECT_EQ(AmountInWords(-1001.01),
              QStringLiteral("Минус одна тысяча один рубль 01 копейка"));
    EXPECT_EQ(AmountInWordsCurrency(QStringLiteral("USD"), -2),
              QStringLiteral("Минус два доллара США "));
    // Less than half a kopeck below zero is no amount at all.
    EXPECT_EQ(AmountInWords(-0.001), QStringLiteral("Ноль рублей "));
    EXPECT_EQ(PaymentAmountText(-5), QStringLiteral("-5="));
}

TEST(AmountWords, DigitsAndWordsShareOneRounding)
{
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
