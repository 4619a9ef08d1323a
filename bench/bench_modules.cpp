// Opening a documents list: from the query to the first screen of rows, and
// to the totals, for 1 000, 20 000 and 200 000 documents of one account, on a
// SQLite file and (when a server can be started, see tests/common/PgServer.h)
// on a PostgreSQL database of a private server on the same machine; the
// balance under the list (a statement at the start of the year), and what a
// document write costs: 10 000 documents inserted one statement at a time.
#include "app/Installation.h"
#include "common/PgServer.h"
#include "data/Database.h"
#include "documents/AccountBalance.h"
#include "documents/DocumentTotals.h"
#include "data/PgConnection.h"
#include "data/Query.h"
#include "modules/ModuleSql.h"
#include "modules/RowModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include "GoalRow.h"
#include "MedianReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

struct Installation
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

std::map<std::pair<int, bool>, std::unique_ptr<Installation>> g_installations;

// The same rows as the SQLite installation gets, made by the server itself.
void fillPostgres(Database &db, int documents)
{
    db.pg().executeNative(
        QStringLiteral("INSERT INTO documents (accountid,docclass,direction,sign,docnumber,thedate,"
                       "beneficiary,amount,status,color) SELECT 7,101,0,-1,1 + i % 999,"
                       "to_char(DATE '2024-01-01' + (i % 365), 'YYYY-MM-DD 00:00:00'),"
                       "'ООО «Поставщик»',100.0 + i % 5000,'Новый',3487029 "
                       "FROM generate_series(0, %1) AS i; ANALYZE documents")
            .arg(documents - 1));
}

// Account 7 with its last statement at the start of the year, so that the
// balance under the list adds the whole year's documents.
void addAccount(Database &db)
{
    Query account(db, QStringLiteral("INSERT INTO Accounts (ID, Designation, Balance, BalanceDate) "
                                     "VALUES (7, '40702810900000002857', 1000000, #01/01/2024#)"));
    account.exec();
}

Database *installation(int documents, bool postgres)
{
    auto &slot = g_installations[{documents, postgres}];
    if (!slot && postgres) {
        PgTestServer *server = PgTestServer::instance();
        if (!server)
            return nullptr;
        slot = std::make_unique<Installation>();
        const QString connection = server->createDatabase();
        CreateInstallation(connection, QStringLiteral("Admin"), QStringLiteral("bench"), {});
        slot->db = Database::open(connection);
        addAccount(*slot->db);
        if (documents > 0)
            fillPostgres(*slot->db, documents);
    }
    if (!slot) {
        slot = std::make_unique<Installation>();
        const QString path = slot->dir.filePath(QStringLiteral("bench.db"));
        CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
        slot->db = Database::open(path);
        addAccount(*slot->db);
        DbTransaction transaction(*slot->db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(
            slot->db->handle(),
            "INSERT INTO Documents (AccountID,DocClass,Direction,Sign,DocNumber,TheDate,"
            "Beneficiary,Amount,Status,Color) VALUES (7,101,0,-1,?,?,'ООО «Поставщик»',?,"
            "'Новый',3487029)",
            -1, &stmt, nullptr);
        for (int i = 0; i < documents; ++i) {
            const QByteArray date = QDate(2024, 1, 1)
                                        .addDays(i % 365)
                                        .toString(QStringLiteral("yyyy-MM-dd 00:00:00"))
                                        .toUtf8();
            sqlite3_bind_int(stmt, 1, 1 + i % 999);
            sqlite3_bind_text(stmt, 2, date.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, 3, 100.0 + i % 5000);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        transaction.commit();
    }
    return slot->db.get();
}

// The installation of a benchmark as the program's connection while it runs;
// none (the benchmark skipped) when no PostgreSQL server can be started.
struct CurrentInstallation
{
    CurrentInstallation(benchmark::State &state, int documents, bool postgres)
        : db(installation(documents, postgres))
    {
        if (db)
            Database::setCurrent(db);
        else
            state.SkipWithError("no PostgreSQL server");
    }
    ~CurrentInstallation() { Database::setCurrent(nullptr); }
    Database *db;
};

ModuleSqlBuilder listSql()
{
    ModuleSqlBuilder builder(QStringLiteral("v_Documents"));
    builder.addPeriod(QStringLiteral("[TheDate] BETWEEN #01/01/2024# AND #12/31/2024#"));
    builder.addFilter(QStringLiteral("[#AccountID]=7"));
    builder.setOrder(QStringLiteral("[TheDate],[#ID]"));
    return builder;
}

void BM_FirstScreen(benchmark::State &state)
{
    const CurrentInstallation current(state, int(state.range(0)), state.range(1) != 0);
    if (!current.db)
        return;
    for (auto _ : state) {
        RowModel model;
        const ModuleSqlBuilder list = listSql();
        model.load(list.sql(), list.unorderedSql());
        for (int row = 0; row < 40 && row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
        }
    }
}

void BM_FirstScreenAndTotals(benchmark::State &state)
{
    const CurrentInstallation current(state, int(state.range(0)), state.range(1) != 0);
    if (!current.db)
        return;
    for (auto _ : state) {
        RowModel model;
        const ModuleSqlBuilder list = listSql();
        model.load(list.sql(), list.unorderedSql());
        benchmark::DoNotOptimize(model.data(model.index(0, 0)));
        // The totals as the documents module reads them (TpiDocuments::ListTotals).
        DocumentListScope scope;
        scope.accountId = 7;
        scope.from = QDate(2024, 1, 1);
        scope.to = QDate(2024, 12, 31);
        benchmark::DoNotOptimize(DocumentListAmount(scope));
    }
}

void BM_Balance(benchmark::State &state)
{
    const CurrentInstallation current(state, int(state.range(0)), state.range(1) != 0);
    if (!current.db)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeAccountBalance(7, QDate(2024, 12, 31)));
}

// 10 000 documents, each its own INSERT through the program's statements, in
// one transaction (as an import writes them), into an installation of its own:
// as it is, and without the triggers that keep the per-day sums (what they
// add to a write).
void BM_InsertDocuments(benchmark::State &state)
{
    const bool daySums = state.range(1) != 0;
    const CurrentInstallation current(state, daySums ? 0 : -1, state.range(0) != 0);
    if (!current.db)
        return;
    Database &db = *current.db;
    if (!daySums && db.tableNames().contains(kDocumentDaySumsTable, Qt::CaseInsensitive)) {
        for (const char *trigger :
             {"DocumentDaySums_Insert", "DocumentDaySums_Delete", "DocumentDaySums_Update"})
            Query(db, QStringLiteral("DROP TRIGGER %1%2")
                          .arg(QString::fromLatin1(trigger),
                               db.isPostgres() ? QStringLiteral(" ON Documents") : QString()))
                .exec();
        Query(db, QStringLiteral("DROP TABLE DocumentDaySums")).exec();
    }
    int number = 0;
    for (auto _ : state) {
        DbTransaction transaction(db);
        for (int i = 0; i < 10000; ++i, ++number) {
            Query insert(db, QStringLiteral(
                                  "INSERT INTO Documents (AccountID,DocClass,Direction,Sign,DocNumber,"
                                  "TheDate,Beneficiary,Amount,Status,Color) VALUES (7,101,0,-1,:n,:d,"
                                  "'ООО «Поставщик»',:a,'Новый',3487029)"));
            insert.bind(QStringLiteral("n"), 1 + number % 999);
            insert.bind(QStringLiteral("d"), QDate(2024, 1, 1).addDays(number % 365));
            insert.bind(QStringLiteral("a"), 100.0 + number % 5000);
            insert.exec();
        }
        transaction.commit();
    }
}

// Arguments: the documents, the engine (0 SQLite, 1 PostgreSQL). Each is
// run five times and the median printed: the machine may be shared.
BENCHMARK(BM_FirstScreen)
    ->ArgsProduct({{1000, 20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstScreenAndTotals)
    ->ArgsProduct({{1000, 20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Balance)
    ->ArgsProduct({{20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Arguments: the engine, the per-day sums kept (1) or not (0). One batch per
// repetition.
BENCHMARK(BM_InsertDocuments)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    std::map<std::string, double> ms, cpuMs;
    for (const auto &[name, figure] : summary.figures) {
        ms[name] = figure.realMs;
        cpuMs[name] = figure.cpuMs;
    }
    std::printf("\nms per run (the median of the repetitions)");
    std::printf("\n%-10s %14s %14s %8s %14s %14s %8s\n", "documents", "screen SQLite",
                "screen PG", "PG/SQL", "+totals SQLite", "+totals PG", "PG/SQL");
    for (int n : {1000, 20000, 200000}) {
        const std::string a = "BM_FirstScreen/" + std::to_string(n);
        const std::string b = "BM_FirstScreenAndTotals/" + std::to_string(n);
        const double sa = ms[a + "/0"], pa = ms[a + "/1"], sb = ms[b + "/0"], pb = ms[b + "/1"];
        std::printf("%-10d %14.2f %14.2f %8.2f %14.2f %14.2f %8.2f\n", n, sa, pa,
                    sa > 0 ? pa / sa : 0.0, sb, pb, sb > 0 ? pb / sb : 0.0);
    }
    if (ms["BM_FirstScreen/20000/0"] > 0)
        std::printf("SQLite growth 20 000 -> 200 000: %.1fx (first screen), %.1fx (with totals)\n",
                    ms["BM_FirstScreen/200000/0"] / ms["BM_FirstScreen/20000/0"],
                    ms["BM_FirstScreenAndTotals/200000/0"] / ms["BM_FirstScreenAndTotals/20000/0"]);
    std::printf("balance under the list, 20 000 / 200 000: SQLite %.2f / %.2f ms, PG %.2f / %.2f ms\n",
                ms["BM_Balance/20000/0"], ms["BM_Balance/200000/0"], ms["BM_Balance/20000/1"],
                ms["BM_Balance/200000/1"]);
    // SQLite runs the triggers in this process: its CPU time shows their cost
    // apart from the disk.
    for (const auto &[engine, key] : {std::pair{"SQLite", "0"}, std::pair{"PG", "1"}}) {
        const std::string kept = std::string("BM_InsertDocuments/") + key + "/1/iterations:1";
        const std::string bare = std::string("BM_InsertDocuments/") + key + "/0/iterations:1";
        std::printf("10 000 documents inserted, %s: %.1f ms (CPU %.1f) with the per-day sums, "
                    "%.1f ms (CPU %.1f) without\n",
                    engine, ms[kept], cpuMs[kept], ms[bare], cpuMs[bare]);
    }
    const auto goal = [&ms](const char *name, const std::string &figure, const char *anchor,
                            const std::string &anchorFigure, double ratioGoal) {
        if (ms[figure] > 0)
            printGoalRow({name, ms[figure], "ms", 20.0, anchor, ms[anchorFigure], ratioGoal});
    };
    goal("documents-totals-sqlite-200k", "BM_FirstScreenAndTotals/200000/0",
         "documents-totals-sqlite-20k", "BM_FirstScreenAndTotals/20000/0", 1.5);
    goal("documents-totals-pg-200k", "BM_FirstScreenAndTotals/200000/1", "documents-totals-pg-20k",
         "BM_FirstScreenAndTotals/20000/1", 0);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    g_installations.clear(); // the private server stops with the process
    return 0;
}
