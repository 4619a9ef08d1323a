#include "directory/ui/DirectoryCommands.h"

#include "data/ErrorText.h"
#include "data/ProgramConfig.h"
#include "data/TextUtils.h"
#include "directory/ed807.h"
#include "directory/ui/pi_BnkSeek.h"
#include "widgets/dg_Processing.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProgressBar>
#include <QUrl>
#include <functional>

namespace {

// Shows the stages and the count of entries read in the progress window and
// lets the window repaint and answer while the work runs: the window is modal,
// so its Stop button is the only control that takes a click meanwhile.
class ProcessingProgress : public DirectoryProgress
{
public:
    explicit ProcessingProgress(TdgProcessing &window) : m_window(window)
    {
        m_window.setStopEnabled(true);
    }

    void stage(const QString &text) override
    {
        m_window.AddLine(text);
        QApplication::processEvents();
    }
    void entriesRead(int count) override
    {
        // The total is not known while the file streams in: the bar is full
        // and its text counts the entries.
        QProgressBar *bar = m_window.progressBar();
        bar->setRange(0, count);
        bar->setValue(count);
        bar->setFormat(QStringLiteral("Записей: %v"));
        bar->setTextVisible(true);
        // Wide enough for a count of the whole directory.
        bar->setMinimumWidth(bar->fontMetrics().horizontalAdvance(QStringLiteral("Записей: 000000")) +
                             48);
        QApplication::processEvents();
    }
    bool cancelled() override { return m_window.Stopped(); }

private:
    TdgProcessing &m_window;
};

const QString kCaption = QStringLiteral("Справочник банков");

// Runs one directory operation under the progress window; failures become
// a message box.
bool runWithProgress(QWidget *parent, const std::function<void(DirectoryProgress &)> &operation)
{
    try {
        TdgProcessing window(parent);
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        ProcessingProgress progress(window);
        operation(progress);
        return true;
    } catch (const DirectoryError &e) {
        QMessageBox::warning(parent, kCaption, e.message());
    } catch (const std::exception &e) {
        // The database's, a download's or a file's failure, each in its own words.
        QMessageBox::critical(parent, kCaption,
                              ErrorText(e, {}, QStringLiteral("Операция не выполнена.")));
    }
    return false;
}

// After a load: the open directory lists show it and the user is told.
void reportLoaded(QWidget *parent, int banks)
{
    TpiBnkSeek::RefreshOpenLists();
    QMessageBox box(QMessageBox::Information, kCaption,
                    QStringLiteral("Справочник банков загружен: %1 записей.").arg(banks),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("DirectoryLoaded"));
    box.exec();
}

} // namespace

bool DownloadDirectory(QWidget *parent)
{
    int banks = 0;
    const bool loaded = runWithProgress(parent, [&banks](DirectoryProgress &progress) {
        banks = DownloadAndImportDirectory(ProgramFolder(), DirectoryDownloadLocation(),
                                           QDate::currentDate(), &progress)
                    .banks;
    });
    if (loaded)
        reportLoaded(parent, banks);
    return loaded;
}

bool ImportDirectory(QWidget *parent, const QString &path)
{
    int banks = 0;
    const bool loaded = runWithProgress(parent, [&path, &banks](DirectoryProgress &progress) {
        banks = ImportDirectoryFile(path, &progress);
    });
    if (loaded)
        reportLoaded(parent, banks);
    return loaded;
}

void ImportDirectoryWithChoice(QWidget *parent)
{
    const QString path = FileDialog::openFileName(
        parent, QString(), ProgramFolder(),
        QStringLiteral("ED807 (????????_ED807_full.xml);;Все файлы XML (*.xml)"));
    if (!path.isEmpty())
        ImportDirectory(parent, path);
}

void OpenDirectoryPage()
{
    QDesktopServices::openUrl(QUrl(DirectoryDownloadLocation()));
}
