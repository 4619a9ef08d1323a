#include "directory/ui/DirectoryCommands.h"

#include "data/DbError.h"
#include "data/ProgramConfig.h"
#include "data/TextUtils.h"
#include "directory/ed807.h"
#include "widgets/dg_Processing.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFileDialog>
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
    } catch (const DbError &e) {
        QMessageBox::critical(
            parent, kCaption,
            ErrorBoxText(QStringLiteral("Ошибка при работе с базой данных."), e.message()));
    }
    return false;
}

} // namespace

bool DownloadDirectory(QWidget *parent)
{
    return runWithProgress(parent, [](DirectoryProgress &progress) {
        DownloadAndImportDirectory(ProgramFolder(), DirectoryDownloadLocation(),
                                   QDate::currentDate(), &progress);
    });
}

bool ImportDirectory(QWidget *parent, const QString &path)
{
    return runWithProgress(
        parent, [&path](DirectoryProgress &progress) { ImportDirectoryFile(path, &progress); });
}

void ImportDirectoryWithChoice(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, QString(), ProgramFolder(),
        QStringLiteral("ED807 (????????_ED807_full.xml);;All XML Files (*.xml)"));
    if (!path.isEmpty())
        ImportDirectory(parent, path);
}

void OpenDirectoryPage()
{
    QDesktopServices::openUrl(QUrl(DirectoryDownloadLocation()));
}
