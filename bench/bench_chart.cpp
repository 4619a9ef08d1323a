// Opening the chart of an account's money: two years of daily statements of
// an account that also holds 200 000 documents, from the reading of the
// statements to the painted window (offscreen). The goal: under 200 ms.
#include "app/Installation.h"
#include "data/Database.h"
#include "data/SqliteEngine.h"
#include "data/Query.h"
#include "modules/ui/dg_AccountChart.h"

#include <QApplication>
#include <QTemporaryDir>
#include "MedianReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// The SQL in fill() writes the literal 7 as AccountID, so this constant must stay equal to it.
constexpr qint64 kAccount = 7;
const QDate kFirstDay(2025, 1, 1);
// Two years counted from 2025-01-01: the chart spans kFirstDay through kFirstDay plus 729 days,
// which is 2026-12-31.
constexpr int kDays = 730;
// Documents go to day i % kDays, so each of the 730 days gets about 274 of them.
constexpr int kDocuments = 200000;

QTemporaryDir g_dir;
// Owns the connection made current in fill(); main clears the current database before resetting
// this pointer.
std::unique_ptr<Database> g_db;

// A statement of one day as the bank writes it: balances, movements, turnovers.
QByteArray statementText(const QDate &day, double opening, double debit, double credit)
{
    const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
    QStringList lines{QStringLiteral("ACCOUNT: 40702810900000000001"),
                      QStringLiteral("Дата: %1 - %1").arg(d),
                      QStringLiteral("Входящий остаток на %1: %2").arg(d).arg(opening, 0, 'f', 2)};
    // Twenty movement lines share the day's debit equally: a debit of 1000 gives 50.00 per line.
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("|%1|%2|ООО «Поставщик»               |40702810100000000077|%3|"
                                "               |")
                     .arg(d)
                     .arg(i, 8)
                     .arg(debit / 20, 15, 'f', 2);
    // The closing balance is opening minus debit plus credit: 1000000 - 1000 + 1200 gives
    // 1000200.00.
    lines << QStringLiteral("Обороты: дебет %1, кредит %2").arg(debit, 0, 'f', 2).arg(credit, 0, 'f', 2)
          << QStringLiteral("Исходящий остаток на %1: %2")
                 .arg(d)
                 .arg(opening - debit + credit, 0, 'f', 2);
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

void fill()
{
    const QString path = g_dir.filePath(QStringLiteral("bench.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
    g_db = Database::open(path);
    Database::setCurrent(g_db.get());
    // The account is inserted with an explicit ID 7 so the document and statement inserts below
    // can name it directly.
    ExecSQL(QStringLiteral(
        "INSERT INTO Accounts (ID, Designation) VALUES (7, '40702810900000000001')"));
    // All inserts run in this one transaction, committed at the end of fill().
    DbTransaction transaction(*g_db);
    sqlite3_stmt *stmt = nullptr;
    // Prepared statements on the raw SQLite handle, bound and reused for every row; the engine is
    // cast to SqliteEngine to reach that handle.
    sqlite3_prepare_v2(static_cast<SqliteEngine &>(g_db->engine()).handle(),
                       "INSERT INTO Documents (AccountID,DocClass,Sign,DocNumber,TheDate,"
                       "ComplyDate,Beneficiary,Amount,Status) VALUES (7,101,-1,?,?,?,"
                       "'ООО «Поставщик»',?,'Проведен')",
                       -1, &stmt, nullptr);
    for (int i = 0; i < kDocuments; ++i) {
        const QDate day = kFirstDay.addDays(i % kDays);
        const QByteArray iso = day.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
        const QByteArray dmy = day.toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
        // DocNumber cycles through 1..999 and Amount through 100..5099; TheDate is bound in ISO
        // form and ComplyDate as dd.MM.yyyy.
        sqlite3_bind_int(stmt, 1, 1 + i % 999);
        // SQLITE_TRANSIENT makes SQLite copy the text, since the QByteArray is destroyed at the
        // end of each loop pass.
        sqlite3_bind_text(stmt, 2, iso.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, dmy.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 4, 100.0 + i % 5000);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(static_cast<SqliteEngine &>(g_db->engine()).handle(),
                       "INSERT INTO Statements (AccountID,Title,TheDate,Created,Statement) "
                       "VALUES (7,'Выписка',?,?,?)",
                       -1, &stmt, nullptr);
    double balance = 1000000;
    for (int i = 0; i < kDays; ++i) {
        const QDate day = kFirstDay.addDays(i);
        const double debit = 1000 + i % 700, credit = 1200 + i % 500;
        const QByteArray iso = day.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
        const QByteArray text = statementText(day, balance, debit, credit);
        // Each day's opening balance is the previous day's closing, so the two years of statements
        // chain without a gap.
        balance += credit - debit;
        sqlite3_bind_text(stmt, 1, iso.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, iso.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    transaction.commit();
}


void BM_OpenChart(benchmark::State &state)
{
    for (auto _ : state) {
        // A new chart is built in every iteration, so each timing includes reading the statements
        // and computing the figures.
        TdgAccountChart chart(kAccount, kFirstDay, kFirstDay.addDays(kDays - 1));
        chart.show();
        QApplication::processEvents();
        // grab() renders the widget, so the first paint falls inside the timed loop.
        chart.grab(); // the charts painted once
        // Using the result of the chart's figures keeps the compiler from discarding the work.
        benchmark::DoNotOptimize(chart.money().days.size());
    }
}
// Five repetitions with only the aggregates reported, which lets MedianReporter record the median
// under the name without the /repeats suffix.
BENCHMARK(BM_OpenChart)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The platform must be chosen before QApplication is constructed, so the chart paints without
    // a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The database is filled after the flags are parsed and before any benchmark starts, so the
    // filling is never timed.
    fill();
    MedianReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    // operator[] yields zeros when the benchmark was filtered out, so the line then prints 0.0 ms.
    const BenchFigure chart = summary.figures["BM_OpenChart"];
    std::printf("\nchart of an account with %d documents and %d daily statements: %.1f ms "
                "(CPU %.1f ms; median of 5; goal under 200 ms)\n",
                kDocuments, kDays, chart.realMs, chart.cpuMs);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // The current pointer is cleared before the Database it refers to is destroyed.
    Database::setCurrent(nullptr);
    g_db.reset();
    return 0;
}
