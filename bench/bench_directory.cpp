// Import of the bank directory: the real published file (1 627 banks) and
// synthetic files of 50 000 and 100 000 entries, each replacing a directory
// already loaded. Prints Google Benchmark's table, then the time and the peak
// memory each import added to the process (the rows go to the database file,
// so the peak must not grow with the file).
#include "SourceDir.h"
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Codepage.h"
#include "directory/ed807.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

QTemporaryDir *g_dir = nullptr;

const QString kRealFile =
    QStringLiteral(TALIRON_SOURCE_DIR "/tests/data/ed807/20230518_ED807_full.xml");

// Peak resident memory of the process in kB (VmHWM); resetPeak() starts a new
// measuring interval.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

long currentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A directory of `entries` banks shaped like the published one.
QString syntheticFile(int entries)
{
    const QString path = g_dir->filePath(QStringLiteral("synthetic_%1.xml").arg(entries));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"
               "<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" EDNo=\"1\" EDDate=\"2024-03-04\">");
    for (int i = 0; i < entries; ++i) {
        const QString bic = QStringLiteral("04%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString entry =
            QStringLiteral("<BICDirectoryEntry BIC=\"%1\"><ParticipantInfo NameP=\"ФИЛИАЛ "
                           "&quot;БАНК НОМЕР %2&quot; (АО) В Г. НОВОСИБИРСКЕ\" RegN=\"%2\" "
                           "CntrCd=\"RU\" Rgn=\"50\" Ind=\"630099\" Tnp=\"г\" Nnp=\"Новосибирск\" "
                           "Adr=\"ул. Красный проспект, д. %2\" DateIn=\"1994-01-20\" "
                           "PtType=\"30\" Srvcs=\"3\" XchType=\"1\" UID=\"%1\" "
                           "ParticipantStatus=\"PSAC\"/>"
                           "<Accounts Account=\"30101810%3\" RegulationAccountType=\"CRSA\" "
                           "CK=\"04\" AccountCBRBIC=\"045004001\" DateIn=\"1994-01-20\" "
                           "AccountStatus=\"ACAC\"/>"
                           "<Accounts Account=\"40116810%3\" RegulationAccountType=\"TRSA\" "
                           "CK=\"99\" AccountCBRBIC=\"045004001\" DateIn=\"2013-01-09\" "
                           "AccountStatus=\"ACAC\"/></BICDirectoryEntry>")
                .arg(bic)
                .arg(i)
                .arg(i, 12, 10, QLatin1Char('0'));
        file.write(toCp1251(entry));
    }
    file.write("</ED807>");
    return path;
}

struct Figures
{
    double seconds = 0;
    long peakAddedKb = 0;
    qint64 fileKb = 0;
    int banks = 0;
};
std::map<std::string, Figures> g_figures;

void runImport(benchmark::State &state, const std::string &label, const QString &path)
{
    ImportDirectoryFile(path); // the directory the timed imports replace
    Figures figures;
    figures.fileKb = QFile(path).size() / 1024;
    QElapsedTimer timer;
    int runs = 0;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        const long before = currentKb();
        resetPeak();
        timer.start();
        figures.banks = ImportDirectoryFile(path);
        nanoseconds += timer.nsecsElapsed();
        ++runs;
        figures.peakAddedKb = std::max(figures.peakAddedKb, peakKb() - before);
    }
    figures.seconds = runs ? double(nanoseconds) / runs / 1e9 : 0;
    state.counters["peak_added_kB"] = double(figures.peakAddedKb);
    state.counters["banks"] = figures.banks;
    g_figures[label] = figures;
}

void BM_ImportRealFile(benchmark::State &state)
{
    runImport(state, "real file 20230518", kRealFile);
}

void BM_ImportSynthetic(benchmark::State &state)
{
    runImport(state, "synthetic " + std::to_string(state.range(0)),
              syntheticFile(int(state.range(0))));
}

BENCHMARK(BM_ImportRealFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportSynthetic)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
    TData::instance().OpenDatabase(path);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-34s %8s %9s %10s %16s\n", "directory import", "banks", "file kB", "seconds",
                "peak added kB");
    for (const auto &[name, f] : g_figures)
        std::printf("%-34s %8d %9lld %10.3f %16ld\n", name.c_str(), f.banks,
                    static_cast<long long>(f.fileKb), f.seconds, f.peakAddedKb);
    std::printf("targets: real file under 0.5 s, 50 000 entries under 5 s\n");
    TData::instance().CloseDatabase();
    g_dir = nullptr;
    return 0;
}
