// The chart of an account's money and the statement export of the statements
// module, over statements stored as the bank sends them.
#include "common/TestInstallation.h"

#include "data/Query.h"
#include "data/Settings.h"
#include "exchange/StatementExport.h"
#include "modules/ui/dg_AccountChart.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The designation goes into each statement's ACCOUNT line and into the export file names.
const QString kAccount = QStringLiteral("40702810900000000001");

struct AccountChart : ::testing::Test
{
    TestInstallation inst;
    qint64 account = 0;

    void SetUp() override
    {
        // insert returns the new row's ID, which the helpers below use as the AccountID.
        TableRecord row(QStringLiteral("Accounts"));
        row.setValue(QStringLiteral("Designation"), kAccount);
        account = row.insert();
    }

    // Writes a statement in the bank's text form, with lines joined by CRLF. The closing balance
    // is derived as opening - debit + credit; for example 1000, 100 and 50 give 950.00. With
    // turnovers false, the Обороты line is left out.
    void statement(const QDate &day, double opening, double debit, double credit,
                   bool turnovers = true)
    {
        const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
        QStringList lines{QStringLiteral("ACCOUNT: ") + kAccount,
                          QStringLiteral("Входящий остаток на %1: %2").arg(d).arg(opening, 0, 'f', 2)};
        if (turnovers)
            lines << QStringLiteral("Обороты: дебет %1, кредит %2")
                         .arg(debit, 0, 'f', 2)
                         .arg(credit, 0, 'f', 2);
        lines << QStringLiteral("Исходящий остаток на %1: %2")
                     .arg(d)
                     .arg(opening - debit + credit, 0, 'f', 2);
        TableRecord row(QStringLiteral("Statements"));
        row.setValue(QStringLiteral("AccountID"), account);
        row.setValue(QStringLiteral("TheDate"), day);
        row.setValue(QStringLiteral("Statement"), lines.join(QStringLiteral("\r\n")));
        row.insert();
    }

    // Adds a document for the account; the tests pass -1 for a debit and 1 for a credit. Details
    // carry a CRLF that the export must flatten.
    void movement(const QDate &day, double sign, double amount, int number)
    {
        TableRecord row(QStringLiteral("Documents"));
        row.setValue(QStringLiteral("AccountID"), account);
        row.setValue(QStringLiteral("DocClass"), 101);
        row.setValue(QStringLiteral("Sign"), sign);
        row.setValue(QStringLiteral("Amount"), amount);
        row.setValue(QStringLiteral("DocNumber"), number);
        row.setValue(QStringLiteral("TheDate"), day);
        row.setValue(QStringLiteral("OperType"), 1);
        row.setValue(QStringLiteral("ComplyDate"), day.toString(QStringLiteral("dd.MM.yyyy")));
        row.setValue(QStringLiteral("Details"), QStringLiteral("оплата\r\nпо счету 5"));
        row.insert();
    }
};

TEST_F(AccountChart, DaysAndMonthsComeFromTheNewestStatementOfEachDay)
{
    // Closing balances: 30 November ends at 950, the first 1 December statement at 940, the later
    // one at 935, and 2 December at 935 with no turnovers.
    statement(QDate(2026, 11, 30), 1000, 100, 50);
    statement(QDate(2026, 12, 1), 950, 10, 0);
    // The same day asked for again: the bank's later word counts, once.
    statement(QDate(2026, 12, 1), 950, 20, 5);
    statement(QDate(2026, 12, 2), 935, 0, 0, false);

    TdgAccountChart chart(account, QDate(2026, 11, 1), QDate(2026, 12, 31));
    const AccountMoney &money = chart.money();
    // Four statements give three days, because 1 December counts once using the later statement
    // (93500, not 94000).
    ASSERT_EQ(money.days.size(), 3);
    EXPECT_EQ(money.days[0].closingCents, 95000);
    EXPECT_EQ(money.days[1].closingCents, 93500);
    EXPECT_EQ(money.days[2].closingCents, 93500);
    // November takes 100 out and 50 in. December takes only the later 1 December turnovers, 20 out
    // and 5 in, and the day without turnovers adds nothing.
    ASSERT_EQ(money.months.size(), 2);
    EXPECT_EQ(money.months[0].outCents, 10000);
    EXPECT_EQ(money.months[0].inCents, 5000);
    EXPECT_EQ(money.months[1].outCents, 2000);
    EXPECT_EQ(money.months[1].inCents, 500);
    // Because there are days to show, the no-statements label is not created.
    EXPECT_EQ(chart.findChild<QLabel *>(QStringLiteral("lbNoStatements")), nullptr);

    // Saved as a real PDF: the charts, then the list of statements.
    const QString pdf = inst.folder() + QStringLiteral("/chart.pdf");
    // The page objects are counted with three possible terminators after /Type /Page, and at least
    // two pages are expected.
    chart.SaveAsPdf(pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                  bytes.count("/Type /Page "),
              2);
}

TEST_F(AccountChart, APeriodWithoutStatementsSaysSo)
{
    // January has no statements, so days is empty and the label is present.
    TdgAccountChart chart(account, QDate(2026, 1, 1), QDate(2026, 1, 31));
    EXPECT_TRUE(chart.money().days.isEmpty());
    EXPECT_NE(chart.findChild<QLabel *>(QStringLiteral("lbNoStatements")), nullptr);
}

TEST_F(AccountChart, TheExportRefusesDocumentsThatDoNotMeetTheBanksBalance)
{
    const QDate day(2026, 12, 1);
    // The statement shows a debit of 150 and a credit of 77.5, but at first only the debit
    // document exists.
    statement(day, 1000, 150, 77.5);
    movement(day, -1, 150, 41);
    const QString out = inst.folder() + QStringLiteral("/kl_to_1c.txt");
    // The credit of the day is not among the documents: nothing is written.
    try {
        // The mismatch throws ExchangeFileError before anything is written, so the file must not
        // exist afterwards.
        ExportStatementOneCFile(out, account, day, day);
        FAIL() << "exported documents that do not add up";
    } catch (const ExchangeFileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("не сходятся"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));

    // Once the credit document is added, the documents match the statement: 1000 + 77.5 - 150 =
    // 927.5, with two movements.
    movement(day, 1, 77.5, 7);
    const AccountStatementPeriod period = ExportStatementOneCFile(out, account, day, day);
    EXPECT_EQ(period.openingCents + period.inCents - period.outCents, period.closingCents);
    EXPECT_EQ(period.movements.size(), 2);
    // The CRLF inside Details becomes a single space, so the purpose fits on one line of the file.
    const QString text = BuildStatementOneC(period);
    // The purpose is one line of the file.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nНазначениеПлатежа=оплата по счету 5\r\n")));

    // Files the accounting program has not taken yet are never overwritten.
    const QString folder = inst.folder();
    // The free name is kl_to_1c_<account>_<yyyyMMdd>.txt inside the folder.
    const QString first = FreeStatementFileName(folder, kAccount, day);
    EXPECT_TRUE(first.endsWith(QStringLiteral("/kl_to_1c_") + kAccount +
                               QStringLiteral("_20261201.txt")));
    // An empty file under that name makes the next call pick the _2 name instead.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_TRUE(FreeStatementFileName(folder, kAccount, day).endsWith(QStringLiteral("_2.txt")));
}

} // namespace
