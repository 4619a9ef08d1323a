// Printing the documents list of an account into a PDF file as the documents
// module and `taliron-cli print --account` do, each document's row read from
// the installation: 10 000 and 20 000 documents on the installation's list
// form. Each size is printed three times, in turns, and the median makes the
// row (wall time and the process's CPU time of the print). The engine alone,
// without the database, is timed by bench_print. With
// TALIRON_BENCH_KEEP_PDF=DIR the printed files are kept there
// (db-list-10000.pdf, db-list-20000.pdf) to compare with an earlier build's.
#include "GoalRow.h"
#include "ProcessFigures.h"
#include "SourceDir.h"
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Database.h"
#include "data/Query.h"
#include "print/PdfOutput.h"
#include "print/PrintDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace {

// Three turns per size; the loop in main alternates the sizes within each turn (10 000, 20 000, 10
// 000, …), so a change in the machine's load falls on both sizes rather than on one.
constexpr int Turns = 3;
const std::vector<int> kSizes = {10000, 20000};

// Documents of one account in March 2024, shaped like payment orders; every
// tenth one a credit.
QList<qint64> addDocuments(qint64 accountId, int count)
{
    // All inserts share one transaction that is committed only after the loop, so the batch is not
    // committed row by row.
    DbTransaction transaction;
    Query insert(QStringLiteral(
        "INSERT INTO Documents (AccountID,DocClass,Direction,Sign,DocNumber,TheDate,Amount,"
        "Beneficiary,BeneficiaryINN,BeneficiaryAccount,Status,Details) VALUES (:account,101,0,"
        ":sign,:number,:date,:amount,:beneficiary,'7708123456',:beneficiaryAccount,"
        "'Проведено банком','Оплата по счету')"));
    insert.setJetDialect(false);
    insert.setKeepPrepared(true);
    QList<qint64> ids;
    for (int i = 0; i < count; ++i) {
        insert.bind(QStringLiteral("account"), accountId);
        // Sign is 1 for i = 9, 19, 29, … and -1 for the rest.
        insert.bind(QStringLiteral("sign"), i % 10 == 9 ? 1 : -1);
        // Document numbers cycle through 1..999: i = 998 gives 999, and i = 999 starts again at 1.
        insert.bind(QStringLiteral("number"), 1 + i % 999);
        // Days run 01..28 zero-padded (i = 27 gives 2024-03-28, i = 28 gives 2024-03-01), so every
        // document falls inside the list's 1–31 March period.
        insert.bind(QStringLiteral("date"),
                    QStringLiteral("2024-03-%1 00:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        // i = 1234 gives 100 + 1234 + 34/100 = 1334.34; amounts stay between 100.00 and 5099.99.
        insert.bind(QStringLiteral("amount"), 100.0 + (i % 5000) + (i % 100) / 100.0);
        insert.bind(QStringLiteral("beneficiary"),
                    QStringLiteral("ООО \"Поставщик № %1\"").arg(i % 700));
        insert.bind(QStringLiteral("beneficiaryAccount"),
                    QStringLiteral("40702810%1").arg(i, 12, 10, QLatin1Char('0')));
        insert.exec();
        // Ids are collected in insertion order and become the list's documentIds.
        ids.append(insert.lastInsertId());
    }
    transaction.commit();
    return ids;
}

// One per size: ms and cpuMs get one entry per turn, while pdfKb is overwritten, so it holds the
// last turn's file size.
struct Figures
{
    std::vector<double> ms;
    std::vector<double> cpuMs;
    qint64 pdfKb = 0;
};

void printOnce(const DocumentListPrint &list, const QString &path, Figures &figures)
{
    // Removing the old file first means the size read afterwards belongs to this print only.
    QFile::remove(path);
    const double cpuStart = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    {
        // The braces end the printer's lifetime inside the timed span, so its teardown is counted
        // and finishes before the file size is read.
        const auto printer = CreatePdfPrinter(path, QStringLiteral("ДОКУМЕНТ"));
        PrintDocumentList(list, *printer);
    }
    figures.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    figures.cpuMs.push_back(processCpuMs() - cpuStart);
    // Integer division truncates: a 1535-byte file reports 1 kB.
    figures.pdfKb = QFile(path).size() / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QGuiApplication is constructed, so the GUI application runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.db"));
    CreateInstallation(db, QStringLiteral("Admin"), QStringLiteral("bench"),
                       {QStringLiteral(TALIRON_BUILD_DIR "/seed")});
    TData::instance().OpenDatabase(db);
    TData::instance().login().CurrentUser = QStringLiteral("Admin");
    LoadSettingsPool();

    std::map<int, DocumentListPrint> lists;
    for (const int size : kSizes) {
        // One account per size; the designation ends in size/1000 padded to four digits ("0010",
        // "0020"), so the two accounts differ.
        TableRecord account(QStringLiteral("Accounts"));
        account.setValue(
            QStringLiteral("Designation"),
            QStringLiteral("4070281090000000%1").arg(size / 1000, 4, 10, QLatin1Char('0')));
        DocumentListPrint &list = lists[size];
        list.accountId = account.insert();
        list.dateBegin = QDate(2024, 3, 1);
        list.dateEnd = QDate(2024, 3, 31);
        list.documentIds = addDocuments(list.accountId, size);
    }

    const QString keep = qEnvironmentVariable("TALIRON_BENCH_KEEP_PDF");
    std::map<int, Figures> figures;
    // Each turn rewrites the same per-size path, so only the last turn's files remain.
    for (int turn = 0; turn < Turns; ++turn)
        for (const int size : kSizes)
            printOnce(lists[size], dir.filePath(QStringLiteral("db-list-%1.pdf").arg(size)),
                      figures[size]);
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const int size : kSizes) {
            const QString name = QStringLiteral("db-list-%1.pdf").arg(size);
            // QFile::copy does not overwrite an existing file, so any earlier copy is removed
            // first.
            QFile::remove(QDir(keep).filePath(name));
            QFile::copy(dir.filePath(name), QDir(keep).filePath(name));
        }
    }

    std::printf("documents list read from the installation to PDF, median of %d turns:\n", Turns);
    for (const int size : kSizes)
        std::printf("  %d documents: %.0f ms, CPU %.0f ms, PDF %lld kB\n", size,
                    medianOf(figures[size].ms), medianOf(figures[size].cpuMs),
                    static_cast<long long>(figures[size].pdfKb));
    // operator[] assumes kSizes holds 10000 and 20000; any other key would yield an empty Figures.
    const double ms10 = medianOf(figures[10000].ms), ms20 = medianOf(figures[20000].ms);
    const double cpu10 = medianOf(figures[10000].cpuMs), cpu20 = medianOf(figures[20000].cpuMs);
    printGoalRow({"print-db-10000", ms10, "ms", 0, {}, 0, 0});
    // The 20 000 rows carry the matching 10 000 row's name and median with 2.1, a little over the
    // 2 that twice the documents gives.
    printGoalRow({"print-db-20000", ms20, "ms", 0, "print-db-10000", ms10, 2.1});
    printGoalRow({"print-db-10000-cpu", cpu10, "ms", 0, {}, 0, 0});
    printGoalRow({"print-db-20000-cpu", cpu20, "ms", 0, "print-db-10000-cpu", cpu10, 2.1});
    double load[3] = {0, 0, 0};
    // Printed only when getloadavg returns all three samples.
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    TData::instance().CloseDatabase();
    return 0;
}
