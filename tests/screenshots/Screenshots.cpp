// Takes pictures of the program's windows on a demo installation, for a
// person to look at: taliron-screenshots OUTPUT_FOLDER (run under Xvfb).
#include "app/Installation.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/dg_Login.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "exchange/ui/dg_Tablo.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

void settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

bool save(QWidget *widget, const QString &path)
{
    settle();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("taliron.db"));
    CreateInstallation(db, QStringLiteral("Admin"), QStringLiteral("demo"), {});

    bool ok = true;
    {
        TdgLogin login({db});
        login.setUserName(QStringLiteral("Admin"));
        login.setPassword(QStringLiteral("demo"));
        login.show();
        ok &= save(&login, out + QStringLiteral("/login.png"));
    }

    TData &data = TData::instance();
    data.OpenDatabase(db);
    data.login().CurrentUser = QStringLiteral("Admin");
    data.CheckUser(QStringLiteral("Admin"), QStringLiteral("demo"));
    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО \"Ромашка\""));
    ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([Title]) VALUES ('Платеж No.15')"));
    {
        TMainForm form;
        form.show();
        if (QScreen *screen = QApplication::primaryScreen())
            form.setGeometry(screen->availableGeometry());
        form.findChild<QDockWidget *>(QStringLiteral("twLog"))->show();
        form.AddLogLine(QStringLiteral(">>Соединение с банком"));
        ok &= save(&form, out + QStringLiteral("/main-window.png"));

        TdgTablo board(QStringLiteral("Вы действительно хотите выйти из TALIRON ?"),
                       QStringLiteral("Выход"), 0, true, &form);
        board.show();
        ok &= save(&board, out + QStringLiteral("/exit-question.png"));
    }
    data.CloseDatabase();
    return ok ? 0 : 1;
}
