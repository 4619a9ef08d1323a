// A workstation on a password-protected server database for a whole session:
// the password typed at the login serves the lists and the exchange.
#include "exchange/BankSimProcess.h"

#include "SourceDir.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "common/PgServer.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "modules/RowModel.h"
#include "modules/ui/CustDataPlug.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace banksim;

TEST(ServerSession, ThePasswordTypedAtTheLoginServesTheListsAndTheExchange)
{
    if (!PgTestServer::wanted() || !PgTestServer::instance())
        GTEST_SKIP() << "needs the test server: runs as pg:";
    BankSimProcess sim;
    const QString path = PgTestServer::instance()->createPasswordInstallation(
        {QStringLiteral(TALIRON_SOURCE_DIR "/db/seed")},
        QStringLiteral("office_%1").arg(getpid()), QStringLiteral("Пароль офиса"));

    // The login: the server asks, the dialog "Пароль сервера" answers once.
    int asked = 0;
    Database::Options options;
    options.askPassword = [&asked] {
        ++asked;
        return QStringLiteral("Пароль офиса");
    };
    TData &data = TData::instance();
    data.OpenDatabase(path, options);
    data.login().CurrentUser = QStringLiteral("Admin");
    ASSERT_TRUE(data.CheckUser(QStringLiteral("Admin"), QStringLiteral("secret")));
    SetSetting(QStringLiteral("netuid"), kClientA);
    SetSetting(QStringLiteral("netpass"), kPassA);
    SetSetting(QStringLiteral("taliron.server"), sim.base());
    SetSetting(QStringLiteral("T.PAUSE"), QStringLiteral("0"));
    ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('") + kRubA +
            QStringLiteral("')"));
    sim.control(QStringLiteral("letter"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Письмо")}});

    // Every box that comes up is noted and closed (an error box would be one).
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            boxes.append(box->objectName() + QStringLiteral(": ") + box->text());
        dialog->accept();
    });
    closer.start(20);

    InstallModuleCatalogue();
    TMainForm form;
    form.show();
    form.ApplyUser();
    // The out-box and the bank's letters: lists on connections of their own.
    form.OpenModule(20, QStringLiteral("Отправка"));
    ASSERT_NE(form.CurrentModule(), nullptr);
    form.findChild<QAction *>(QStringLiteral("mSendAndReceivemail"))->trigger();
    for (int i = 0; i < 300 && !form.findChild<QAction *>(QStringLiteral("mSendAndReceivemail"))
                                     ->isEnabled();
         ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM mail")), 1);
    // The lists read after the exchange, and a new one opened after it.
    form.RefreshModules();
    form.OpenModule(22, QStringLiteral("Почта"));
    auto *mail = dynamic_cast<TCustomDataPlugin *>(form.CurrentModule());
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->Dataset()->rowCount(), 1);
    form.RefreshModules();
    for (const QString &box : std::as_const(boxes))
        EXPECT_FALSE(box.startsWith(QStringLiteral("ErrorBox"))) << box.toStdString();
    EXPECT_EQ(asked, 1);
    form.close();
    data.CloseDatabase();
}
