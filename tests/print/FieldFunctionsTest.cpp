// The field function: values from the data pool stack formatted by field formats.
#include "data/AmountWords.h"
#include "data/TextUtils.h"
#include "print/FieldFunctions.h"
#include "print/FishSource.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Fixture with two pools on one stack: Settings is pushed first and the Documents row last. Amount
// exists in both, and the cases expect the row's 1234.5, so the pool pushed last answers first.
class printFieldFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the process-wide default locale for TearDown to restore. The en_US default fixes
        // the group separator and currency sign that the %n and %m cases expect, whatever the
        // machine's locale is.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto settings = std::make_unique<TDataPool>(QStringLiteral("Settings"));
        settings->SetValue(QStringLiteral("Amount"), DataValue::money(999)); // shadowed
        settings->SetValue(QStringLiteral("Bank"), DataValue(QStringLiteral("Банк")));
        m_pools.Push(std::move(settings));
        auto row = std::make_unique<TDataPool>(QStringLiteral("Documents"));
        row->SetValue(QStringLiteral("Amount"), DataValue::money(1234.5));
        row->SetValue(QStringLiteral("Whole"), DataValue::money(100));
        row->SetValue(QStringLiteral("Debt"), DataValue::money(-10));
        row->SetValue(QStringLiteral("Small"), DataValue::money(21.05));
        row->SetValue(QStringLiteral("Rate"), DataValue::real(2.5));
        row->SetValue(QStringLiteral("N"), DataValue::integer(5));
        row->SetValue(QStringLiteral("Neg"), DataValue::integer(-5));
        row->SetValue(QStringLiteral("Word"), DataValue(QStringLiteral("ABCDE")));
        // A null QString, so the "%d" case shows that empty text gives empty output instead of a
        // FieldFormatError.
        row->SetValue(QStringLiteral("Blank"), DataValue(QString()));
        row->SetValue(QStringLiteral("Padded"), DataValue(QStringLiteral("  abc\r\n")));
        row->SetValue(QStringLiteral("TextSum"), DataValue(QStringLiteral("1234.5")));
        row->SetValue(QStringLiteral("Junk"), DataValue(QStringLiteral("abc")));
        row->SetValue(QStringLiteral("Day"), DataValue::date(QDate(2024, 3, 5)));
        row->SetValue(QStringLiteral("Stamp"),
                      DataValue::date(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))));
        // An invalid QDate; the "dd.mm.yyyy" case expects it to print as empty text.
        row->SetValue(QStringLiteral("NoDay"), DataValue::date(QDate()));
        row->SetValue(QStringLiteral("Cur"), DataValue(QStringLiteral("usd")));
        row->SetValue(QStringLiteral("Flag"), DataValue::boolean(true));
        row->SetValue(QStringLiteral("A"), DataValue::integer(1));
        row->SetValue(QStringLiteral("B"), DataValue::real(2.6));
        row->SetValue(QStringLiteral("C"), DataValue(QStringLiteral("4")));
        m_pools.Push(std::move(row));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

    // Fills the text with "stale" before each call, so the cases that expect an empty QString show
    // that FieldValueFromPools replaces the text rather than leaving what was there.
    TFishReturn value(const QString &field, const QString &format)
    {
        TFishReturn v;
        v.text = QStringLiteral("stale");
        FieldValueFromPools(m_pools, field, format, v);
        return v;
    }

    // The stack owns the pools moved into it in SetUp.
    TDataPoolStack m_pools;
    QLocale m_locale;
};

TEST_F(printFieldFunctions, FormatsValuesByType)
{
    struct Case
    {
        const char *field;
        const char *format;
        QString expected;
        // Expected TFishReturn::color: 0 in every case except a negative money value with an empty
        // format, which expects 255.
        int color;
    };
    // Each row lists field, format, expected text and colour. In "%s/N", N picks a 1-based
    // character ("/3" gives "C"), "-1" picks the last, a position past the end gives empty and a
    // non-number is ignored. "@ppamount" turns 1234.5 into "1234-50" and a whole 100 into "100=".
    // "@amount" returns non-numeric text unchanged. In SUM, names are trimmed and missing or blank
    // fields count as zero. The sum prints whole (1+2.6+4=7.6 shows "8"). "A,,C" expects 1, so
    // nothing after an empty entry is added.
    const Case cases[] = {
        // money and floats
        {"Amount", "", CurrencyText(1234.5), 0},
        {"Debt", "", CurrencyText(-10), 255},
        {"Amount", "%.2f", QStringLiteral("1234.50"), 0},
        {"Amount", "%n", QStringLiteral("1,234.50"), 0},
        {"Amount", "%m", QStringLiteral("$1,234.50"), 0},
        {"Debt", "%.2f", QStringLiteral("-10.00"), 0},
        {"Rate", "%.1f%%", QStringLiteral("2.5%"), 0},
        {"Amount", "@amount", QStringLiteral("1 234.50"), 0},
        {"TextSum", "@amount", QStringLiteral("1 234.50"), 0},
        {"Junk", "@amount", QStringLiteral("abc"), 0},
        {"Amount", "@ppamount", QStringLiteral("1234-50"), 0},
        {"Whole", "@ppamount", QStringLiteral("100="), 0},
        {"Small", "@sp", AmountInWords(21.05).trimmed(), 0},
        {"Small", "@sp Cur", AmountInWordsCurrency(QStringLiteral("usd"), 21.05).trimmed(), 0},
        // integers; the result is trimmed, so a width only shows inside other text
        {"N", "%d", QStringLiteral("5"), 0},
        {"N", "%.3d", QStringLiteral("005"), 0},
        {"Neg", "%.3d", QStringLiteral("-005"), 0},
        {"N", "%5d", QStringLiteral("5"), 0},
        {"N", "[%5d]", QStringLiteral("[    5]"), 0},
        {"N", "№ %d.", QStringLiteral("№ 5."), 0},
        {"N", "", QStringLiteral("5"), 0},
        // texts and the character selector
        {"Word", "%s", QStringLiteral("ABCDE"), 0},
        {"Word", "[%-7s]", QStringLiteral("[ABCDE  ]"), 0},
        {"Word", "[%7s]", QStringLiteral("[  ABCDE]"), 0},
        {"Word", "%.2s", QStringLiteral("AB"), 0},
        {"Word", "%s/3", QStringLiteral("C"), 0},
        {"Word", "%s / 3 ", QStringLiteral("C"), 0},
        {"Word", "%s/9", QString(), 0},
        {"Word", "%s/-1", QStringLiteral("E"), 0},
        {"Word", "%s/x", QStringLiteral("ABCDE"), 0},
        {"Blank", "%d", QString(), 0},
        {"Padded", "", QStringLiteral("abc"), 0},
        {"Missing", "%s", QString(), 0},
        {"Missing", "", QString(), 0},
        {"Bank", "", QStringLiteral("Банк"), 0},
        {"Flag", "%s", QStringLiteral("True"), 0},
        {"Flag", "%d", QStringLiteral("1"), 0},
        // dates
        {"Day", "dd мммм yyyy", QStringLiteral("05 марта 2024"), 0},
        {"Day", "dd Мммм yyyy", QStringLiteral("05 Марта 2024"), 0},
        {"Day", "ммм yyyy", QStringLiteral("март 2024"), 0},
        {"Day", "Ммм", QStringLiteral("Март"), 0},
        {"Day", "dd.mm.yy", QStringLiteral("05.03.24"), 0},
        {"Day", "d.m.yyyy", QStringLiteral("5.3.2024"), 0},
        {"Day", "\"d\"dd", QStringLiteral("d05"), 0},
        {"Stamp", "hh:nn:ss", QStringLiteral("14:07:09"), 0},
        {"Stamp", "h:mm", QStringLiteral("14:07"), 0},
        {"Stamp", "dd.mm.yyyy h:n:s", QStringLiteral("05.03.2024 14:7:9"), 0},
        {"NoDay", "dd.mm.yyyy", QString(), 0},
        {"Day", "", QStringLiteral("05.03.2024"), 0},
        // sums
        {"SUM", "A,B,C", QStringLiteral("8"), 0},
        {"SUM", " A, B ", QStringLiteral("4"), 0},
        {"SUM", "A,,C", QStringLiteral("1"), 0},
        {"SUM", "A ,B", QStringLiteral("3"), 0},
        {"SUM", "Missing,Blank", QStringLiteral("0"), 0},
        {"SUM", "", QStringLiteral("0"), 0},
        {"SUM", "A,C/1", QStringLiteral("5"), 0},
    };
    // EXPECT_EQ keeps the loop going after a mismatch; the streamed field and format tell which
    // row failed.
    for (const Case &c : cases) {
        const TFishReturn v = value(QString::fromUtf8(c.field), QString::fromUtf8(c.format));
        EXPECT_EQ(v.text, c.expected) << c.field << " with \"" << c.format << "\"";
        EXPECT_EQ(v.color, c.color) << c.field << " with \"" << c.format << "\"";
    }
}

TEST_F(printFieldFunctions, FormatsThatDoNotSuitTheValueFail)
{
    // Mismatches that must throw: an integer conversion on money or text, %s or a float conversion
    // on an integer, two conversions, a star width, a lone percent sign, and a SUM that includes
    // non-numeric text.
    const char *const cases[][2] = {
        {"Amount", "%d"}, {"Word", "%d"}, {"N", "%s"}, {"N", "%.2f"},
        {"N", "%d %d"},   {"N", "%*d"},   {"N", "%"},  {"SUM", "A,Junk"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(value(QString::fromUtf8(c[0]), QString::fromUtf8(c[1])), FieldFormatError)
            << c[0] << " with " << c[1];
}

TEST_F(printFieldFunctions, EngineUsesTheProcessStackThroughReturnFieldValue)
{
    // The Row pool is held for the whole test. With ReturnFieldValue as the handler, the section's
    // fields are read from it and not from any fixture stack.
    ScopedPool pool(std::make_unique<TDataPool>(QStringLiteral("Row")));
    pool.pool()->SetValue(QStringLiteral("Total"), DataValue::money(0));
    pool.pool()->SetValue(QStringLiteral("Name"), DataValue(QStringLiteral("ООО Ромашка")));
    // Total is 0 with flags 1 and default "-", so the second run is expected to print the default
    // text. "%s/1" on the name keeps only its first character.
    TFishProcessor fish;
    fish.LoadFromTemplate(FishTemplateFromSource(ParseFishSource(R"({
      "fonts": [{"face": "Arial", "size": 10}],
      "sections": [{"name": "S", "objects": [{"paragraph": {"runs": [
        {"field": "Name", "format": "%s/1"}, {"field": "Total", "format": "%.2f", "flags": 1,
         "default": "-"}]}}]}]})"),
                                                 QDir::current()));
    fish.OnReturnField = ReturnFieldValue;
    fish.AddSection(QStringLiteral("S"));
    // One addition gives one print-list entry, whose returns hold the field results in run order.
    ASSERT_EQ(fish.PrintList().size(), 1u);
    const TFishData &data = *fish.PrintList().front();
    EXPECT_EQ(data.returns.at(0).text, u"О");
    EXPECT_EQ(data.returns.at(1).text, u"-");
}

} // namespace
