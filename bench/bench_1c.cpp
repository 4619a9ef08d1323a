// The 1C exchange at the size of a busy month: import of a file of 10 000
// payment orders into an installation, and export of 10 000 documents
// through the "1C.EXPORT" template. Prints Google Benchmark's table, then
// the seconds of each against its target of 2 s.
#include "SourceDir.h"
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Codepage.h"
#include "data/Database.h"
#include "data/Query.h"
#include "exchange/OneCExport.h"
#include "exchange/OneCImport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

// The import and read checks compare against this count, and the export passes IDs 1 through
// DocumentCount, taking them to be the documents the import just stored in a fresh installation.
constexpr int DocumentCount = 10000;
// Appears in the file header and in each document's payer account, and is inserted into Accounts
// by freshInstallation, so the imported documents have an account of the installation to belong
// to.
const QString kAccount = QStringLiteral("40702810900000000001");

// Set by main to a QTemporaryDir on its stack, so every helper that builds a path must run inside
// main after that assignment.
QTemporaryDir *g_dir = nullptr;
// Wall and processor seconds of the last run; the machine may be shared, so
// both are printed.
double g_importSeconds = 0, g_importCpu = 0;
// Each benchmark runs one iteration, so these hold that single run's figures when main prints the
// summary; a skipped or filtered benchmark leaves them at 0.
double g_exportSeconds = 0, g_exportCpu = 0;

double cpuSeconds()
{
    // std::clock counts processor time of the process, not wall time, so dividing by
    // CLOCKS_PER_SEC gives the CPU seconds printed beside the QElapsedTimer seconds.
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// A file as an accounting program writes it: header and full sections.
QString exchangeFile(int documents)
{
    QString text =
        QStringLiteral("1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка=Windows\r\n"
                       "РасчСчет=%1\r\nДокумент=Платежное поручение\r\n")
            .arg(kAccount);
    for (int i = 1; i <= documents; ++i) {
        // Each .arg replaces every occurrence of its marker, so document 3 gets Номер=3,
        // Сумма=1003.50 and Получатель1=ООО Получатель 3, with kAccount as payer account.
        text +=
            QStringLiteral(
                "СекцияДокумент=Платежное поручение\r\nНомер=%1\r\nДата=05.03.2024\r\n"
                "Сумма=%2.50\r\nПлательщикСчет=%3\r\nПлательщик=ИНН 7701234567 ООО Ромашка\r\n"
                "ПлательщикИНН=7701234567\r\nПлательщикКПП=770101001\r\nПлательщик1=ООО Ромашка\r\n"
                "ПлательщикБанк1=ПАО БАНК\r\nПлательщикБанк2=г. "
                "Москва\r\nПлательщикБИК=044525999\r\n"
                "ПлательщикКорсчет=30101810400000000999\r\nПолучательСчет=40702810600000000077\r\n"
                "ПолучательИНН=2901234567\r\nПолучательКПП=290101001\r\n"
                "Получатель1=ООО Получатель %1\r\nПолучательБанк1=АО Север\r\n"
                "ПолучательБИК=041117001\r\nПолучательКорсчет=30101810100000000601\r\n"
                "ВидОплаты=01\r\nОчередность=5\r\nСтатусСоставителя=01\r\n"
                "ПоказательКБК=18210102010011000110\r\nОКАТО=45381000\r\nПоказательОснования=ТП\r\n"
                "ПоказательПериода=МС.02.2024\r\nПоказательНомера=0\r\nПоказательДаты=05.03."
                "2024\r\n"
                "Код=0\r\nНазначениеПлатежа=Оплата по счету %1 НДС не "
                "облагается\r\nКонецДокумента\r\n")
                .arg(i)
                .arg(1000 + i)
                .arg(kAccount);
    }
    return text + QStringLiteral("КонецФайла\r\n");
}

// A fresh installation with the account, opened as the program's connection.
QString freshInstallation(const QString &name)
{
    const QString path = g_dir->filePath(name);
    // The file is removed first so CreateInstallation always starts from an empty database,
    // whatever an earlier call left under the same name.
    QFile::remove(path);
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
    TData::instance().OpenDatabase(path);
    TData::instance().login().CurrentUser = QStringLiteral("Admin");
    // The templates are loaded from the source tree, which is where the export finds its 1C.EXPORT
    // template.
    LoadTemplateFolder(Database::current(),
                       QStringLiteral(TALIRON_SOURCE_DIR "/db/seed/templates"));
    TableRecord account(QStringLiteral("Accounts"));
    account.setValue(QStringLiteral("Designation"), kAccount);
    account.insert();
    return path;
}

QString writeExchangeFile()
{
    const QString file = g_dir->filePath(QStringLiteral("kl_to_1c.txt"));
    // The file is built once and reused by all three benchmarks; it is written in CP1251 because
    // its header declares Кодировка=Windows.
    if (!QFile::exists(file)) {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(toCp1251(exchangeFile(DocumentCount)));
    }
    return file;
}

// Reading alone: the share of the import that is not the database's.
void BM_Read10000(benchmark::State &state)
{
    QFile in(writeExchangeFile());
    in.open(QIODevice::ReadOnly);
    // The file is read before the loop, so only ReadOneCPayments is timed.
    const QByteArray bytes = in.readAll();
    for (auto _ : state) {
        const OneCFileContents contents = ReadOneCPayments(bytes);
        if (contents.payments.size() != DocumentCount)
            state.SkipWithError("not every document was read");
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_Read10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Import10000(benchmark::State &state)
{
    const QString file = writeExchangeFile();
    int run = 0;
    for (auto _ : state) {
        // Building the installation is kept out of the timing, and the numbered file name gives
        // each iteration a database of its own.
        state.PauseTiming();
        freshInstallation(QStringLiteral("import%1.db").arg(++run));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        const OneCImportResult result = ImportOneCFile(file);
        g_importSeconds = double(timer.nsecsElapsed()) / 1e9;
        g_importCpu = cpuSeconds() - cpu;
        if (result.stored != DocumentCount)
            state.SkipWithError("not every document was stored");
        state.PauseTiming();
        TData::instance().CloseDatabase();
        state.ResumeTiming();
    }
    // kIsIterationInvariantRate multiplies the value by the iterations and divides by the time:
    // one iteration of 2.5 s gives 4 000 documents/s.
    state.counters["documents/s"] =
        benchmark::Counter(DocumentCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Import10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Export10000(benchmark::State &state)
{
    // The installation and the import that fills it run before the loop, so only ExportOneCFile is
    // timed.
    freshInstallation(QStringLiteral("export.db"));
    if (ImportOneCFile(writeExchangeFile()).stored != DocumentCount) {
        state.SkipWithError("the documents to export were not stored");
        return;
    }
    QList<qint64> ids;
    for (qint64 id = 1; id <= DocumentCount; ++id)
        ids.append(id);
    const QString out = g_dir->filePath(QStringLiteral("export.txt"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        ExportOneCFile(out, 1, ids);
        g_exportSeconds = double(timer.nsecsElapsed()) / 1e9;
        g_exportCpu = cpuSeconds() - cpu;
    }
    state.counters["documents/s"] =
        benchmark::Counter(DocumentCount, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file kB"] = double(QFile(out).size()) / 1024;
    // The database stays open through the loop because every iteration exports from it.
    TData::instance().CloseDatabase();
}
BENCHMARK(BM_Export10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The temporary directory lives until main returns, so the databases and files the benchmarks
    // wrote are removed with it.
    QTemporaryDir dir;
    g_dir = &dir;
    // Initialize takes Google Benchmark's own flags out of argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary is printed after all benchmarks have run, from the globals the timed loops left
    // behind.
    std::printf("\n%-32s %9s %9s %8s\n", "1C exchange, 10 000 documents", "seconds", "CPU s",
                "target");
    std::printf("%-32s %9.3f %9.3f %8s\n", "import of one file", g_importSeconds, g_importCpu,
                "2 s");
    std::printf("%-32s %9.3f %9.3f %8s\n", "export through 1C.EXPORT", g_exportSeconds, g_exportCpu,
                "2 s");
    return 0;
}
