// The documents list of an account with 200 000 documents: the balance under
// the list, and sending 1 000 selected documents (message, out-box row,
// status and history row each).
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Database.h"
#include "data/SqliteEngine.h"
#include "data/Query.h"
#include "documents/AccountBalance.h"
#include "documents/DocumentQueue.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

constexpr int Documents = 200000;
constexpr int Selected = 1000;
constexpr int BalanceRuns = 50;

const QDate FirstDay(2022, 1, 1);
const QDate LastDay(2024, 12, 31);
// Account 1 got its last statement the day before the last day; account 2,
// the same documents' twin for a worst case, half a year before.

// Documents over three years for account 1 (200 000) and a few for account
// 2; all but the last ten days' documents are executed ("OK"), those are new.
void fillDocuments(Database &db)
{
    DbTransaction transaction(db);
    db.executeScript(QStringLiteral("INSERT INTO Accounts (Designation,Balance,BalanceDate) VALUES "
                                    "('40702810900000000001',1000000,'2024-12-30 00:00:00'),"
                                    "('40702810900000000003',1000000,'2024-06-30 00:00:00')"));
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(static_cast<SqliteEngine &>(db.engine()).handle(),
                       "INSERT INTO Documents (AccountID,DocClass,Direction,Sign,DocNumber,TheDate,"
                       "Beneficiary,BeneficiaryAccount,Details,Amount,Status,IconName,OperType,"
                       "Queue) VALUES (1,101,?,?,?,?,'ООО «Поставщик»','40702810500000000002',"
                       "'Оплата по счету 15 от 01.02.2024, НДС не облагается',?,'Новый',?,1,5)",
                       -1, &stmt, nullptr);
    const int days = int(FirstDay.daysTo(LastDay)) + 1;
    for (int i = 0; i < Documents; ++i) {
        const QDate date = FirstDay.addDays(qint64(i) * days / Documents);
        const QByteArray dateText = date.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
        const bool credit = i % 7 == 0;
        sqlite3_bind_int(stmt, 1, credit ? 1 : 0);
        sqlite3_bind_int(stmt, 2, credit ? 1 : -1);
        sqlite3_bind_int(stmt, 3, 1 + i % 999);
        sqlite3_bind_text(stmt, 4, dateText.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 5, 100.0 + i % 5000);
        if (date <= LastDay.addDays(-10))
            sqlite3_bind_text(stmt, 6, "OK", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(stmt, 6);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // Account 2 holds the same documents: its old statement leaves half a
    // year of them to add up.
    db.executeScript(QStringLiteral(
        "INSERT INTO Documents "
        "(AccountID,DocClass,Direction,Sign,DocNumber,TheDate,Amount,IconName) "
        "SELECT 2,DocClass,Direction,Sign,DocNumber,TheDate,Amount,"
        "CASE WHEN TheDate<='2024-06-30 00:00:00' THEN 'OK' END FROM Documents WHERE AccountID=1"));
    transaction.commit();
}

// Median and worst time of the balance of an account, in milliseconds.
std::pair<double, double> timeBalance(qint64 accountId, AccountBalance &balance)
{
    std::vector<double> ms;
    for (int run = 0; run < BalanceRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        balance = ComputeAccountBalance(accountId, LastDay);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"),
                       DefaultSeedFolders());
    {
        auto db = Database::open(path);
        fillDocuments(*db);
    }
    TData &data = TData::instance();
    data.OpenDatabase(path);
    data.login().CurrentUser = QStringLiteral("Admin");
    LoadSettingsPool();

    AccountBalance recent;
    AccountBalance old;
    const auto [recentMedian, recentWorst] = timeBalance(1, recent);
    const auto [oldMedian, oldWorst] = timeBalance(2, old);

    // The newest outgoing documents, as a user would select them.
    QList<qint64> ids;
    const auto selection =
        OpenQuery(QStringLiteral("SELECT TOP %1 [ID] FROM [Documents] WHERE [AccountID]=1 "
                                 "AND [Direction]=0 AND [IconName] IS NULL ORDER BY [ID] DESC")
                      .arg(Selected));
    for (; !selection->eof(); selection->next())
        ids.append(selection->field(0).asInteger());
    QElapsedTimer timer;
    timer.start();
    int queued = 0;
    for (const qint64 id : std::as_const(ids))
        queued += SendDocument(id).queued ? 1 : 0;
    const double sendMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("documents of the account: %d (2022-2024)\n", Documents);
    std::printf("balance, statement of the day before: median %.2f ms, worst %.2f ms over %d runs "
                "(target < 20 ms); running balance %.2f\n",
                recentMedian, recentWorst, BalanceRuns, recent.running);
    std::printf("balance, statement half a year old (~33 000 documents to add): median %.2f ms, "
                "worst %.2f ms; running balance %.2f\n",
                oldMedian, oldWorst, old.running);
    std::printf("send %d selected documents: %.0f ms, %.2f ms each, %d queued (target < 5000 ms)\n",
                int(ids.size()), sendMs, sendMs / std::max<qsizetype>(1, ids.size()), queued);
    data.CloseDatabase();
    return 0;
}
