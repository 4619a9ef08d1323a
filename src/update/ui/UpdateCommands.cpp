/*
 * Connects the update work to the main window. WindowUpdateHost answers the UpdateHost callbacks
 * with message boxes, board dialogs, a TdgUpdate confirmation and a modal TdgProcessing progress
 * window. Each command creates one host for its call and passes it to ApplyUpdateFile, WebUpdate
 * or DailyUpdateCheck. After work that may change settings the window's settings pool is reloaded,
 * and once the program file was replaced the event loop is told to exit instead.
 */
#include "update/ui/UpdateCommands.h"

#include "data/ProgramConfig.h"
#include "data/TextUtils.h"
#include "widgets/dg_Processing.h"
#include "widgets/MainShell.h"
#include "widgets/dg_Tablo.h"
#include "update/UpdateScript.h"
#include "update/WebUpdate.h"
#include "update/ui/dg_Update.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <memory>

namespace {

// The running executable's file, passed as programPath so the web update replaces this file.
QString programPath()
{
    return QCoreApplication::applicationFilePath();
}

// The update work's questions and messages as the main window shows them.
class WindowUpdateHost : public UpdateHost
{
public:
    explicit WindowUpdateHost(MainShell &form) : m_form(form) {}

    // True only when the user pressed OK in the dialog that shows the script's path and
    // description.
    bool confirmScript(const QString &path, const QString &description) override
    {
        TdgUpdate dialog(path, description, m_form.shellWidget());
        return dialog.exec() == QDialog::Accepted;
    }
    // Only failed steps not marked silent show an error box; successes show nothing.
    void stepDone(const StepResult &result) override
    {
        if (!result.ok && !result.silent)
            QMessageBox::critical(m_form.shellWidget(), QStringLiteral("ОШИБКА ВЫПОЛНЕНИЯ ОБНОВЛЕНИЯ"),
                                  BoardText(result.message));
    }
    void message(const QString &text, const QString &caption, bool error) override
    {
        if (error)
            QMessageBox::critical(m_form.shellWidget(), caption, BoardText(text));
        else
            QMessageBox::information(m_form.shellWidget(), caption, BoardText(text));
    }
    bool ask(const QString &text, const QString &heading, int level) override
    {
        return AskBoard(text, heading, level, m_form.shellWidget());
    }
    void notice(const QString &text, const QString &heading, int level) override
    {
        ShowBoard(text, heading, level, m_form.shellWidget());
    }
    // The download shows in a modal progress window whose Stop button ends it.
    void busy(const QString &text) override
    {
        m_progress.reset();
        if (text.isEmpty())
            return;
        m_progress = std::make_unique<TdgProcessing>(m_form.shellWidget());
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->AddLine(text);
        m_progress->setStopEnabled(true);
        m_progress->show();
    }
    // False while no progress window exists, so a stop is reported only during a download.
    bool downloadStopped() override { return m_progress && m_progress->Stopped(); }
    void closeModules() override
    {
        m_form.CloseAllModules();
    }

private:
    MainShell &m_form;
    // Owned by the host; a window still open is destroyed together with the host.
    std::unique_ptr<TdgProcessing> m_progress;
};

// The box text joins the sentence with the error's message and detail.
void showFailure(QWidget *parent, const QString &sentence, const AppError &error)
{
    QMessageBox::critical(parent, QStringLiteral("Обновление"),
                          ErrorBoxText(sentence, error.message() + u' ' + error.detail()));
}

// Steps and packages may have changed settings.
void reloadSettings(MainShell &form)
{
    try {
        form.LoadSettingsPool();
    } catch (const AppError &error) {
        showFailure(form.shellWidget(), QStringLiteral("Ошибка чтения настроек"), error);
    }
}

// The zero-delay timer lets the current command return to the event loop before the application
// exits.
void endProgramSoon()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace

// The question appears only when modules are open, but the modules are closed in either case, even
// if the file dialog is then cancelled.
void ExecUpdate(MainShell &form)
{
    if (form.HasOpenModules()) {
        if (!AskBoard(QStringLiteral("Перед выполнением обновления \rвсе текущие приложения будут "
                                     "закрыты.\rПродолжать ?"),
                      QStringLiteral("Открытые приложения"), 0, form.shellWidget()))
            return;
    }
    form.CloseAllModules();
    FileDialog dialog(form.shellWidget(), QStringLiteral("Выполнить обновление"), ProgramFolder());
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setNameFilters({QStringLiteral("Файлы обновлений (*.upd *.UPD)"),
                           QStringLiteral("Шаблоны печати (*.fsh *.FSH)"),
                           QStringLiteral("Все файлы (*)")});
    dialog.setDefaultSuffix(QStringLiteral("UPD"));
    // Several existing files can be picked and are applied in the order the dialog returns them.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyUpdateFiles(form, dialog.selectedFiles());
}

// The first AppError stops the remaining files and is shown. The settings are reloaded in every
// case, since earlier files may already have changed them.
void ApplyUpdateFiles(MainShell &form, const QStringList &paths)
{
    WindowUpdateHost host(form);
    try {
        for (const QString &path : paths)
            ApplyUpdateFile(path, host);
    } catch (const AppError &error) {
        showFailure(form.shellWidget(), QStringLiteral("Ошибка выполнения обновления"), error);
    }
    reloadSettings(form);
}

void WebUpdateCommand(MainShell &form)
{
    WindowUpdateHost host(form);
    // A replaced program ends the program instead of reloading settings.
    if (WebUpdate(host, false, programPath()).programReplaced)
        endProgramSoon();
    else
        reloadSettings(form);
}

// The settings are reloaded only when packages were applied and the program goes on running.
bool DailyUpdateCheckOnStart(MainShell &form)
{
    WindowUpdateHost host(form);
    const WebUpdateResult result = DailyUpdateCheck(host, programPath());
    if (!result.programReplaced && result.packagesApplied > 0)
        reloadSettings(form);
    return result.programReplaced;
}

// An AppError from the fetch or the write is shown under the update error caption.
void DownloadHashCommand(MainShell &form)
{
    try {
        DownloadHashList(programPath());
    } catch (const AppError &error) {
        showFailure(form.shellWidget(), QStringLiteral("Ошибка проверки обновления "), error);
    }
}

void RemoveReplacedProgramOnStart()
{
    RemoveReplacedProgram(programPath());
}
