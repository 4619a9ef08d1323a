// Layout and drawing of a documents list: a header, one 6-column table row per
// document and a footer, printed to a PDF. Without arguments it runs itself for
// several row counts under /usr/bin/time -v and prints a table of wall time and
// peak memory; with --rows N it prints one list of N rows.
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
#include <cstdio>

namespace {

int printList(int rows)
{
    QFile source(QStringLiteral(TALIRON_SOURCE_DIR "/tests/data/print/list.json"));
    if (!source.open(QIODevice::ReadOnly))
        return 1;
    TFishProcessor fish;
    fish.LoadFromTemplate(FishTemplateFromSource(ParseFishSource(source.readAll()), QDir::current()));
    fish.OnReturnField = ReturnFieldValue;
    ScopedPool pool(std::make_unique<TDataPool>(QStringLiteral("Documents")));
    TDataPool &row = *pool.pool();
    row.SetValue(QStringLiteral("Period"), DataValue(QStringLiteral("март 2024")));

    QElapsedTimer timer;
    timer.start();
    fish.AddSection(QStringLiteral("Header"));
    for (int i = 1; i <= rows; ++i) {
        row.SetValue(QStringLiteral("Number"), DataValue::integer(i));
        row.SetValue(QStringLiteral("Date"), DataValue::date(QDate(2024, 3, 1 + i % 28)));
        row.SetValue(QStringLiteral("Payer"), DataValue(QStringLiteral("ООО \"Ромашка\"")));
        row.SetValue(QStringLiteral("Payee"),
                     DataValue(QStringLiteral("ИП Иванов Иван Иванович, получатель %1").arg(i)));
        row.SetValue(QStringLiteral("Amount"), DataValue::money(1000.0 + i * 1.25));
        row.SetValue(QStringLiteral("Status"), DataValue(QStringLiteral("Отправлен")));
        fish.AddSection(QStringLiteral("Body"));
    }
    row.SetValue(QStringLiteral("Count"), DataValue::integer(rows));
    fish.AddSection(QStringLiteral("Footer"));
    const qint64 addMs = timer.restart();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        fish.Print(writer);
    }
    const qint64 printMs = timer.elapsed();
    std::printf("rows %d add_ms %lld print_ms %lld pdf_kb %lld\n", rows, addMs, printMs,
                QFileInfo(path).size() / 1024);
    return 0;
}

void table()
{
    std::printf("%8s %10s %10s %10s %10s %10s\n", "rows", "add ms", "print ms", "wall s",
                "peak MB", "pdf KB");
    const bool timeTool = QFile::exists(QStringLiteral("/usr/bin/time"));
    for (int rows : {1000, 10000, 20000}) {
        QProcess p;
        const QString self = QCoreApplication::applicationFilePath();
        if (timeTool)
            p.start(QStringLiteral("/usr/bin/time"),
                    {QStringLiteral("-v"), self, QStringLiteral("--rows"), QString::number(rows)});
        else
            p.start(self, {QStringLiteral("--rows"), QString::number(rows)});
        p.waitForFinished(-1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        auto field = [](const QString &text, const QString &pattern) {
            const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
            return m.hasMatch() ? m.captured(1) : QStringLiteral("-");
        };
        const QString wall = field(err, QStringLiteral("Elapsed \\(wall clock\\) time.*: (?:\\d+:)?(\\d+[.:]\\d+)"));
        const QString rssKb = field(err, QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"));
        std::printf("%8d %10s %10s %10s %10s %10s\n", rows,
                    qPrintable(field(out, QStringLiteral("add_ms (\\d+)"))),
                    qPrintable(field(out, QStringLiteral("print_ms (\\d+)"))), qPrintable(wall),
                    qPrintable(rssKb == u"-" ? rssKb : QString::number(rssKb.toLongLong() / 1024)),
                    qPrintable(field(out, QStringLiteral("pdf_kb (\\d+)"))));
        std::fflush(stdout);
    }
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
