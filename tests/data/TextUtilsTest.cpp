// SQL literals and the text helpers.
#include "data/TextUtils.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// Switches the process to a Russian locale (comma decimals, full-stop dates)
// for the life of the object.
class RussianLocale
{
public:
    // Sets both the Qt default locale and the C library locale to Russian. Both are saved first,
    // so the destructor can restore them even when the machine has no ru_RU and only the Qt switch
    // takes effect.
    RussianLocale()
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Passing nullptr only queries the current name. The returned string may be overwritten by
        // the next setlocale call, so it is copied into m_cLocale before switching. A null result
        // falls back to "C".
        const char *old = std::setlocale(LC_ALL, nullptr);
        m_cLocale = old ? old : "C";
        // Not every machine has ru_RU; the Qt default alone still tests ours.
        std::setlocale(LC_ALL, "ru_RU.UTF-8");
    }
    // Restores both locales so that later tests in the same process run under the locale they
    // started with.
    ~RussianLocale()
    {
        QLocale::setDefault(m_saved);
        std::setlocale(LC_ALL, m_cLocale.c_str());
    }

private:
    QLocale m_saved;
    std::string m_cLocale;
};

// Runs one fixed set of conversions twice, first under the starting locale and then under Russian,
// and expects the same strings both times.
TEST(SqlLiterals, DoNotDependOnTheLocale)
{
    // A lambda, so that exactly the same calls are evaluated again after the locale changes.
    auto literals = [] {
        return QStringList{DateToSQL(QDate(2024, 3, 5)),
                           DayEndToSQL(QDate(2024, 3, 5)),
                           DateTimeToSQL(QDateTime(QDate(2024, 12, 31), QTime(7, 8, 9))),
                           MoneyText(1234.5),
                           MoneyText(0),
                           MoneyToSQL(-1234567.891),
                           MoneyText(1.005),
                           MoneyText(-0.004),
                           FloatText(0.1),
                           QString::number(SafeStrToFloat(QStringLiteral(" 12.75 ")))};
    };
    // Worked values: 1234.5 gets two decimals, 1.005 rounds up to "1.01", and -0.004 rounds to
    // "0.00" with no minus sign. Dates are month/day/year between # signs, and DayEndToSQL adds
    // 23:59:59.
    const QStringList expected = {QStringLiteral("#03/05/2024#"),
                                  QStringLiteral("#03/05/2024 23:59:59#"),
                                  QStringLiteral("#12/31/2024 07:08:09#"),
                                  QStringLiteral("1234.50"),
                                  QStringLiteral("0.00"),
                                  QStringLiteral("-1234567.89"),
                                  QStringLiteral("1.01"),
                                  QStringLiteral("0.00"),
                                  QStringLiteral("0.1"),
                                  QStringLiteral("12.75")};
    EXPECT_EQ(literals(), expected);
    // The Russian locale stays active from here to the end of the test; its destructor undoes it
    // at scope exit.
    RussianLocale russian;
    // Proves the switch really happened, so the second comparison is not a repeat under the same
    // locale.
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(literals(), expected);
}

// An invalid, default-constructed date or date-time gives the bare word NULL rather than a quoted
// literal. A single quote inside text is doubled.
TEST(SqlLiterals, ZeroDatesAreNullAndTextIsQuoted)
{
    EXPECT_EQ(DateToSQL(QDate()), QStringLiteral("NULL"));
    EXPECT_EQ(DayEndToSQL(QDate()), QStringLiteral("NULL"));
    EXPECT_EQ(DateTimeToSQL(QDateTime()), QStringLiteral("NULL"));
    EXPECT_EQ(QuotedStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(BoolToSQL(true), QStringLiteral("True"));
}

// SafeStrToInt returns its second argument on junk or empty input. SafeStrToFloat returns 0.0 for
// a comma decimal and for "inf".
TEST(Conversions, NeverThrowAndFallBack)
{
    EXPECT_EQ(SafeStrToInt(QStringLiteral(" 42 "), 7), 42);
    EXPECT_EQ(SafeStrToInt(QStringLiteral("4x2"), 7), 7);
    EXPECT_EQ(SafeStrToInt(QString(), -1), -1);
    EXPECT_EQ(SafeStrToFloat(QStringLiteral("12,5")), 0.0);
    EXPECT_EQ(SafeStrToFloat(QStringLiteral("inf")), 0.0);

    // Two accepted date shapes, yyyyMMdd and dd.MM.yyyy. Dashes and month 13 give an invalid date
    // instead of an exception.
    EXPECT_EQ(ParseDate(QStringLiteral("20240305")), QDate(2024, 3, 5));
    EXPECT_EQ(ParseDate(QStringLiteral("05.03.2024")), QDate(2024, 3, 5));
    EXPECT_FALSE(ParseDate(QStringLiteral("2024-03-05")).isValid());
    EXPECT_FALSE(ParseDate(QStringLiteral("20241305")).isValid());
    EXPECT_FALSE(ParseDate(QString()).isValid());
    EXPECT_EQ(ParseDateDMY(QStringLiteral("05032024")), QDate(2024, 3, 5));
    EXPECT_EQ(ParseDateDMY(QStringLiteral("05.03.2024")), QDate(2024, 3, 5));
    // A stamp needs both the date and the time part; the date alone is invalid.
    EXPECT_EQ(ParseStamp(QStringLiteral("20240305 13:45:07")),
              QDateTime(QDate(2024, 3, 5), QTime(13, 45, 7)));
    EXPECT_FALSE(ParseStamp(QStringLiteral("20240305")).isValid());
}

TEST(TextHelpers, ReplaceAllRepeatsUntilNothingIsLeft)
{
    struct Case
    {
        const char16_t *text, *oldText, *newText, *expected;
    };
    // Trace of the first case: "abb" becomes "ab", which again contains "ab" and becomes "a". In
    // the second case the lower-case x is replaced first, giving "aXb-", and then the upper-case
    // X.
    const Case cases[] = {
        {u"abb", u"ab", u"a", u"a"},      // a replacement forms a new occurrence
        {u"aXbx", u"x", u"-", u"a-b-"},   // the upper-case form once no "x" is left
        {u"same", u"m", u"m", u"same"},   // old equals new
        {u"aaa", u"a", u"aa", u"aaaaaa"}, // new holds old: replaced once, no endless loop
        {u"", u"x", u"y", u""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Replaced(QString::fromUtf16(c.text), QString::fromUtf16(c.oldText),
                           QString::fromUtf16(c.newText)),
                  QString::fromUtf16(c.expected));
    }
}

TEST(TextHelpers, XmlAndDateTexts)
{
    // Guillemets are escaped to &quot; just like a straight double quote would be.
    EXPECT_EQ(XmlEscape(QStringLiteral("«Ромашка» & <Co> 'x'")),
              QStringLiteral("&quot;Ромашка&quot; &amp; &lt;Co&gt; &apos;x&apos;"));
    EXPECT_EQ(FindDateText(QStringLiteral("Выписка по счету за 05.03.2024 г.")),
              QStringLiteral("05.03.2024"));
    // The day needs two digits: "5.03.2024" is not found.
    EXPECT_EQ(FindDateText(QStringLiteral("5.03.2024")), QString());
    EXPECT_TRUE(IsDateText(QStringLiteral("31.12.1999")));
    EXPECT_FALSE(IsDateText(QStringLiteral("31-12-1999")));
    // The block ends at the first closing tag after the opening one, so "tail</re>" is dropped. An
    // unclosed block gives an empty string.
    EXPECT_EQ(ExtractReBlock(QStringLiteral("junk<re><a/></re>tail</re>")),
              QStringLiteral("<re><a/></re>"));
    EXPECT_EQ(ExtractReBlock(QStringLiteral("<re>open")), QString());
    // In this input only trimmed lines starting with '<' are kept, joined with no separator:
    // "head" and "text" vanish along with \r, tabs and spaces.
    EXPECT_EQ(XmlLines(QStringLiteral("head\r\n  <a>\r\ntext\n\t<b/>  \n")),
              QStringLiteral("<a><b/>"));
}

TEST(TextHelpers, NamesWordsAndMonths)
{
    // The comma disappears, Щ becomes "Sh", the hard sign is dropped and Ё becomes "E".
    EXPECT_EQ(Transliterate(QStringLiteral("Иванов, ООО")), QStringLiteral("Ivanov OOO"));
    EXPECT_EQ(Transliterate(QStringLiteral("Щукин Объём Ёж")), QStringLiteral("Shukin Obem Ezh"));
    EXPECT_EQ(FilterNameChars(QString()), QString());
    // Here ё, №, the parentheses and ! are removed, while other Cyrillic letters, digits, spaces,
    // '-' and '_' stay.
    EXPECT_EQ(FilterNameChars(QStringLiteral("Счёт №5 (a-b_c)!")), QStringLiteral("Счт 5 a-b_c"));

    QString text = QStringLiteral("  PAY   100 RUB ");
    // Each call removes the word and the spaces after it from the string passed by reference.
    // After the last word the string is empty.
    EXPECT_EQ(TakeFirstWord(text), QStringLiteral("PAY"));
    EXPECT_EQ(text, QStringLiteral("100 RUB"));
    EXPECT_EQ(TakeFirstWord(text), QStringLiteral("100"));
    EXPECT_EQ(TakeFirstWord(text), QStringLiteral("RUB"));
    EXPECT_EQ(text, QString());

    // Genitive lower case, genitive capitalised, and nominative capitalised.
    EXPECT_EQ(MonthGenitive(QDate(2024, 5, 1)), QStringLiteral("мая"));
    EXPECT_EQ(MonthGenitiveCap(QDate(2024, 3, 1)), QStringLiteral("Марта"));
    EXPECT_EQ(MonthNominativeCap(QDate(2024, 12, 1)), QStringLiteral("Декабрь"));
}

TEST(TextHelpers, RandomCodesUseTheirAlphabets)
{
    // 400 characters give every symbol many chances to appear, so a character outside the alphabet
    // would very likely show up.
    const QString code = RandomCode(400);
    const QString base32 = RandomBase32(400);
    ASSERT_EQ(code.size(), 400);
    ASSERT_EQ(base32.size(), 400);
    for (const QChar c : code)
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'V') ||
                    (c >= u'a' && c <= u'v'));
    for (const QChar c : base32)
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'v'));
    // Two independent 30-symbol draws over 32 symbols collide with probability 32^-30, so equality
    // means the output is not random.
    EXPECT_NE(RandomBase32(30), RandomBase32(30));
}

} // namespace
