// Layout and drawing of a documents list: a header, one 6-column table row per
// document and a footer, printed to a PDF. Without arguments it runs itself for
// several row counts (10 000 and 20 000 rows three times, in turns) and prints a
// table of the list's time (from the first section to the file written; each
// row is drawn as it is added, as the documents list prints), the CPU time
// and its peak memory (VmHWM at the end), then the goal rows from the medians;
// with --rows N it prints one list of N rows. With TALIRON_BENCH_KEEP_PDF=DIR
// each list is kept there as list-N.pdf, to compare with an earlier build's.
#include "GoalRow.h"
#include "ProcessFigures.h"
#include "SourceDir.h"
#include "data/DataPool.h"
#include "print/FieldFunctions.h"
#include "print/FishProcessor.h"
#include "print/FishSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

int printList(int rows)
{
    QFile source(QStringLiteral(TALIRON_SOURCE_DIR "/tests/data/print/list.json"));
    if (!source.open(QIODevice::ReadOnly))
        return 1;
    TFishProcessor fish;
    fish.LoadFromTemplate(
        FishTemplateFromSource(ParseFishSource(source.readAll()), QDir::current()));
    fish.OnReturnField = ReturnFieldValue;
    ScopedPool pool(std::make_unique<TDataPool>(QStringLiteral("Documents")));
    TDataPool &row = *pool.pool();
    row.SetValue(QStringLiteral("Period"), DataValue(QStringLiteral("март 2024")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpuMs();
    {
        // As the documents list prints: each row drawn as it is added.
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        fish.BeginPrint(writer);
        fish.AddSection(QStringLiteral("Header"));
        for (int i = 1; i <= rows; ++i) {
            row.SetValue(QStringLiteral("Number"), DataValue::integer(i));
            row.SetValue(QStringLiteral("Date"), DataValue::date(QDate(2024, 3, 1 + i % 28)));
            row.SetValue(QStringLiteral("Payer"), DataValue(QStringLiteral("ООО \"Ромашка\"")));
            row.SetValue(
                QStringLiteral("Payee"),
                DataValue(QStringLiteral("ИП Иванов Иван Иванович, получатель %1").arg(i)));
            row.SetValue(QStringLiteral("Amount"), DataValue::money(1000.0 + i * 1.25));
            row.SetValue(QStringLiteral("Status"), DataValue(QStringLiteral("Отправлен")));
            fish.AddSection(QStringLiteral("Body"));
        }
        row.SetValue(QStringLiteral("Count"), DataValue::integer(rows));
        fish.AddSection(QStringLiteral("Footer"));
        fish.EndPrint();
    }
    std::printf("rows %d list_ms %lld cpu_ms %.0f peak_kb %ld pdf_kb %lld\n", rows, timer.elapsed(),
                processCpuMs() - cpuStart, processStatusKb("VmHWM:"),
                QFileInfo(path).size() / 1024);
    const QString keep = qEnvironmentVariable("TALIRON_BENCH_KEEP_PDF");
    if (!keep.isEmpty()) {
        const QString kept = QDir(keep).filePath(QStringLiteral("list-%1.pdf").arg(rows));
        QFile::remove(kept);
        QFile::copy(path, kept);
    }
    return 0;
}

struct Run
{
    double listMs = 0; // from the first section added to the file written
    double cpuMs = 0;
    double peakMb = 0;
    QString pdfKb;
};

Run runOnce(int rows)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--rows"), QString::number(rows)});
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    auto field = [&out](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(name) + QStringLiteral(" ([\\d.]+)")).match(out);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    return {field("list_ms").toDouble(), field("cpu_ms").toDouble(),
            field("peak_kb").toDouble() / 1024, field("pdf_kb")};
}

void table()
{
    // Five turns: the 20 000-row figure is twice the 10 000-row one within a
    // few per cent, about what one run varies by on a busy machine.
    constexpr int Turns = 5;
    std::printf("%8s %10s %10s %10s %10s\n", "rows", "list ms", "CPU ms", "peak MB", "pdf KB");
    std::map<int, std::vector<Run>> runs;
    const auto show = [](int rows, const Run &run) {
        std::printf("%8d %10.0f %10.0f %10.1f %10s\n", rows, run.listMs, run.cpuMs, run.peakMb,
                    qPrintable(run.pdfKb));
        std::fflush(stdout);
    };
    show(1000, runOnce(1000));
    for (int turn = 0; turn < Turns; ++turn)
        for (const int rows : {10000, 20000}) {
            runs[rows].push_back(runOnce(rows));
            show(rows, runs[rows].back());
        }
    const auto figure = [&runs](int rows, double Run::*member) {
        std::vector<double> values;
        for (const Run &run : runs[rows])
            values.push_back(run.*member);
        return medianOf(values);
    };
    std::printf("medians of %d turns; the peak is the whole process's resident memory\n", Turns);
    const double ms10 = figure(10000, &Run::listMs), ms20 = figure(20000, &Run::listMs);
    const double cpu10 = figure(10000, &Run::cpuMs), cpu20 = figure(20000, &Run::cpuMs);
    const double mb10 = figure(10000, &Run::peakMb), mb20 = figure(20000, &Run::peakMb);
    printGoalRow({"print-10000", ms10, "ms", 800, {}, 0, 0});
    printGoalRow({"print-20000", ms20, "ms", 0, "print-10000", ms10, 2.1});
    printGoalRow({"print-10000-cpu", cpu10, "ms", 800, {}, 0, 0});
    printGoalRow({"print-20000-cpu", cpu20, "ms", 0, "print-10000-cpu", cpu10, 2.1});
    printGoalRow({"print-10000-peak", mb10, "MB", 0, {}, 0, 0});
    // Flat: twice the rows take hardly more memory.
    printGoalRow({"print-20000-peak", mb20, "MB", 0, "print-10000-peak", mb10, 1.1});
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == u"--rows")
        return printList(args[2].toInt());
    table();
    return 0;
}
