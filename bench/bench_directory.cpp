// Import of the bank directory: the real published file (1 627 banks) and
// synthetic files of 50 000 and 100 000 entries, each replacing a directory
// already loaded. Prints Google Benchmark's table, then the time and the peak
// memory each import added to the process (the rows go to the database file,
// so the peak must not grow with the file), and the import of 50 000 entries
// beside libxml2's own streaming parse of the same file (xmllint --stream),
// timed in turns in the same run.
#include "GoalRow.h"
#include "ProcessFigures.h"
#include "SourceDir.h"
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Codepage.h"
#include "directory/ed807.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

QTemporaryDir *g_dir = nullptr;

const QString kRealFile =
    QStringLiteral(TALIRON_SOURCE_DIR "/tests/data/ed807/20230518_ED807_full.xml");

// Peak resident memory of the process in kB (VmHWM); resetPeak() starts a new
// measuring interval.
long peakKb()
{
    return processStatusKb("VmHWM:");
}

long currentKb()
{
    return processStatusKb("VmRSS:");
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

// Reading alone, every entry handed to a sink that keeps nothing: the share of
// the import that is not the database's.
void BM_ReadSynthetic(benchmark::State &state)
{
    const QString path = syntheticFile(int(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        int bytes = 0;
        const int banks = ReadEd807(file, path, [&bytes](const BankEntry &entry) {
            bytes += int(entry.name.size() + entry.address.size());
        });
        benchmark::DoNotOptimize(bytes);
        state.counters["banks"] = banks;
    }
}

BENCHMARK(BM_ReadSynthetic)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportRealFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportSynthetic)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The CPU time of the child processes that ended, in ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The import of 50 000 entries against `xmllint --stream` on the same file:
// three turns of each, one after the other, so a machine busy with other work
// weighs on both alike; the medians make the row.
void compareWithXmllint()
{
    constexpr int Entries = 50000;
    constexpr int Turns = 3;
    const QString path = syntheticFile(Entries);
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ImportDirectoryFile(path);
    std::vector<double> importMs, importCpuMs, xmllintMs, xmllintCpuMs;
    QElapsedTimer timer;
    for (int turn = 0; turn < Turns; ++turn) {
        if (!xmllint.isEmpty()) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            const double childCpu = childrenCpuMs();
            timer.start();
            process.start(xmllint, {QStringLiteral("--stream"), QStringLiteral("--noout"), path});
            const bool finished = process.waitForFinished(120000);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (finished && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0) {
                xmllintMs.push_back(ms);
                xmllintCpuMs.push_back(childrenCpuMs() - childCpu);
            }
        }
        const double cpu = processCpuMs();
        timer.start();
        ImportDirectoryFile(path);
        importMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        importCpuMs.push_back(processCpuMs() - cpu);
    }
    std::printf("\nimport of %d entries against xmllint --stream on the same file, median of %d "
                "turns (wall time, then CPU time: the machine may be busy with other work):\n",
                Entries, Turns);
    GoalRow row{"ed807-import-50000", medianOf(importMs), "ms", 0, {}, 0, 2.0};
    GoalRow cpuRow{"ed807-import-50000-cpu", medianOf(importCpuMs), "ms", 0, {}, 0, 2.0};
    if (xmllintMs.empty()) {
        std::printf("the anchor xmllint-stream-50000 is missing: %s\n",
                    xmllint.isEmpty() ? "no xmllint on PATH (libxml2-utils)"
                                      : "xmllint --stream failed on the file");
    } else {
        row.anchor = "xmllint-stream-50000";
        row.anchorValue = medianOf(xmllintMs);
        cpuRow.anchor = "xmllint-stream-50000-cpu";
        cpuRow.anchorValue = medianOf(xmllintCpuMs);
    }
    printGoalRow(row);
    printGoalRow(cpuRow);
}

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
    compareWithXmllint();
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    TData::instance().CloseDatabase();
    g_dir = nullptr;
    return 0;
}
