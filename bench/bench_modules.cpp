// Opening a documents list: from the query to the first screen of rows, and
// to the totals, for 1 000, 20 000 and 200 000 documents of one account, on a
// SQLite file and (when a server can be started, see tests/common/PgServer.h)
// on a PostgreSQL database of a private server on the same machine.
#include "app/Installation.h"
#include "common/PgServer.h"
#include "data/Database.h"
#include "data/SqliteEngine.h"
#include "data/Query.h"
#include "modules/ModuleSql.h"
#include "modules/RowModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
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
    db.engine().executeNative(
        QStringLiteral("INSERT INTO documents (accountid,docclass,direction,sign,docnumber,thedate,"
                       "beneficiary,amount,status,color) SELECT 7,101,0,-1,1 + i % 999,"
                       "to_char(DATE '2024-01-01' + (i % 365), 'YYYY-MM-DD 00:00:00'),"
                       "'ООО «Поставщик»',100.0 + i % 5000,'Новый',3487029 "
                       "FROM generate_series(0, %1) AS i; ANALYZE documents")
            .arg(documents - 1));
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
        fillPostgres(*slot->db, documents);
    }
    if (!slot) {
        slot = std::make_unique<Installation>();
        const QString path = slot->dir.filePath(QStringLiteral("bench.db"));
        CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
        slot->db = Database::open(path);
        DbTransaction transaction(*slot->db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(
            static_cast<SqliteEngine &>(slot->db->engine()).handle(),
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
    Database *db = installation(int(state.range(0)), state.range(1) != 0);
    if (!db) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    Database::setCurrent(db);
    for (auto _ : state) {
        RowModel model;
        const ModuleSqlBuilder list = listSql();
        model.load(list.sql(), list.unorderedSql());
        for (int row = 0; row < 40 && row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
        }
    }
    Database::setCurrent(nullptr);
}

void BM_FirstScreenAndTotals(benchmark::State &state)
{
    Database *db = installation(int(state.range(0)), state.range(1) != 0);
    if (!db) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    Database::setCurrent(db);
    for (auto _ : state) {
        RowModel model;
        const ModuleSqlBuilder list = listSql();
        model.load(list.sql(), list.unorderedSql());
        benchmark::DoNotOptimize(model.data(model.index(0, 0)));
        benchmark::DoNotOptimize(model.totals({QStringLiteral("Amount")}));
    }
    Database::setCurrent(nullptr);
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    std::map<std::string, double> ms;
    for (const auto &[name, figure] : summary.figures)
        ms[name] = figure.realMs;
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
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    g_installations.clear(); // the private server stops with the process
    return 0;
}
