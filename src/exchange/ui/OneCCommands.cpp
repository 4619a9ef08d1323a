/*
 * Runs the 1C and INI import and export commands: it picks files, runs each import or export under
 * the busy cursor and reports outcomes in error boxes or on the board. 1C imports go file by file
 * with ImportProgress and show one summary at the end. INI imports go through importFiles, which
 * shows a board per file that added documents and stops at the first failure. An export picks one
 * save path and makes one call through RunCommand.
 */
#include "exchange/ui/OneCCommands.h"

#include "data/ErrorText.h"
#include "data/Settings.h"
#include "exchange/ExchangeFileText.h"
#include "exchange/IniDocuments.h"
#include "exchange/OneCExport.h"
#include "exchange/OneCImport.h"
#include "widgets/CommandRunner.h"
#include "widgets/dg_Tablo.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QMessageBox>
#include <functional>
#include <memory>

namespace {

const QString kFilter = QStringLiteral("Текстовые файлы (*.txt *.TXT);;Все файлы (*)");
const QString kImport1cCaption = QStringLiteral("Импорт 1c");
const QString kIniCaption = QStringLiteral("Импорт документов");
const QString kExportCaption = QStringLiteral("Экспорт документов");
constexpr int BoardWarning = 2;

void showError(QWidget *parent, const QString &caption, const QString &sentence,
               const QString &detail)
{
    QMessageBox::critical(parent, caption, sentence + QStringLiteral("\nПодробности: ") + detail);
}

// Runs the work under the hourglass; a failure of the database or of the
// file is one error box. False then.
bool runReporting(QWidget *parent, const QString &caption, const QString &sentence,
                  const std::function<void()> &work)
{
    // Every caller passes a non-empty sentence, so RunCommand headlines its box with that sentence
    // and puts the error's text below.
    return RunCommand(parent, work, sentence, caption);
}

QStringList chooseImportFiles(QWidget *parent)
{
    // The start folder comes from the setting 1C.DEFAULTIMPORTDIR, for INI imports too.
    FileDialog dialog(parent, QString(), GetSetting(QStringLiteral("1C.DEFAULTIMPORTDIR")),
                      kFilter);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // A cancel gives an empty list, and both import functions then show nothing and return false.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString chooseExportFile(QWidget *parent)
{
    FileDialog dialog(parent, QString(), QString(), kFilter);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends TXT when the typed name has no suffix.
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    // A cancel or an empty selection gives an empty path, and callers then skip the export and
    // return false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QList<qint64> ids(const QList<int> &documentIds)
{
    // Widens the int ids to the qint64 that the export functions take.
    return QList<qint64>(documentIds.cbegin(), documentIds.cend());
}

QString addedText(const QString &path, int count)
{
    // "\r" breaks the line here and in the board, which joins the summary lines with "\r".
    return QStringLiteral("Файл ") + path + QStringLiteral(" импортирован.\r") +
           QStringLiteral("Добавлено ") + QString::number(count) + QStringLiteral(" документов.");
}

// What one 1C file did, as lines of the import's summary: the documents
// added, the dropped ones (each account once), what kept the file from adding
// anything, or what stopped it.
QStringList oneCFileSummary(const QString &path, const OneCImportResult &result)
{
    // For example, 3 stored and warnings [A, A, B] without a stop give the added line, then A and
    // B.
    QStringList lines;
    if (result.stored > 0)
        lines.append(addedText(path, result.stored));
    QStringList distinct = result.warnings;
    // removeDuplicates keeps the first occurrence of each warning in its original order.
    distinct.removeDuplicates();
    lines += distinct;
    // The notes appear only when the file added nothing, had no warning and was not stopped.
    if (result.stored == 0 && result.warnings.isEmpty() && !result.stopped()) {
        lines.append(QStringLiteral("Файл ") + path +
                     QStringLiteral(": платежных поручений не найдено."));
        lines += result.notes;
    }
    if (result.stopped())
        lines.append(QStringLiteral("Импорт файла ") + path + QStringLiteral(" прерван.\r") +
                     QStringLiteral("Подробности: ") + result.error);
    return lines;
}

QString failedText(const QString &path, const QString &detail)
{
    return QStringLiteral("Импорт файла ") + path + QStringLiteral(" не выполнен.\r") +
           QStringLiteral("Подробности: ") + detail;
}

// "Файл N из M" and "Стоп" while several files are imported; one file shows
// nothing. stopped() is asked between files.
class ImportProgress
{
public:
    ImportProgress(QWidget *parent, const QString &caption, int total) : m_total(total)
    {
        // With zero or one file there is no dialog, and stopped() always answers false.
        if (total <= 1)
            return;
        m_dialog = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Стоп"), 0, total,
                                                     parent);
        m_dialog->setObjectName(QStringLiteral("ImportProgress"));
        m_dialog->setWindowTitle(caption);
        m_dialog->setWindowModality(Qt::WindowModal);
        // With auto reset and auto close off, the dialog stays until close(), whatever value it
        // reaches.
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        // A minimum duration of 0 shows the dialog at once instead of after Qt's delay.
        m_dialog->setMinimumDuration(0);
        m_dialog->setValue(0);
        m_dialog->show();
    }
    // Before file `index` (from 0): shows its number; true once Stop was pressed.
    bool stopped(int index, const QString &path)
    {
        if (!m_dialog)
            return false;
        m_dialog->setLabelText(QStringLiteral("Файл %1 из %2\n%3")
                                   .arg(index + 1)
                                   .arg(m_total)
                                   .arg(QFileInfo(path).fileName()));
        m_dialog->setValue(index);
        // Processing events here is what delivers a Stop click made during the previous file.
        QCoreApplication::processEvents(); // the Stop pressed meanwhile
        return m_dialog->wasCanceled();
    }
    void close() { m_dialog.reset(); }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_total;
};

// Imports the files in turn: importFile stores one file (under the busy
// cursor), report shows its outcome and gives the count of documents it
// added and what stopped it (empty when nothing did). A stopped or failed
// file ends the import.
template <typename Import, typename Report>
bool importFiles(QWidget *parent, const QString &caption, const QStringList &paths,
                 Import importFile, Report report)
{
    bool added = false;
    for (const QString &path : paths) {
        // Stays default-constructed only when runReporting fails, and the function returns then.
        decltype(importFile(path)) result;
        const QString sentence =
            QStringLiteral("Импорт файла ") + path + QStringLiteral(" не выполнен.");
        // A failed file has already had its error box; files imported before it stay.
        if (!runReporting(parent, caption, sentence, [&] { result = importFile(path); }))
            return added;
        // report gives a pair: the count of added documents and the text that stopped the file.
        const auto [count, error] = report(path, result);
        added = added || count > 0;
        // A non-empty error ends the import after this file with its own box.
        if (!error.isEmpty()) {
            showError(parent, caption,
                      QStringLiteral("Импорт файла ") + path + QStringLiteral(" прерван."), error);
            return added;
        }
    }
    return added;
}

} // namespace

bool ImportFrom1C(QWidget *parent)
{
    return ImportFrom1CFiles(parent, chooseImportFiles(parent));
}

bool ImportFrom1CFiles(QWidget *parent, const QStringList &paths)
{
    // Each file is imported in a transaction of its own (ImportOneCFile): a
    // Stop between files, or a file that stops or fails, keeps the files
    // already imported and reads no further one. One summary box at the end.
    ImportProgress progress(parent, kImport1cCaption, int(paths.size()));
    QStringList summary;
    bool added = false;
    qsizetype done = 0;
    bool userStop = false;
    // After the loop, done is the index of the first file not attempted.
    for (; done < paths.size(); ++done) {
        const QString &path = paths[done];
        // Checked before every file, the first included, so a Stop pressed during file N ends the
        // import before file N+1.
        if (progress.stopped(int(done), path)) {
            userStop = true;
            break;
        }
        OneCImportResult result;
        try {
            BusyCursor busy;
            // The busy cursor is scoped to the try block, so it is gone before the failure is
            // recorded.
            result = ImportOneCFile(path);
        } catch (const std::exception &e) {
            summary.append(failedText(path, ErrorDetail(e)));
            // The failed file counts as done because its failure is already in the summary. For
            // example, with 4 files and a failure in the second, done is 2 and the third and
            // fourth files are listed as not imported.
            ++done;
            break;
        }
        summary += oneCFileSummary(path, result);
        added = added || result.stored > 0;
        if (result.stopped()) {
            ++done;
            break;
        }
    }
    // Lists the file names not attempted, and prefixes "Импорт остановлен." only when the user
    // pressed Stop.
    if (done < paths.size()) {
        QStringList rest;
        for (qsizetype i = done; i < paths.size(); ++i)
            rest.append(QFileInfo(paths[i]).fileName());
        summary.append((userStop ? QStringLiteral("Импорт остановлен. ") : QString()) +
                       QStringLiteral("Не импортированы файлы: ") +
                       rest.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    // The progress dialog is closed before the board so the board does not open under it.
    progress.close();
    if (!summary.isEmpty())
        ShowBoard(summary.join(QStringLiteral("\r")), kImport1cCaption, BoardWarning, parent);
    // True when any file stored at least one document, even if a later file failed or was stopped.
    return added;
}

bool ExportTo1C(QWidget *parent, qint64 accountId, const QList<int> &documentIds)
{
    const QString path = chooseExportFile(parent);
    // An empty path short-circuits, so no export runs and the result is false.
    return !path.isEmpty() && ExportTo1CFile(parent, path, accountId, documentIds);
}

bool ExportTo1CFile(QWidget *parent, const QString &path, qint64 accountId,
                    const QList<int> &documentIds)
{
    // The result is RunCommand's: false after an error box, true when the export returned
    // normally.
    return runReporting(parent, kExportCaption,
                        QStringLiteral("Экспорт в файл ") + path + QStringLiteral(" не выполнен."),
                        [&] { ExportOneCFile(path, accountId, ids(documentIds)); });
}

bool ImportFromIni(QWidget *parent)
{
    return ImportFromIniFiles(parent, chooseImportFiles(parent));
}

bool ImportFromIniFiles(QWidget *parent, const QStringList &paths)
{
    return importFiles(parent, kIniCaption, paths, ImportIniDocuments,
                       [parent](const QString &path, const IniImportResult &result) {
                           // The board appears only when documents were added; the returned error
                           // makes importFiles stop after this file.
                           if (result.added > 0)
                               ShowBoard(addedText(path, result.added), kIniCaption, BoardWarning,
                                         parent);
                           return qMakePair(result.added, result.error);
                       });
}

bool ExportToIni(QWidget *parent, const QList<int> &documentIds)
{
    const QString path = chooseExportFile(parent);
    return !path.isEmpty() && ExportToIniFile(parent, path, documentIds);
}

bool ExportToIniFile(QWidget *parent, const QString &path, const QList<int> &documentIds)
{
    return runReporting(parent, kExportCaption,
                        QStringLiteral("Экспорт в файл ") + path + QStringLiteral(" не выполнен."),
                        [&] { ExportIniDocuments(path, ids(documentIds)); });
}
