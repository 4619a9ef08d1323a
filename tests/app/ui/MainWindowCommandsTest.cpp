// The main window's commands and its timer run through the one command
// runner: a failure gives one error box, the cursor comes back, and nothing
// crosses the event loop.
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/dg_Login.h"
#include "common/TestInstallation.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "modules/ui/CustPlug.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Closes every error box that comes up and counts them.
class ErrorBoxCloser
{
public:
    ErrorBoxCloser()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->objectName() == u"ErrorBox" && box->isVisible()) {
                ++count;
                text = box->text();
                box->accept();
            }
        });
        m_poll.start();
    }
    int count = 0;
    QString text;

private:
    QTimer m_poll;
};

void spinEventLoop(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < msecs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class MainWindowCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override
    {
        m_form.reset();
        SetModuleFactory({});
    }

    TestInstallation m_installation;
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(MainWindowCommands, AFailingCommandShowsOneBoxAndGivesTheCursorBack)
{
    SetModuleFactory([](int) -> std::unique_ptr<TCustomPlugin> {
        throw DbError(QStringLiteral("no such table: Accounts"));
    });
    ErrorBoxCloser boxes;
    m_form->findChild<QAction *>(QStringLiteral("mAccounts"))->trigger();
    spinEventLoop(50);
    EXPECT_EQ(boxes.count, 1);
    EXPECT_EQ(boxes.text, QStringLiteral("Ошибка при работе с базой данных.\n\nПодробности: no "
                                         "such table: Accounts"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_form->CurrentModule(), nullptr);
}

TEST_F(MainWindowCommands, AnUnreadableOutBoxIsReportedOnceUntilItReadsAgain)
{
    auto *timer = m_form->findChild<QTimer *>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    timer->setInterval(10);
    auto *outBox = m_form->findChild<QLabel *>(QStringLiteral("spOutBox"));
    ErrorBoxCloser boxes;

    ExecSQL(QStringLiteral("ALTER TABLE [OutBox] RENAME TO [OutBoxAway]"));
    spinEventLoop(300); // some thirty ticks
    EXPECT_EQ(boxes.count, 1);
    EXPECT_TRUE(timer->isActive()); // the clock goes on

    // Readable again: the count shows, and a new failure is a new report.
    ExecSQL(QStringLiteral("ALTER TABLE [OutBoxAway] RENAME TO [OutBox]"));
    ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([Title]) VALUES ('a')"));
    spinEventLoop(100);
    EXPECT_EQ(outBox->text(), QStringLiteral("1"));
    ExecSQL(QStringLiteral("ALTER TABLE [OutBox] RENAME TO [OutBoxAway]"));
    spinEventLoop(100);
    EXPECT_EQ(boxes.count, 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ExecSQL(QStringLiteral("ALTER TABLE [OutBoxAway] RENAME TO [OutBox]"));
}

TEST_F(MainWindowCommands, RenameGivesTheDatabaseTheClientsNameAndLogsInAgain)
{
    SKIP_ON_POSTGRES();
    const QString renamed =
        QFileInfo(m_installation.path()).absolutePath() + QStringLiteral("/ООО Ромашка.db");
    // The question ("все текущие приложения будут закрыты"): yes; then the login.
    bool loginShown = false;
    QStringList others;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *login = qobject_cast<TdgLogin *>(modal)) {
            loginShown = true;
            login->setUserName(QStringLiteral("Admin"));
            login->setPassword(QStringLiteral("secret"));
            login->accept();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            others.append(dialog->objectName());
            dialog->accept();
        }
    });
    answer.start(5);
    m_form->findChild<QAction *>(QStringLiteral("mDBRename"))->trigger();
    answer.stop();
    EXPECT_TRUE(loginShown);
    EXPECT_EQ(others.size(), 1) << others.join(u',').toStdString(); // the question, no error
    EXPECT_EQ(TData::instance().DatabasePath(), renamed);
    EXPECT_FALSE(QFileInfo::exists(m_installation.path()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
