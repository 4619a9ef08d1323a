#include "exchange/ui/OneCCommands.h"

#include "data/DbError.h"
#include "data/Settings.h"
#include "exchange/ExchangeFileText.h"
#include "exchange/IniDocuments.h"
#include "exchange/OneCExport.h"
#include "exchange/OneCImport.h"
#include "exchange/ui/CommandRunner.h"
#include "exchange/ui/dg_Tablo.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <functional>

namespace {

const QString kFilter = QStringLiteral("Text files (*.txt *.TXT);;All files (*)");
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
    return RunCommand(parent, work, sentence, caption);
}

QStringList chooseImportFiles(QWidget *parent)
{
    QFileDialog dialog(parent, QString(), GetSetting(QStringLiteral("1C.DEFAULTIMPORTDIR")),
                       kFilter);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString chooseExportFile(QWidget *parent)
{
    QFileDialog dialog(parent, QString(), QString(), kFilter);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QList<qint64> ids(const QList<int> &documentIds)
{
    return QList<qint64>(documentIds.cbegin(), documentIds.cend());
}

QString addedText(const QString &path, int count)
{
    return QStringLiteral("Файл ") + path + QStringLiteral(" импортирован.\r") +
           QStringLiteral("Добавлено ") + QString::number(count) + QStringLiteral(" документов.");
}

// The outcome of one 1C file: the dropped documents (one board for the file,
// so a statement full of other payers does not bring a board each), then
// the summary, or what kept the file from adding anything.
void report1cFile(QWidget *parent, const QString &path, const OneCImportResult &result)
{
    if (!result.warnings.isEmpty()) {
        QStringList distinct = result.warnings;
        distinct.removeDuplicates();
        ShowBoard(distinct.join(QStringLiteral("\r")), QStringLiteral("Ошибка Импорта 1c"),
                  BoardWarning, parent);
    }
    if (result.stored > 0)
        ShowBoard(addedText(path, result.stored), kImport1cCaption, BoardWarning, parent);
    else if (result.warnings.isEmpty() && !result.stopped())
        ShowBoard(QStringLiteral("Файл ") + path +
                      QStringLiteral(": платежных поручений не найдено.") +
                      (result.notes.isEmpty() ? QString()
                                              : QStringLiteral("\r") + result.notes.join(u'\r')),
                  kImport1cCaption, BoardWarning, parent);
}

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
        decltype(importFile(path)) result;
        const QString sentence =
            QStringLiteral("Импорт файла ") + path + QStringLiteral(" не выполнен.");
        if (!runReporting(parent, caption, sentence, [&] { result = importFile(path); }))
            return added;
        const auto [count, error] = report(path, result);
        added = added || count > 0;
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
    return importFiles(parent, kImport1cCaption, paths, ImportOneCFile,
                       [parent](const QString &path, const OneCImportResult &result) {
                           report1cFile(parent, path, result);
                           return qMakePair(result.stored, result.error);
                       });
}

bool ExportTo1C(QWidget *parent, qint64 accountId, const QList<int> &documentIds)
{
    const QString path = chooseExportFile(parent);
    return !path.isEmpty() && ExportTo1CFile(parent, path, accountId, documentIds);
}

bool ExportTo1CFile(QWidget *parent, const QString &path, qint64 accountId,
                    const QList<int> &documentIds)
{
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
