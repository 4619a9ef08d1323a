// Amounts typed into the money fields of the document dialogs: "." (the
// numeric keypad's key) and "," are both the decimal point, whatever the
// system's language, and a key that cannot go into an amount is refused
// rather than silently changing the amount.
#include "common/CurrencyClient.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "documents/ui/MoneyEdit.h"
#include "documents/ui/pd_Currency.h"
#include "documents/ui/pd_Payment.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Typed
{
    const char *keys;
    double value;
    const char *shown; // after the field is left
};

const Typed kTyped[] = {
    {"1234.56", 1234.56, "1 234.56"},
    {"99.5", 99.5, "99.50"},
    {"1234,56", 1234.56, "1 234.56"},
    {"7350", 7350, "7 350.00"},
    {"12a3", 123, "123.00"},      // the letter is refused
    {"5.5.5", 5.55, "5.55"},      // a second point is refused
    {"0.125", 0.12, "0.12"},      // a third decimal is refused
};

// Types the keys over the whole field and leaves it.
void typeInto(MoneyEdit *field, const QString &keys)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, keys);
    field->clearFocus();
    field->interpretText();
}

class MoneyFields : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(GetParam()));
        setUpCurrencyClient();
        addClientAccount(QStringLiteral("40702810600000000001"));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

    QLocale m_saved;
    TestInstallation installation{DefaultSeedFolders()};
};

TEST_P(MoneyFields, PointAndCommaTypedIntoEveryMoneyFieldOfEveryDocument)
{
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [] { return std::make_unique<TpdPayment>(); },
        [] { return std::make_unique<TpdMT100>(); },
        [] { return std::make_unique<TpdDocVBuy>(); },
        [] { return std::make_unique<TpdDocVSell1>(); },
        [] { return std::make_unique<TpdDocValmove>(); },
    };
    for (const auto &make : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        // Every amount of the dialog is the one money field.
        const QList<QDoubleSpinBox *> amounts = dialog->findChildren<QDoubleSpinBox *>();
        ASSERT_FALSE(amounts.isEmpty()) << dialog->objectName().toStdString();
        for (QDoubleSpinBox *amount : amounts) {
            auto *field = qobject_cast<MoneyEdit *>(amount);
            ASSERT_NE(field, nullptr) << dialog->objectName().toStdString() << " "
                                      << amount->objectName().toStdString();
            field->setEnabled(true);
            for (const Typed &t : kTyped) {
                typeInto(field, QString::fromLatin1(t.keys));
                EXPECT_DOUBLE_EQ(field->value(), t.value)
                    << dialog->objectName().toStdString() << " " << field->objectName().toStdString()
                    << " typed " << t.keys;
                EXPECT_EQ(field->text(), QString::fromLatin1(t.shown)) << t.keys;
            }
            // The numeric keypad's decimal key.
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("12"));
            QTest::keyClick(field, Qt::Key_Period, Qt::KeypadModifier);
            QTest::keyClicks(field, QStringLiteral("5"));
            EXPECT_DOUBLE_EQ(field->value(), 12.5) << field->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MoneyFields,
                         ::testing::Values(QLocale::Russian, QLocale::English, QLocale::German));

TEST(MoneyEdit, AmountKeptAsTextTakesEitherPoint)
{
    QLineEdit line;
    line.setValidator(new AmountTextValidator(&line));
    QTest::keyClicks(&line, QStringLiteral("1000,50"));
    EXPECT_EQ(line.text(), QStringLiteral("1000.50"));
    line.clear();
    QTest::keyClicks(&line, QStringLiteral("1x00.5.0"));
    EXPECT_EQ(line.text(), QStringLiteral("100.50"));
}

} // namespace
