// The workstation program: login, then the main window.
#include "app/MainData.h"
#include "app/ui/AppLook.h"
#include "app/ui/ConfigCommands.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "app/ui/dg_Login.h"
#include "data/BusyHook.h"
#include "data/DbError.h"
#include "data/TextUtils.h"
#include "update/ui/UpdateCommands.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The one place where a database error of a user command ends up: the
// platform's error box with the engine's text. The command is abandoned; the
// program goes on.
class TalironApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const DbError &e) {
            QMessageBox::critical(
                activeWindow(), QStringLiteral("Ошибка"),
                ErrorBoxText(QStringLiteral("Ошибка при работе с базой данных."), e.message()));
        } catch (const AppError &e) {
            QMessageBox::critical(activeWindow(), QStringLiteral("Ошибка"),
                                  ErrorBoxText(e.message(), e.detail()));
        } catch (const std::exception &e) {
            QMessageBox::critical(activeWindow(), QStringLiteral("Ошибка"),
                                  ErrorBoxText(QStringLiteral("Операция не выполнена."),
                                               QString::fromLocal8Bit(e.what())));
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    TalironApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Taliron"));
    // No display name: Qt would append it to every window's caption.
    InstallRussianTranslations(app);
    InstallIconTheme();
    // F1 opens the guide at the section of the window in front.
    InstallHelpKey(app);
    QApplication::setApplicationVersion(QStringLiteral(TALIRON_VERSION_TEXT));
    // Long statements of the data layer show the hourglass.
    SetBusyHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    InstallModuleCatalogue();
    const QStringList parameters = QApplication::arguments().mid(1);
    switch (Login(nullptr, parameters)) {
    case LoginResult::Accepted:
        break;
    case LoginResult::Cancelled:
        return 0;
    case LoginResult::Failed:
        TData::instance().CloseDatabase();
        return 1;
    }
    int code = 0;
    {
        TMainForm mainForm;
        mainForm.show();
        OfferConfigurationOnStart(mainForm);
        // A replaced program file ends the program at once.
        code = DailyUpdateCheckOnStart(mainForm) ? 0 : QApplication::exec();
    }
    TData::instance().CloseDatabase();
    return code;
}
