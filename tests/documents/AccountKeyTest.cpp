// The account control key and the taxpayer number check digits.
#include "common/TestInstallation.h"

#include "data/Query.h"
#include "directory/ed807.h"
#include "documents/AccountKey.h"

#include <gtest/gtest.h>

namespace {

void addBank(const QString &bic, const QString &corrAccount)
{
    TableRecord bank(QStringLiteral("BNKSEEK"));
    bank.setValue(QStringLiteral("BIC"), bic);
    bank.setValue(QStringLiteral("CORRACC"), corrAccount);
    bank.insert();
}

// The Bank of Russia's rule written out once more: with the key in place the
// weighted sum of prefix and account is a multiple of ten.
int weightedSum(const QString &account, const QString &bic, bool creditInstitution)
{
    const QString key =
        (creditInstitution ? bic.mid(6, 3) : QStringLiteral("0") + bic.mid(4, 2)) + account;
    const int weights[] = {7, 1, 3};
    int sum = 0;
    for (int i = 0; i < key.size(); ++i)
        sum += key.at(i).digitValue() * weights[i % 3] % 10;
    return sum;
}

} // namespace

TEST(AccountKey, CreditInstitutionAndSettlementCentre)
{
    TestInstallation installation;
    const QString account = QStringLiteral("40702810?00000000001");
    addBank(QStringLiteral("044525999"), QStringLiteral("30101810400000000999"));
    EXPECT_EQ(AccountKey(account, QStringLiteral("044525999")), 6);
    EXPECT_EQ(weightedSum(AccountWithKey(account, 6), QStringLiteral("044525999"), true) % 10, 0);

    // Without a correspondent account, or not in the directory at all, the
    // bank counts as a settlement centre: prefix 0 and digits 5-6.
    ExecSQL(QStringLiteral("UPDATE BNKSEEK SET CORRACC='' WHERE BIC='044525999'"));
    EXPECT_EQ(AccountKey(account, QStringLiteral("044525999")), 0);
    EXPECT_EQ(AccountKey(account, QStringLiteral("044525000")), 0);

    // Short, lettered and odd input still yields a key and never throws.
    EXPECT_EQ(AccountKeyFor(QStringLiteral("4070281060000000000"), QStringLiteral("044525999"),
                            QStringLiteral("3")),
              AccountKeyFor(QStringLiteral("40702810600000000000"), QStringLiteral("044525999"),
                            QStringLiteral("3")));
    EXPECT_EQ(AccountKeyFor(QStringLiteral("4070281АБ00000000001"), QStringLiteral("04452599"),
                            QStringLiteral("3")),
              AccountKeyFor(QStringLiteral("40702810000000000001"), QStringLiteral("044525990"),
                            QStringLiteral("3")));
    EXPECT_EQ(AccountKeyDigit(QStringLiteral("40702810Ж")), 0);
    EXPECT_EQ(AccountKeyDigit(QStringLiteral("4070")), 0);
    EXPECT_EQ(AccountWithKey(QStringLiteral("4070"), 6), QStringLiteral("4070"));
    EXPECT_TRUE(IsZeroAccount(QString(20, QLatin1Char('0'))));
    EXPECT_FALSE(IsZeroAccount(QString(19, QLatin1Char('0'))));
    // A quote in the BIC is a value, not SQL.
    EXPECT_NO_THROW(AccountKey(account, QStringLiteral("04'; DROP TABLE BNKSEEK;--")));
}

TEST(AccountKey, EveryBankOfTheRealDirectory)
{
    TestInstallation installation;
    ASSERT_GT(ImportDirectoryFile(testDataPath(QStringLiteral("ed807/20230518_ED807_full.xml"))),
              1000);
    const auto banks = OpenQuery(QStringLiteral("SELECT BIC, CORRACC FROM BNKSEEK"));
    int checked = 0;
    int centres = 0;
    for (banks->first(); !banks->eof(); banks->next()) {
        const QString bic = banks->value(0).toString();
        const bool credit = !banks->value(1).toString().trimmed().isEmpty();
        centres += credit ? 0 : 1;
        // A different account for every bank: its own BIC digits in the number.
        const QString account = QStringLiteral("40702810?00") + bic;
        const int key = AccountKey(account, bic);
        const QString keyed = AccountWithKey(account, key);
        ASSERT_EQ(weightedSum(keyed, bic, credit) % 10, 0)
            << keyed.toStdString() << " " << bic.toStdString();
        ASSERT_EQ(AccountKeyDigit(keyed), key);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(centres, 0); // the directory has banks without a correspondent account too
}

TEST(InnCheckDigits, TableOfValidAndBrokenNumbers)
{
    struct Case
    {
        const char *inn;
        bool agrees;
        const char *expected;
    };
    const Case cases[] = {
        {"7707083893", true, "3"},     {"7830002293", true, "3"},    {"7707083894", false, "3"},
        {"7736050003", true, "3"},     {"500100732259", true, "59"}, {"500100732250", false, "59"},
        {"500100732249", false, "59"}, {"770708389", true, ""}, // length is another check's
        {"77070838 93", true, ""},     {"77070838ЖЖ", true, ""},     {"", true, ""},
        {"0000000000", true, "0"},
    };
    for (const Case &c : cases) {
        const QString inn = QString::fromUtf8(c.inn);
        EXPECT_EQ(InnCheckDigitsAgree(inn), c.agrees) << c.inn;
        EXPECT_EQ(InnCheckDigits(inn), QString::fromLatin1(c.expected)) << c.inn;
        EXPECT_EQ(InnCheckHint(inn).isEmpty(), c.agrees) << c.inn;
    }
    EXPECT_EQ(InnCheckHint(QStringLiteral("7707083894")),
              QStringLiteral("Неверная контрольная цифра ИНН, ожидается 3: 7707083893"));
    EXPECT_EQ(InnCheckHint(QStringLiteral("500100732250")),
              QStringLiteral("Неверные контрольные цифры ИНН, ожидаются 59: 500100732259"));
}
