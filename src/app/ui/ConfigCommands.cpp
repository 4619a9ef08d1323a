/*
 * Connects the main window's configuration commands to the loading functions. Each command picks a
 * file, runs the load through RunCommand via runGuarded so any failure becomes one error box, and
 * for longer loads runWithProgress shows each stage as a line of a TdgProcessing window.
 * Successful loads pass their summary to showSummary, which then opens the settings dialog;
 * ShowSettings reloads the form's Settings pool after that dialog closes. Afterwards the form is
 * asked to apply the user or refresh its modules.
 */
#include "app/ui/ConfigCommands.h"

#include "app/Configuration.h"
#include "app/ui/dg_Settings.h"
#include "data/DbError.h"
#include "data/ProgramConfig.h"
#include "widgets/dg_Processing.h"
#include "widgets/CommandRunner.h"
#include "widgets/MainShell.h"
#include "widgets/dg_Tablo.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <functional>

namespace {

const QString kAccountsHeading = QStringLiteral("Загрузка конфигурации лицевых счетов");

// Shows each step of a load as a new line of the progress window.
class ProcessingProgress : public ConfigurationProgress
{
public:
    // Keeps a reference; in runWithProgress the progress object is declared after the window, so
    // it is destroyed first.
    explicit ProcessingProgress(TdgProcessing &window) : m_window(window) {}
    void stage(const QString &text) override { m_window.AddLine(text); }

private:
    TdgProcessing &m_window;
};

// Turns CR LF and lone CR into LF for message boxes: "a\r\nb\rc" becomes "a\nb\nc".
QString lineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Runs a command through the command runner: a failure of any kind becomes
// one error box, captioned and headed with the sentence. False when it failed.
bool runGuarded(QWidget *parent, const QString &failure, const std::function<void()> &command)
{
    // The same sentence serves as both caption and heading.
    return RunCommand(parent, command, failure, failure);
}

// Runs a load under the progress window titled with the file's name.
bool runWithProgress(QWidget *parent, const QString &path, const QString &failure,
                     const std::function<void(ConfigurationProgress &)> &load)
{
    // The window exists only inside the guarded command, so it is destroyed when the load ends or
    // throws, before any error box appears.
    return runGuarded(parent, failure, [&] {
        TdgProcessing window(parent);
        window.setWindowTitle(QFileInfo(path).fileName());
        window.show();
        ProcessingProgress progress(window);
        load(progress);
    });
}

// The file of the folder named `name` in any letter case ("taliron.ini" for
// "TALIRON.INI"), else the name itself.
QString fileNamedInAnyCase(const QDir &folder, const QString &name)
{
    // The first case-insensitive match in the folder's listing wins; with none, "TALIRON.INI"
    // gives "<folder>/taliron.ini".
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString &file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(file);
    }
    return folder.filePath(name.toLower());
}

QString chooseConfigurationFile(QWidget *parent)
{
    return FileDialog::openFileName(
        parent, QStringLiteral("Загрузка конфигурации"),
        fileNamedInAnyCase(QDir(ProgramFolder()), QStringLiteral("TALIRON.INI")),
        QStringLiteral("Файл конфигурации (taliron.ini) (*.INI *.ini);;Все файлы (*.*) (*)"));
}

// The summary in its box, then the settings dialog.
void showSummary(MainShell &form, const QString &summary)
{
    QMessageBox::information(form.shellWidget(), QStringLiteral("Инициализация"), lineBreaks(summary));
    ShowSettings(form);
}

} // namespace

void ShowSettings(MainShell &form)
{
    TdgSettings dialog(form.shellWidget());
    dialog.exec();
    form.LoadSettingsPool();
}

bool LoadConfigurationFile(MainShell &form, const QString &path)
{
    QString summary;
    // The summary is set only when the load returns, so it is shown only when loaded is true.
    const bool loaded = runWithProgress(
        form.shellWidget(), path, QStringLiteral("Конфигурация не загружена."),
        [&](ConfigurationProgress &progress) { summary = LoadConfiguration(path, &progress); });
    if (loaded)
        showSummary(form, summary);
    return loaded;
}

bool LoadConfigurationWithChoice(MainShell &form)
{
    const QString path = chooseConfigurationFile(form.shellWidget());
    return !path.isEmpty() && LoadConfigurationFile(form, path);
}

void ReloadConfigurationFile(MainShell &form, const QString &path, bool clearAccounts)
{
    QString summary;
    const bool loaded = runWithProgress(form.shellWidget(), path, QStringLiteral("Конфигурация не загружена."),
                                        [&](ConfigurationProgress &progress) {
                                            summary =
                                                ReloadConfiguration(path, clearAccounts, &progress);
                                        });
    if (loaded)
        showSummary(form, summary);
    // The user is applied anew whether or not the reload succeeded.
    form.ApplyUser();
}

void ReloadConfigurationWithChoice(MainShell &form)
{
    // The question comes before the file dialog; No is the default answer.
    const auto answer = QMessageBox::question(
        form.shellWidget(), kAccountsHeading,
        lineBreaks(QStringLiteral("Очистить перед загрузкой конфигурационного файла\r"
                                  "имеющиеся учетные записи лицевых счетов ?")),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The accounts go only together with a file that loads: choosing no
    // file leaves everything as it was.
    const QString path = chooseConfigurationFile(form.shellWidget());
    if (!path.isEmpty())
        ReloadConfigurationFile(form, path, answer == QMessageBox::Yes);
}

void ReconfigureFile(QWidget *parent, const QString &path)
{
    // A refused list takes precedence; only with none refused and nothing stored does the
    // missing-section box appear.
    int stored = 0;
    QStringList refused;
    if (!runGuarded(parent, QStringLiteral("Реконфигурация не выполнена."),
                    [&] { stored = Reconfigure(path, &refused); }))
        return;
    if (!refused.isEmpty())
        QMessageBox::information(
            parent, QStringLiteral("Реконфигурация"),
            QStringLiteral("Настройки не приняты, они задаются только на рабочем месте:\n") +
                refused.join(QLatin1Char('\n')));
    else if (stored == 0)
        QMessageBox::information(parent, QStringLiteral("Реконфигурация"),
                                 QStringLiteral("В файле нет раздела [settings]:\n") + path);
}

void ReconfigureWithChoice(QWidget *parent)
{
    const QString path = FileDialog::openFileName(
        parent, QStringLiteral("Реконфигурация"), ProgramFolder(),
        QStringLiteral("Файл конфигурации (config-*.ini);;Все файлы (*.*) (*)"));
    if (!path.isEmpty())
        ReconfigureFile(parent, path);
}

void LoadInitialDataFile(MainShell &form, const QString &path)
{
    // The result is not used: the modules refresh after success and failure alike.
    runWithProgress(form.shellWidget(), path, QStringLiteral("Загрузка данных прервана."),
                    [&](ConfigurationProgress &progress) { LoadInitialData(path, &progress); });
    // Rows loaded before a failure stay, so the modules show them either way.
    form.RefreshModules();
}

void LoadInitialDataWithChoice(MainShell &form)
{
    const QString path = FileDialog::openFileName(
        form.shellWidget(), QStringLiteral("Загрузить данные из файла инициализации"), ProgramFolder(),
        QStringLiteral("Файл данных (*.xml);;Все файлы (*.*) (*)"));
    if (!path.isEmpty())
        LoadInitialDataFile(form, path);
}

void OfferConfigurationOnStart(MainShell &form)
{
    // Nothing is asked when ConfigurationNeeded() is false.
    if (!ConfigurationNeeded())
        return;
    if (!AskBoard(QStringLiteral("В конфигурации TALIRON не обнаружены\rучетные записи лицевых "
                                 "счетов.\rПроизвести загрузку из конфигурационного файла ?"),
                  kAccountsHeading, 0, form.shellWidget()))
        return;
    // The user is applied anew only after a successful load; cancelling or a failure leaves it as
    // it was.
    if (LoadConfigurationWithChoice(form))
        form.ApplyUser();
}
