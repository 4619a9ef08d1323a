// The cost of the Jet dialect layer: a list query and a total over a
// 100 000-row Documents table, through the program's query layer (translation
// included) next to the same statements written for SQLite and run on the
// raw engine, and the Jet text on PostgreSQL (a private server on the same
// machine, when one can be started). Prints Google Benchmark's table and the
// ratios.
#include "app/Installation.h"
#include "common/PgServer.h"
#include "data/Database.h"
#include "data/SqliteEngine.h"
#include "data/Query.h"
#include "data/SqlDialect.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

const QString kJetList = QStringLiteral(
    "SELECT * FROM [v_Documents]\n WHERE [TheDate] BETWEEN #03/01/2024# AND #03/31/2024#\n"
    " AND ([#AccountID]=7)\nORDER BY [TheDate] DESC");
const char *kSqliteList =
    "SELECT * FROM [v_Documents]\n WHERE [TheDate] BETWEEN '2024-03-01 00:00:00' AND "
    "'2024-03-31 00:00:00'\n AND ([#AccountID]=7)\nORDER BY [TheDate] DESC";
const QString kJetSum =
    QStringLiteral("SELECT SUM([Amount]*[Sign]) AS [V] FROM [Documents] WHERE [AccountID]=7 AND "
                   "[TheDate] BETWEEN #01/01/2024# AND #06/30/2024#");
const char *kSqliteSum =
    "SELECT SUM([Amount]*[Sign]) AS [V] FROM [Documents] WHERE [AccountID]=7 AND "
    "[TheDate] BETWEEN '2024-01-01 00:00:00' AND '2024-06-30 00:00:00'";

Database *g_db = nullptr;
Database *g_pg = nullptr;

// The same rows as fill() gives, made by the server itself.
void fillPostgres(Database &db)
{
    db.engine().executeNative(QStringLiteral(
        "INSERT INTO documents (accountid,docclass,direction,sign,docnumber,thedate,beneficiary,"
        "amount,status,details) SELECT 1 + i % 10,101,0,CASE WHEN i % 3 = 0 THEN 1.0 ELSE -1.0 "
        "END,1 + i % 999,to_char(DATE '2022-01-01' + (i % 1095), 'YYYY-MM-DD 00:00:00'),"
        "'ООО «Поставщик»',1000.0 + i % 5000,'Новый',"
        "'Оплата по счету № 15 от 01.03.2024, НДС не облагается' "
        "FROM generate_series(0, 99999) AS i; ANALYZE documents"));
}

void fill(Database &db)
{
    DbTransaction transaction(db);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(static_cast<SqliteEngine &>(db.engine()).handle(),
                       "INSERT INTO Documents (AccountID,DocClass,Direction,Sign,DocNumber,TheDate,"
                       "Beneficiary,Amount,Status,Details) VALUES (?,101,0,?,?,?,?,?,'Новый',?)",
                       -1, &stmt, nullptr);
    for (int i = 0; i < 100000; ++i) {
        const QDate day = QDate(2022, 1, 1).addDays(i % 1095);
        const QByteArray date = day.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
        sqlite3_bind_int(stmt, 1, 1 + i % 10);
        sqlite3_bind_double(stmt, 2, i % 3 == 0 ? 1.0 : -1.0);
        sqlite3_bind_int(stmt, 3, 1 + i % 999);
        sqlite3_bind_text(stmt, 4, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 5, "ООО «Поставщик»", -1, SQLITE_STATIC);
        sqlite3_bind_double(stmt, 6, 1000.0 + i % 5000);
        sqlite3_bind_text(stmt, 7, "Оплата по счету № 15 от 01.03.2024, НДС не облагается", -1,
                          SQLITE_STATIC);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    transaction.commit();
}

void rawQuery(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(static_cast<SqliteEngine &>(g_db->engine()).handle(), sql, -1, &stmt,
                       nullptr);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
}

void BM_ListJetLayer(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize([] {
            Query q(*g_db, kJetList);
            q.open();
            return q.recordCount();
        }());
    state.SetItemsProcessed(state.iterations());
}

void BM_ListSqliteLayer(benchmark::State &state)
{
    const QString sql = QString::fromUtf8(kSqliteList);
    for (auto _ : state) {
        Query q(*g_db, sql);
        q.setJetDialect(false);
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListSqliteDirect(benchmark::State &state)
{
    for (auto _ : state)
        rawQuery(kSqliteList);
    state.SetItemsProcessed(state.iterations());
}

void BM_SumJetLayer(benchmark::State &state)
{
    for (auto _ : state) {
        Query q(*g_db, kJetSum);
        q.open();
        benchmark::DoNotOptimize(q.value(0));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SumSqliteLayer(benchmark::State &state)
{
    const QString sql = QString::fromUtf8(kSqliteSum);
    for (auto _ : state) {
        Query q(*g_db, sql);
        q.setJetDialect(false);
        q.open();
        benchmark::DoNotOptimize(q.value(0));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SumSqliteDirect(benchmark::State &state)
{
    for (auto _ : state)
        rawQuery(kSqliteSum);
    state.SetItemsProcessed(state.iterations());
}

void BM_ListJetPostgres(benchmark::State &state)
{
    if (!g_pg) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    for (auto _ : state) {
        Query q(*g_pg, kJetList);
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SumJetPostgres(benchmark::State &state)
{
    if (!g_pg) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    for (auto _ : state) {
        Query q(*g_pg, kJetSum);
        q.open();
        benchmark::DoNotOptimize(q.value(0));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TranslateOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SqlDialect::translate(kJetList));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ListJetLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListSqliteLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListSqliteDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SumJetLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SumSqliteLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SumSqliteDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListJetPostgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SumJetPostgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TranslateOnly)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per statement for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e6; // microseconds
    }
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
    auto db = Database::open(path);
    fill(*db);
    g_db = db.get();
    std::unique_ptr<Database> pg;
    if (PgTestServer *server = PgTestServer::instance()) {
        const QString connection = server->createDatabase();
        CreateInstallation(connection, QStringLiteral("Admin"), QStringLiteral("bench"), {});
        pg = Database::open(connection);
        fillPostgres(*pg);
        g_pg = pg.get();
    }

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &s = reporter.m_seconds;
    // Statements per second: the Jet text through the program's layer, the same
    // statement written for SQLite through the layer without translation, and
    // the SQLite text on the bare engine (no values kept). The first ratio is
    // the cost of the translation; the second adds keeping the rows as values.
    std::printf("\n%-36s %10s %12s %12s %11s %11s %12s %9s\n", "statement (100 000 documents)",
                "Jet/s", "SQLite/s", "engine/s", "Jet:SQLite", "Jet:engine", "PostgreSQL/s",
                "PG:Jet");
    auto row = [&](const char *label, const std::string &prefix) {
        const std::string jet = prefix + "JetLayer", lite = prefix + "SqliteLayer",
                          direct = prefix + "SqliteDirect", pgName = prefix + "JetPostgres";
        if (!s.count(jet) || !s.count(lite) || !s.count(direct))
            return;
        const double pgSeconds = s.count(pgName) ? s[pgName] : 0;
        std::printf("%-36s %10.0f %12.0f %12.0f %10.2fx %10.2fx %12.0f %8.2fx\n", label,
                    1.0 / s[jet], 1.0 / s[lite], 1.0 / s[direct], s[jet] / s[lite],
                    s[jet] / s[direct], pgSeconds > 0 ? 1.0 / pgSeconds : 0.0,
                    pgSeconds > 0 ? pgSeconds / s[jet] : 0.0);
    };
    row("list of a month, one account", "BM_List");
    row("half-year movement SUM(Amount*Sign)", "BM_Sum");
    if (s.count("BM_TranslateOnly"))
        std::printf("translation alone: %.1f us per statement\n", s["BM_TranslateOnly"] * 1e6);
    g_db = nullptr;
    g_pg = nullptr;
    return 0;
}
