// What a document typed in the program carries from the moment it is saved
// (its direction of money, its status, the amount the list and the running
// balance read), amounts typed with either decimal point, and the mending of
// rows an earlier version left when an installation is opened.
#include "common/CurrencyClient.h"
#include "common/TestInstallation.h"
#include "common/ValidPaymentOrder.h"

#include "app/Installation.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/AccountBalance.h"
#include "documents/AmountInput.h"
#include "documents/Certificates.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DocumentRules.h"
#include "documents/InstallationMend.h"
#include "documents/PaymentOrder.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(TypedAmount, PointAndCommaAreTheDecimalPoint)
{
    struct Case
    {
        QString typed;
        AmountInput state;
        double value;     // when acceptable
        QString rewritten; // the text as the field keeps it
    };
    const Case cases[] = {
        {QStringLiteral("1234.56"), AmountInput::Acceptable, 1234.56, QStringLiteral("1234.56")},
        {QStringLiteral("1234,56"), AmountInput::Acceptable, 1234.56, QStringLiteral("1234.56")},
        {QStringLiteral("99.5"), AmountInput::Acceptable, 99.5, QStringLiteral("99.5")},
        {QStringLiteral("99,"), AmountInput::Acceptable, 99, QStringLiteral("99.")},
        {QStringLiteral(",5"), AmountInput::Acceptable, 0.5, QStringLiteral(".5")},
        {QStringLiteral("1 234 567,89"), AmountInput::Acceptable, 1234567.89,
         QStringLiteral("1 234 567.89")},
        {QStringLiteral("17\u00A0507.00"), AmountInput::Acceptable, 17507,
         QStringLiteral("17\u00A0507.00")},
        {QString(), AmountInput::Intermediate, 0, QString()},
        {QStringLiteral("."), AmountInput::Intermediate, 0, QStringLiteral(".")},
        {QStringLiteral("1.2.3"), AmountInput::Invalid, 0, {}},
        {QStringLiteral("1,2.3"), AmountInput::Invalid, 0, {}},
        {QStringLiteral("1.234"), AmountInput::Invalid, 0, {}}, // a third decimal
        {QStringLiteral("12a"), AmountInput::Invalid, 0, {}},
        {QStringLiteral("-5"), AmountInput::Invalid, 0, {}}, // not negative here
        {QStringLiteral("1.5 0"), AmountInput::Invalid, 0, {}},
    };
    for (const Case &c : cases) {
        QString text = c.typed;
        // -1 marks a value that was never written. Only Acceptable cases compare it, so an
        // Intermediate or Invalid read may leave it as it is.
        double value = -1;
        // The 2 allows at most two decimals, so "1.234" is Invalid. The false refuses a minus
        // sign. The text is passed by reference and may come back rewritten.
        EXPECT_EQ(ReadTypedAmount(text, 2, false, &value), c.state) << c.typed.toStdString();
        // Invalid cases are not compared on the kept text, which is why their rewritten entry is
        // empty.
        if (c.state != AmountInput::Invalid) {
            EXPECT_EQ(text, c.rewritten) << c.typed.toStdString();
        }
        if (c.state == AmountInput::Acceptable) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.typed.toStdString();
        }
    }
    // With the third argument true a leading minus is let through. "-12,5" is then Acceptable and
    // reads as -12.5, while "-5" above is Invalid with the flag false.
    QString negative = QStringLiteral("-12,5");
    double value = 0;
    EXPECT_EQ(ReadTypedAmount(negative, 2, true, &value), AmountInput::Acceptable);
    EXPECT_DOUBLE_EQ(value, -12.5);

    // The blanks at both ends and between the groups are dropped and the comma becomes a point, so
    // " 1 000,50 " gives "1000.50". Text that is not a number comes back as it was.
    EXPECT_EQ(NormalizedAmountText(QStringLiteral(" 1 000,50 ")), QStringLiteral("1000.50"));
    EXPECT_EQ(NormalizedAmountText(QStringLiteral("100.50")), QStringLiteral("100.50"));
    EXPECT_EQ(NormalizedAmountText(QStringLiteral("около 5")), QStringLiteral("около 5"));
}

class OutgoingDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The currency client's account id lands in usd. The two added accounts are the ones eur
        // and rub name, and the payment bank is added last.
        usd = setUpCurrencyClient();
        eur = addClientAccount(QStringLiteral("40702978500000000003"));
        rub = addClientAccount(QStringLiteral("40702810600000000001"));
        addPaymentBank();
    }
    // The column name is pasted into the SQL between brackets, so only the fixed names of these
    // tests go through it. A null QVariant means no row has that id.
    static QVariant column(qint64 id, const char *name)
    {
        const auto row = OpenQuery(QStringLiteral("SELECT [") + QString::fromLatin1(name) +
                                   QStringLiteral("] FROM Documents WHERE ID=") + IntToText(id));
        return row->eof() ? QVariant() : row->value(0);
    }
    // Makes a valid order on rub dated 5 March 2024 for the typed amount. Any reported failure
    // marks the test failed but the id is still returned.
    qint64 paymentOrder(const QString &amount)
    {
        const NewPaymentOrder order = validPaymentOrder(rub, QDate(2024, 3, 5), amount);
        const NewPaymentResult made = CreatePaymentOrder(order);
        EXPECT_FALSE(made.failure.has_value());
        return made.id;
    }

    // Members are built before SetUp runs, so the installation exists when SetUp adds the
    // accounts.
    TestInstallation installation{DefaultSeedFolders()};
    qint64 usd = 0, eur = 0, rub = 0;
};

// Sign is -1 when money leaves the account and 1 when it comes in. Every new document carries the
// same status text and Direction 0 whatever its class.
TEST_F(OutgoingDocuments, EveryNewDocumentCarriesItsSignStatusAndAmount)
{
    struct Case
    {
        const char *what;
        qint64 id;
        int sign;
        double amount;
    };
    const QDate day(2024, 3, 5);
    const Case cases[] = {
        {"payment order", paymentOrder(QStringLiteral("12500.50")), -1, 12500.50},
        {"transfer", CreateCurrencyDocument(usd, DocClassMT100, {{u"Amount"_s, u"100"_s}}, day),
         -1, 100},
        {"purchase", CreateCurrencyDocument(usd, DocClassVBuy, {{u"Amount"_s, u"200"_s}}, day),
         1, 200},
        {"sale", CreateCurrencyDocument(usd, DocClassVSell, {{u"Amount"_s, u"30"_s}}, day), -1,
         30},
        // The transit account is debited by what is sold and what is moved.
        {"transit debit",
         CreateCurrencyDocument(usd, DocClassValmove,
                                {{u"amountsell"_s, u"40.25"_s}, {u"amountmove"_s, u"9.5"_s}},
                                day),
         -1, 49.75},
    };
    // The transit row's expected 49.75 is amountsell 40.25 plus amountmove 9.5, summed into Amount
    // when it is saved.
    for (const Case &c : cases) {
        EXPECT_EQ(column(c.id, "Sign").toInt(), c.sign) << c.what;
        EXPECT_DOUBLE_EQ(column(c.id, "Amount").toDouble(), c.amount) << c.what;
        EXPECT_EQ(column(c.id, "Status").toString(), QStringLiteral("Новый")) << c.what;
        EXPECT_EQ(column(c.id, "Direction").toInt(), 0) << c.what;
    }
}

// The running balance starts from the stored Balance as of BalanceDate and adds each document
// since then by its sign and amount. The balance field keeps the statement figure.
TEST_F(OutgoingDocuments, RunningBalanceCountsTheOrdersTypedSinceTheStatement)
{
    ExecSQL(QStringLiteral("UPDATE Accounts SET Balance=1490649.5, BalanceDate=#03/01/2024# "
                           "WHERE ID=") +
            IntToText(rub));
    // No document exists yet, so the running figure equals the statement figure.
    EXPECT_DOUBLE_EQ(ComputeAccountBalance(rub, QDate(2024, 3, 31)).running, 1490649.5);
    paymentOrder(QStringLiteral("12500.50"));
    paymentOrder(QStringLiteral("7350"));
    const AccountBalance balance = ComputeAccountBalance(rub, QDate(2024, 3, 31));
    EXPECT_DOUBLE_EQ(balance.balance, 1490649.5);
    // 1490649.5 - 12500.5 - 7350 = 1470799. Both orders count because they are dated 5 March,
    // after the 1 March statement and before the 31 March cutoff.
    EXPECT_DOUBLE_EQ(balance.running, 1490649.5 - 12500.5 - 7350);

    // A purchase brings currency in, a transfer takes it out.
    ExecSQL(QStringLiteral("UPDATE Accounts SET Balance=1000, BalanceDate=#03/01/2024# WHERE ID=") +
            IntToText(usd));
    CreateCurrencyDocument(usd, DocClassVBuy, {{u"Amount"_s, u"250"_s}}, QDate(2024, 3, 5));
    CreateCurrencyDocument(usd, DocClassMT100, {{u"Amount"_s, u"100.5"_s}}, QDate(2024, 3, 6));
    // 1000 + 250 for the purchase (sign 1) - 100.5 for the transfer (sign -1) = 1149.5.
    EXPECT_DOUBLE_EQ(ComputeAccountBalance(usd, QDate(2024, 3, 31)).running, 1149.5);
}

TEST_F(OutgoingDocuments, SaleTakesTheCurrencyOfTheChosenCurrentAccount)
{
    // The sale is created on the usd account but names the EUR account as beneficiary. Its
    // Currency comes from that account rather than from the account it is made on.
    const qint64 sale = CreateCurrencyDocument(
        usd, DocClassVSell, {{u"BeneficiaryAccount"_s, u"40702978500000000003"_s}});
    EXPECT_EQ(column(sale, "Currency").toString(), QStringLiteral("EUR"));
}

// The mend fills a null Sign from the document class and a null or empty Status with the new
// status. It gives the class-204 row its Amount from amountsell plus amountmove, 5 + 2.5 = 7.5.
// The Direction 1 row keeps its null sign and its status, and the row with a sign and its own
// status keeps both.
TEST_F(OutgoingDocuments, OpeningMendsTheRowsAnEarlierVersionLeft)
{
    // Rows as an earlier version saved them: no sign, no status, a transit
    // debit without its amount; a received credit and a 1C import are left.
    ExecSQL(QStringLiteral(
        "INSERT INTO Documents (AccountID,DocClass,Direction,Sign,Status,Amount,amountsell,"
        "amountmove,DocNumber) VALUES "
        "(1,101,0,NULL,NULL,10,NULL,NULL,1),"
        "(2,201,0,NULL,'',20,NULL,NULL,2),"
        "(2,202,0,NULL,NULL,30,NULL,NULL,3),"
        "(2,203,0,NULL,'На отправку',40,NULL,NULL,4),"
        "(2,204,0,NULL,NULL,NULL,5,2.5,5),"
        "(1,0,1,NULL,'Проведен',60,NULL,NULL,6),"
        "(1,0,0,-1,'Новый (1c)',70,NULL,NULL,7)"));
    // Runs after the old rows are in place, as opening an installation would.
    MendInstallation();
    struct Expected
    {
        int number;
        QVariant sign;
        QString status;
        QVariant amount;
    };
    const Expected expected[] = {
        {1, -1, QStringLiteral("Новый"), 10.0},
        {2, -1, QStringLiteral("Новый"), 20.0},
        {3, 1, QStringLiteral("Новый"), 30.0},
        {4, -1, QStringLiteral("На отправку"), 40.0},
        {5, -1, QStringLiteral("Новый"), 7.5},
        {6, QVariant(), QStringLiteral("Проведен"), 60.0},
        {7, -1, QStringLiteral("Новый (1c)"), 70.0},
    };
    // Rows are found by DocNumber because their ids come from the database. Null-ness of Sign is
    // compared first so that a null is not read as 0.
    for (const Expected &e : expected) {
        const auto row = OpenQuery(
            QStringLiteral("SELECT Sign, Status, Amount FROM Documents WHERE DocNumber=") +
            IntToText(e.number));
        ASSERT_FALSE(row->eof());
        EXPECT_EQ(row->value(0).isNull(), e.sign.isNull()) << e.number;
        if (!e.sign.isNull()) {
            EXPECT_EQ(row->value(0).toInt(), e.sign.toInt()) << e.number;
        }
        EXPECT_EQ(row->value(1).toString(), e.status) << e.number;
        EXPECT_DOUBLE_EQ(row->value(2).toDouble(), e.amount.toDouble()) << e.number;
    }
}

// The mend turns the CURRENCY amount columns of v138_spdrows into text. It keeps the rows and
// their ids, changes nothing on a second run and does not fail when the table is missing.
TEST_F(OutgoingDocuments, CertificateAmountsBecomeTextKeepingTheRows)
{
    // The table as an earlier schema made it: the amounts as money.
    ExecSQL(QStringLiteral("DROP TABLE v138_spdrows"));
    ExecSQL(QStringLiteral(
        "CREATE TABLE v138_spdrows (id INTEGER PRIMARY KEY AUTOINCREMENT, docID INTEGER, nrow "
        "INTEGER, docnumber TEXT, docdate DATETEXT, doccode TEXT, amountcurrency TEXT, amount "
        "CURRENCY, contractcurrency TEXT, contractamount CURRENCY, supplycode TEXT, estmateddate "
        "DATETEXT, countrycode TEXT, korr TEXT)"));
    ExecSQL(QStringLiteral("INSERT INTO v138_spdrows (docID, nrow, docnumber, amount, "
                           "contractamount) VALUES (7, 1, 'A-1', 100.5, 2000)"));
    MendInstallation();
    // fieldDef reports the kind of the column after the mend, and the check asks for text.
    EXPECT_EQ(OpenQuery(QStringLiteral("SELECT [amount] FROM [v138_spdrows]"))->fieldDef(0).kind,
              FieldKind::Text);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT docnumber FROM v138_spdrows WHERE docID=7")),
              QStringLiteral("A-1"));
    // The converted 100.5 is only compared as a number, so its exact spelling in the text column
    // is not fixed here.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT amount FROM v138_spdrows WHERE docID=7"))
                  .toDouble(),
              100.5);
    // A row stored after the mend keeps the amount as typed and a new id.
    ExecSQL(QStringLiteral("INSERT INTO v138_spdrows (docID, nrow, amount) VALUES (8, 1, "
                           "'100.50')"));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT amount FROM v138_spdrows WHERE docID=8")),
              QStringLiteral("100.50"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(DISTINCT id) FROM v138_spdrows")), 2);
    // A second run finds the amount already text and must neither add nor lose rows.
    MendInstallation(); // nothing left to mend
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spdrows")), 2);
    // A database without the table still opens.
    ExecSQL(QStringLiteral("DROP TABLE v138_spdrows"));
    // With the table gone, the mend must skip it rather than throw.
    EXPECT_NO_THROW(MendInstallation());
}

} // namespace
