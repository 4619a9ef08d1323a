// Opening a documents list: from the query to the first screen of rows, and
// to the totals, for 1 000, 20 000 and 200 000 documents of one account.
#include "app/Installation.h"
#include "data/Database.h"
#include "data/Query.h"
#include "modules/ModuleSql.h"
#include "modules/RowModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

struct Installation
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

std::map<int, std::unique_ptr<Installation>> g_installations;

Database &installation(int documents)
{
    auto &slot = g_installations[documents];
    if (!slot) {
        slot = std::make_unique<Installation>();
        const QString path = slot->dir.filePath(QStringLiteral("bench.db"));
        CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
        slot->db = Database::open(path);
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
    return *slot->db;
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
    Database &db = installation(int(state.range(0)));
    Database::setCurrent(&db);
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
    Database &db = installation(int(state.range(0)));
    Database::setCurrent(&db);
    for (auto _ : state) {
        RowModel model;
        const ModuleSqlBuilder list = listSql();
        model.load(list.sql(), list.unorderedSql());
        benchmark::DoNotOptimize(model.data(model.index(0, 0)));
        benchmark::DoNotOptimize(model.totals({QStringLiteral("Amount")}));
    }
    Database::setCurrent(nullptr);
}

BENCHMARK(BM_FirstScreen)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreenAndTotals)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

class Summary : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    auto &ms = summary.m_ms;
    std::printf("\n%-12s %18s %18s\n", "documents", "first screen, ms", "+ totals, ms");
    for (int n : {1000, 20000, 200000}) {
        const std::string a = "BM_FirstScreen/" + std::to_string(n);
        const std::string b = "BM_FirstScreenAndTotals/" + std::to_string(n);
        std::printf("%-12d %18.1f %18.1f\n", n, ms[a], ms[b]);
    }
    if (ms["BM_FirstScreen/20000"] > 0)
        std::printf("growth 20 000 -> 200 000: %.1fx (first screen), %.1fx (with totals)\n",
                    ms["BM_FirstScreen/200000"] / ms["BM_FirstScreen/20000"],
                    ms["BM_FirstScreenAndTotals/200000"] / ms["BM_FirstScreenAndTotals/20000"]);
    g_installations.clear();
    return 0;
}
