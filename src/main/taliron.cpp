// The workstation program: login, then the main window.
#include "app/MainData.h"
#include "app/ui/AppLook.h"
#include "app/ui/ConfigCommands.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "app/ui/dg_Login.h"
#include "data/BusyHook.h"
#include "data/AppError.h"
#include "data/TextUtils.h"
#include "update/ui/UpdateCommands.h"

#include <QApplication>
#include <QDebug>

#include <cstdio>
#include <cstdlib>

namespace {

// The last net. Window commands catch their own errors (RunCommand) and
// show them; an exception that still reaches the event loop is a fault of the
// program: it is written to the log and the program ends, since the state it
// left behind cannot be trusted.
class TalironApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const AppError &e) {
            fail(ErrorBoxText(e.message(), e.detail()));
        } catch (const std::exception &e) {
            fail(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            fail(QStringLiteral("unknown exception"));
        }
    }

private:
    [[noreturn]] static void fail(const QString &text)
    {
        qCritical().noquote() << "taliron: an error escaped its command; the program stops:"
                              << QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '));
        // The database keeps its journal; an unfinished transaction is rolled
        // back when the file is next opened.
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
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
