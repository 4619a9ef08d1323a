// The totals of a documents list and the balance under it, read from the
// per-day sums the database keeps, stay exactly the sums over the documents
// after every way a document is written: typed, imported from 1C, listed by
// the bank, edited, re-dated, deleted, written by a second workstation or
// taken back with its transaction; and an installation made before the sums
// were kept gets them when it is opened.
#include "common/CurrencyClient.h"
#include "common/TestInstallation.h"
#include "common/ValidPaymentOrder.h"

#include "app/Installation.h"
#include "data/Database.h"
#include "data/MetaDoc.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/AccountBalance.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DocumentRules.h"
#include "documents/DocumentTotals.h"
#include "documents/InstallationMend.h"
#include "exchange/InboxProcessing.h"
#include "exchange/OneCImport.h"
#include "modules/ModuleSql.h"
#include "modules/RecordDeletion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kRub = QStringLiteral("40702810600000000001");
const QString kOneCAccount = QStringLiteral("40702810800030005413");

// The rows the sums table should hold, counted from the documents now.
const QString kCountedFromDocuments = QStringLiteral(
    "SELECT [AccountID], [TheDate], COALESCE([Direction], -1) AS [D], "
    "CASE WHEN [Sign] > 0 THEN 1 ELSE 0 END AS [C], COUNT(*) AS [N], "
    "COALESCE(SUM(CAST(round([Amount] * 10000) AS BIGINT)), 0) AS [A], "
    "COALESCE(SUM(CAST(round([Amount] * [Sign] * 10000) AS BIGINT)), 0) AS [S] "
    "FROM [Documents] WHERE [AccountID] IS NOT NULL AND [TheDate] IS NOT NULL "
    "GROUP BY [AccountID], [TheDate], COALESCE([Direction], -1), "
    "CASE WHEN [Sign] > 0 THEN 1 ELSE 0 END ORDER BY 1, 2, 3, 4");
const QString kKept = QStringLiteral(
    "SELECT [AccountID], [TheDate], [Direction], [Credit], [DocCount], [AmountUnits], "
    "[SignedUnits] FROM [DocumentDaySums] ORDER BY 1, 2, 3, 4");

QList<QStringList> rowsOf(const QString &sql)
{
    QList<QStringList> rows;
    const auto query = OpenQuery(sql);
    for (; !query->eof(); query->next()) {
        QStringList row;
        // The date as stored; the rest as integers (a server's SUM is numeric).
        for (int c = 0; c < query->fieldCount(); ++c)
            row.append(c == 1 ? query->field(c).asString()
                              : QString::number(query->field(c).asInteger()));
        rows.append(row);
    }
    return rows;
}

// The list's amount as the grid used to add it: SUM over the list's own
// statement, its conditions written as the documents module writes them.
double listedAmountDirectly(const DocumentListScope &scope)
{
    ModuleSqlBuilder list(QStringLiteral("v_Documents"));
    list.addPeriod(PeriodConditionText(QStringLiteral("TheDate"), scope.from != scope.to,
                                       scope.from, scope.to));
    QString filter = QStringLiteral("[#AccountID]=") + IntToText(scope.accountId);
    using Scope = DocumentListScope;
    if (scope.direction != Scope::Direction::All)
        filter += scope.direction == Scope::Direction::Outgoing ? u" AND [#Direction]=0"_s
                                                                : u" AND [#Direction]=1"_s;
    if (scope.side != Scope::Side::Both)
        filter += scope.side == Scope::Side::Credit ? u" AND [Sign]='Приход'"_s
                                                    : u" AND [Sign]='Расход'"_s;
    list.addFilter(filter);
    const auto sum = OpenQuery(u"SELECT SUM([Amount]) FROM ("_s + list.unorderedSql() + u')');
    return sum->eof() ? 0 : sum->field(0).asFloat();
}

// The balance with the sum over the documents as the panel used to read it.
double runningBalanceDirectly(qint64 accountId, const QDate &periodEnd)
{
    const auto account =
        OpenQuery(u"SELECT [Balance], [BalanceDate] FROM [Accounts] WHERE [ID]="_s +
                  IntToText(accountId));
    const double balance = account->eof() ? 0 : account->field(0).asFloat();
    const QDateTime date = account->eof() ? QDateTime() : account->field(1).asDateTime();
    const QString b = DateToSQL(date.isValid() ? date.date() : QDate());
    const auto sum = OpenQuery(
        u"SELECT SUM([Amount]*[Sign]) AS [V] FROM [Documents] WHERE [AccountID]="_s +
        IntToText(accountId) + u" AND (([TheDate]>"_s + b + u") OR  ([TheDate]>="_s + b +
        u" and ([IconName]<>'OK' or [IconName] is null))) AND ( ([TheDate]<="_s +
        DateToSQL(periodEnd) + u"))"_s);
    return std::round((balance + (sum->eof() ? 0 : sum->field(0).asFloat())) * 100.0) / 100.0;
}

// Every sum the list and the panel read equals the one over the documents.
void expectSumsAgree(const std::string &step)
{
    SCOPED_TRACE(step);
    EXPECT_EQ(rowsOf(kKept), rowsOf(kCountedFromDocuments));
    const struct
    {
        QDate from, to;
    } periods[] = {
        {QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {QDate(2024, 3, 5), QDate(2024, 3, 5)}, // the range off: the day itself
        {QDate(2024, 3, 6), QDate(2024, 3, 31)},
        {QDate(2025, 1, 1), QDate(2025, 1, 31)}, // no documents at all
    };
    using Scope = DocumentListScope;
    QList<qint64> accounts;
    const auto ids = OpenQuery(u"SELECT DISTINCT [AccountID] FROM [Documents] WHERE "
                               "[AccountID] IS NOT NULL ORDER BY 1"_s);
    for (; !ids->eof(); ids->next())
        accounts.append(ids->field(0).asInteger());
    for (const qint64 account : std::as_const(accounts)) {
        for (const auto &period : periods) {
            for (const auto direction :
                 {Scope::Direction::All, Scope::Direction::Outgoing, Scope::Direction::Incoming}) {
                for (const auto side : {Scope::Side::Both, Scope::Side::Credit, Scope::Side::Debit}) {
                    const Scope scope{account, period.from, period.to, direction, side};
                    EXPECT_NEAR(DocumentListAmount(scope), listedAmountDirectly(scope), 1e-6)
                        << "account " << account << " " << period.from.toString().toStdString()
                        << " direction " << int(direction) << " side " << int(side);
                }
            }
            EXPECT_DOUBLE_EQ(ComputeAccountBalance(account, period.to).running,
                             runningBalanceDirectly(account, period.to))
                << "account " << account << " to " << period.to.toString().toStdString();
        }
    }
}

class DocumentTotals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        usd = setUpCurrencyClient();
        rub = addClientAccount(kRub);
        addClientAccount(kOneCAccount);
        addPaymentBank();
        // The last statement is of 5 March: of that day only the documents
        // the bank has not confirmed count in the running balance.
        for (const qint64 account : {usd, rub})
            ExecSQL(u"UPDATE Accounts SET Balance=1000, BalanceDate=#03/05/2024# WHERE ID="_s +
                    IntToText(account));
    }
    qint64 paymentOrder(const QDate &date, const QString &amount)
    {
        const NewPaymentResult made = CreatePaymentOrder(validPaymentOrder(rub, date, amount));
        EXPECT_FALSE(made.failure.has_value());
        return made.id;
    }
    // A payment of the bank's list of the rouble account: a credit from
    // another client, or the account's own debit; executed ones carry "OK".
    TMetaDocument listed(qint64 serverId, const QDate &date, double amount, bool debit,
                         bool executed) const
    {
        TMetaDocument record;
        record.SourceAccount = kRub;
        record.ServerID = serverId;
        record.TlServerID = executed ? serverId + 1000 : 0;
        record.TheDate = date;
        record.Amount = amount;
        record.DocNumber = int(serverId);
        record.OriginatorAccount = debit ? kRub : u"40702810900000000099"_s;
        record.BeneficiaryAccount = debit ? u"40702810900000000099"_s : kRub;
        return record;
    }

    TestInstallation installation{DefaultSeedFolders()};
    qint64 usd = 0, rub = 0;
};

TEST_F(DocumentTotals, EveryWritePathKeepsTheSumsOfTheDocuments)
{
    const QDate statementDay(2024, 3, 5);
    qint64 order = 0, credit = 0;
    const struct
    {
        const char *path;
        std::function<void()> write;
    } steps[] = {
        {"typed payment orders",
         [&] {
             order = paymentOrder(statementDay, u"12500.50"_s);
             paymentOrder(statementDay, u"0.10"_s);
             paymentOrder(QDate(2024, 3, 6), u"0.20"_s);
             paymentOrder(QDate(2024, 3, 31), u"7350"_s);
         }},
        {"typed currency orders",
         [&] {
             CreateCurrencyDocument(usd, DocClassVBuy, {{u"Amount"_s, u"250"_s}}, statementDay);
             CreateCurrencyDocument(usd, DocClassMT100, {{u"Amount"_s, u"100.5"_s}},
                                    QDate(2024, 3, 6));
         }},
        {"1C import",
         [] {
             ASSERT_EQ(ImportOneCFile(
                           testDataPath(u"1c/xini1_sample5_1c_to_bank_tax_utf8.txt"_s))
                           .stored,
                       6);
         }},
        {"the bank's list: payments received",
         [&] {
             credit = WritePaymentDocument(0, rub, listed(501, statementDay, 300.25, false, true));
             WritePaymentDocument(0, rub, listed(502, QDate(2024, 3, 7), 45, false, false));
         }},
        {"the bank's list completes a typed order (new amount, date, icon)",
         [&] { WritePaymentDocument(order, rub, listed(503, QDate(2024, 3, 8), 12000, true, true)); }},
        {"status, icon and colour",
         [&] { SetDocumentStatus(credit, u"Отправлен"_s, 0, true, u"OUTBOX"_s); }},
        {"edits of the amount, the date, the sign and the direction",
         [&] {
             ExecSQL(u"UPDATE Documents SET Amount=Amount+0.0001 WHERE AccountID="_s +
                     IntToText(rub));
             ExecSQL(u"UPDATE Documents SET TheDate=#03/09/2024# WHERE ID="_s + IntToText(credit));
             // Each column alone: a change of any one moves the document.
             ExecSQL(u"UPDATE Documents SET Sign=-Sign WHERE AccountID="_s + IntToText(usd));
             ExecSQL(u"UPDATE Documents SET Direction=1-Direction WHERE AccountID="_s +
                     IntToText(usd));
         }},
        {"a document moved to another account",
         [&] { ExecSQL(u"UPDATE Documents SET AccountID="_s + IntToText(usd) + u" WHERE ID="_s +
                       IntToText(order)); }},
        {"documents without an amount, a sign, a direction, a date or an account",
         [&] {
             ExecSQL(u"INSERT INTO Documents (AccountID, TheDate, Direction, Sign, Amount) VALUES "
                     "(%1, #03/06/2024#, NULL, NULL, 5), (%1, #03/06/2024#, 0, -1, NULL), "
                     "(%1, NULL, 0, -1, 6), (NULL, #03/06/2024#, 0, -1, 7)"_s.arg(rub));
             ExecSQL(u"UPDATE Documents SET TheDate=NULL WHERE Amount=5"_s);
             ExecSQL(u"UPDATE Documents SET TheDate=#03/06/2024#, AccountID=%1 WHERE Amount IN "
                     "(6, 7)"_s.arg(rub));
         }},
        {"a date with a time of day",
         [&] {
             ExecSQL(u"INSERT INTO Documents (AccountID, TheDate, Direction, Sign, Amount) VALUES "
                     "(%1, #03/31/2024 10:30:00#, 0, -1, 9)"_s.arg(rub));
         }},
        {"deletion from the list",
         [&] {
             const DeletionResult result = DeleteRecords(
                 u"Documents"_s, {credit, order}, u"Admin"_s, [] { return true; }, [&] {
                     for (const qint64 id : {credit, order})
                         DeleteTableRow(u"Documents"_s, u"ID"_s, id);
                 });
             EXPECT_TRUE(result.deleted);
         }},
        {"another workstation's writes",
         [&] {
             auto other = Database::open(installation.path());
             Query(*other, u"INSERT INTO Documents (AccountID, TheDate, Direction, Sign, Amount) "
                           "VALUES (%1, #03/06/2024#, 0, -1, 11.11)"_s.arg(rub))
                 .exec();
             Query(*other, u"DELETE FROM Documents WHERE TheDate=#03/31/2024# AND AccountID="_s +
                               IntToText(rub))
                 .exec();
         }},
        {"a transaction taken back",
         [&] {
             DbTransaction transaction;
             paymentOrder(QDate(2024, 3, 6), u"999"_s);
             ExecSQL(u"DELETE FROM Documents WHERE AccountID="_s + IntToText(usd));
         }},
    };
    for (const auto &step : steps) {
        step.write();
        expectSumsAgree(step.path);
    }
    // Every account's documents gone, no sums are left behind.
    ExecSQL(u"DELETE FROM Documents"_s);
    EXPECT_EQ(ScalarInt(u"SELECT COUNT(*) FROM DocumentDaySums"_s), 0);
}

TEST_F(DocumentTotals, AnInstallationWithoutTheSumsGetsThemWhenOpened)
{
    const QDate statementDay(2024, 3, 5);
    const qint64 confirmed = paymentOrder(statementDay, u"100.25"_s);
    paymentOrder(QDate(2024, 3, 6), u"20"_s);
    // Rows as an earlier version left them: before the sums were kept, and
    // an order saved without its sign (mended on the same opening).
    for (const char *trigger : {"DocumentDaySums_Insert", "DocumentDaySums_Delete",
                                "DocumentDaySums_Update"})
        ExecSQL(u"DROP TRIGGER "_s + QString::fromLatin1(trigger) +
                (installation.isPostgres() ? u" ON Documents"_s : QString()));
    ExecSQL(u"DROP TABLE DocumentDaySums"_s);
    SetDocumentStatus(confirmed, u"Проведено банком"_s, 0, true, u"OK"_s);
    ExecSQL(u"INSERT INTO Documents (AccountID, DocClass, Direction, Sign, Status, TheDate, "
            "Amount) VALUES (%1, 101, 0, NULL, 'Новый', #03/07/2024#, 30.5)"_s.arg(rub));
    ASSERT_TRUE(DocumentDaySumsMissing());

    MendInstallation();
    EXPECT_FALSE(DocumentDaySumsMissing());
    expectSumsAgree("built on opening");
    // The triggers came with the table; opening again builds nothing twice.
    paymentOrder(QDate(2024, 3, 8), u"1.5"_s);
    ExecSQL(u"UPDATE Documents SET Amount=40 WHERE Amount=20"_s);
    ExecSQL(u"DELETE FROM Documents WHERE Amount=30.5"_s);
    MendInstallation();
    expectSumsAgree("written after it");
}

} // namespace
