// A database on a PostgreSQL server from the windows: the connection string
// typed into the login dialog's and the database menu's server dialog, the
// strings refused there, a server that does not answer, and the file commands
// of the database menu that a server database refuses.
#include "app/DatabaseFiles.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/dg_Login.h"
#include "common/TestInstallation.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/UserSettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A socket folder no server listens in: the connection fails at once.
const QString kNoServer =
    QStringLiteral("host=/nonexistent-taliron-server dbname=taliron user=taliron_test");

// Answers the modal windows as they come up, one step each: a step gets the
// window in front and says whether it was the one it waited for. Whatever a
// step does that opens another modal window must be queued, not run inside
// the step (the poll does not run while a step does).
class ModalScript
{
public:
    using Step = std::function<bool(QWidget *)>;
    explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && m_next < m_steps.size() && m_steps[m_next](modal))
                ++m_next;
        });
        m_poll.start();
    }
    bool finished() const { return m_next == m_steps.size(); }
    size_t done() const { return m_next; }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_poll;
};

void queueClick(QAbstractButton *button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// Steps of the login dialog.
ModalScript::Step openServerDialog()
{
    return [](QWidget *w) {
        auto *login = qobject_cast<TdgLogin *>(w);
        if (!login)
            return false;
        queueClick(login->findChild<QAbstractButton *>(QStringLiteral("bServerDatabase")));
        return true;
    };
}

ModalScript::Step logIn(QString *shownDatabase = nullptr)
{
    return [shownDatabase](QWidget *w) {
        auto *login = qobject_cast<TdgLogin *>(w);
        if (!login)
            return false;
        if (shownDatabase)
            *shownDatabase = login->Database();
        login->setUserName(QStringLiteral("Admin"));
        login->setPassword(QStringLiteral("secret"));
        login->accept();
        return true;
    };
}

// Steps of the server dialog: type the string and press OK; note what it
// shows and close it.
ModalScript::Step typeConnectionString(const QString &text)
{
    return [text](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog || dialog->objectName() != u"ServerDatabaseDialog")
            return false;
        dialog->setTextValue(text);
        dialog->accept();
        return true;
    };
}

ModalScript::Step cancelServerDialog(QString *shownText)
{
    return [shownText](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog || dialog->objectName() != u"ServerDatabaseDialog")
            return false;
        *shownText = dialog->textValue();
        dialog->reject();
        return true;
    };
}

// A message box of that object name (any box for an empty one): its text
// noted, closed.
ModalScript::Step closeBox(QString *text, const QString &objectName = {})
{
    return [text, objectName](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || (!objectName.isEmpty() && box->objectName() != objectName))
            return false;
        *text = box->text();
        box->accept();
        return true;
    };
}

void waitFor(const ModalScript &script)
{
    for (int i = 0; i < 400 && !script.finished(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ServerDatabaseDialogs : public ::testing::Test
{
protected:
    TestInstallation m_installation;
};

TEST_F(ServerDatabaseDialogs, LoginOpensTheServerDatabaseTypedAndTheMainWindowShowsIt)
{
    if (!m_installation.isPostgres())
        GTEST_SKIP() << "needs the test server: runs as pg:";
    const QString server = m_installation.path();
    TData::instance().CloseDatabase();
    RememberDatabase(m_installation.folder() + QStringLiteral("/taliron.db"));

    QString shown;
    ModalScript script({openServerDialog(), typeConnectionString(server), logIn(&shown)});
    EXPECT_EQ(Login(nullptr, {}), LoginResult::Accepted);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown, server);
    EXPECT_EQ(TData::instance().DatabasePath(), server);
    EXPECT_EQ(UserSettings().value(QStringLiteral("Database")).toString(), server);

    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Сервер"));
    TMainForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TALIRON 750 - ООО Сервер"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("ssUser"))->text(),
              server + QStringLiteral(" (Admin)"));
}

// A string the dialog refuses: the box says why in Russian, the dialog comes
// back with the string to mend, and the login dialog keeps its database.
TEST_F(ServerDatabaseDialogs, RefusedStringsAreExplainedAndTheDialogStays)
{
    struct Case
    {
        QString text;
        QString sentence;
    };
    const QString password = QStringLiteral("Строка подключения содержит пароль.");
    const QList<Case> cases = {
        {QStringLiteral("postgresql://Admin:secret@localhost/taliron"), password},
        {QStringLiteral("host=localhost dbname=taliron user=Admin password='a b'"), password},
        {QStringLiteral("C:\\Банк\\taliron.db"),
         QStringLiteral("Это не строка подключения PostgreSQL.")},
        {QStringLiteral("host=localhost dbname='taliron"),
         QStringLiteral("Строка подключения не принята.\n\nПодробности: ")},
    };
    for (const Case &c : cases) {
        TdgLogin login;
        login.setDatabase(QStringLiteral("/data/taliron.db"));
        login.show();
        QString box;
        QString again;
        ModalScript script({typeConnectionString(c.text),
                            closeBox(&box, QStringLiteral("ConnectionStringRefused")),
                            cancelServerDialog(&again)});
        queueClick(login.findChild<QAbstractButton *>(QStringLiteral("bServerDatabase")));
        waitFor(script);
        EXPECT_TRUE(script.finished()) << c.text.toStdString() << ": step " << script.done();
        EXPECT_TRUE(box.startsWith(c.sentence)) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("secret"))) << box.toStdString();
        EXPECT_EQ(again, c.text);
        EXPECT_EQ(login.Database(), QStringLiteral("/data/taliron.db"));
    }
}

TEST_F(ServerDatabaseDialogs, AServerThatDoesNotAnswerIsReportedAndTheLoginDialogStays)
{
    TData::instance().CloseDatabase();
    QString error;
    QString cancelled;
    bool shownAgain = false;
    ModalScript script({openServerDialog(), typeConnectionString(kNoServer), logIn(),
                        closeBox(&error, QStringLiteral("AccessError")),
                        [&](QWidget *w) {
                            auto *login = qobject_cast<TdgLogin *>(w);
                            if (!login)
                                return false;
                            shownAgain = login->Database() == kNoServer;
                            login->reject();
                            return true;
                        }});
    EXPECT_EQ(Login(nullptr, {}), LoginResult::Failed);
    EXPECT_TRUE(script.finished()) << "step " << script.done();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Нет подключения к базе данных на сервере\n") +
                                 kNoServer))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Подробности: "))) << error.toStdString();
    EXPECT_TRUE(shownAgain);
    EXPECT_FALSE(TData::instance().Connected());
}

class ServerDatabaseMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        m_form->ApplyUser();
    }
    void TearDown() override { m_form.reset(); }
    QAction *serverItem() const
    {
        return m_form->findChild<QMenu *>(QStringLiteral("pmDatabases"))
            ->findChild<QAction *>(QStringLiteral("miServerDatabase"));
    }

    TestInstallation m_installation;
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(ServerDatabaseMenu, SwitchesToAnotherServerDatabaseAsTheSameUser)
{
    if (!m_installation.isPostgres())
        GTEST_SKIP() << "needs the test server: runs as pg:";
    const QString other = PgTestServer::instance()->createInstallation({});
    QString proposed;
    ModalScript script({[&](QWidget *w) {
                            auto *dialog = qobject_cast<QInputDialog *>(w);
                            if (dialog)
                                proposed = dialog->textValue();
                            return typeConnectionString(other)(w);
                        }});
    ASSERT_NE(serverItem(), nullptr);
    serverItem()->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(proposed, m_installation.path()); // the open database's string to start from
    EXPECT_EQ(TData::instance().DatabasePath(), other);
    EXPECT_FALSE(m_form->windowTitle().contains(QStringLiteral("Ромашка"))); // the other one's
    EXPECT_EQ(m_form->findChild<QLabel *>(QStringLiteral("ssUser"))->text(),
              other + QStringLiteral(" (Admin)"));
    EXPECT_EQ(UserSettings().value(QStringLiteral("Database")).toString(), other);
    TData::instance().CloseDatabase();
    PgTestServer::instance()->dropDatabase(other);
}

// The open database is closed only once the server has answered: a wrong one
// is reported and the string asked for again.
TEST_F(ServerDatabaseMenu, AServerThatDoesNotAnswerLeavesTheOpenDatabase)
{
    const QString open = m_installation.path();
    QString error;
    QString again;
    ModalScript script({typeConnectionString(kNoServer),
                        closeBox(&error, QStringLiteral("AccessError")),
                        cancelServerDialog(&again)});
    serverItem()->trigger();
    EXPECT_TRUE(script.finished()) << "step " << script.done();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Нет подключения к базе данных на сервере")))
        << error.toStdString();
    EXPECT_EQ(again, kNoServer);
    EXPECT_EQ(TData::instance().DatabasePath(), open);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("TALIRON 750 - ООО Ромашка"));
}

// Renaming and compacting are the server administrator's: the user is told,
// the database stays open and nothing in it changes.
TEST_F(ServerDatabaseMenu, RenameAndCompactAreRefusedOnAServerDatabase)
{
    if (!m_installation.isPostgres())
        GTEST_SKIP() << "needs the test server: runs as pg:";
    const QString open = m_installation.path();
    for (const char *command : {"mDBRename", "mDBCompress"}) {
        QString told;
        ModalScript script({closeBox(&told)});
        m_form->findChild<QAction *>(QString::fromLatin1(command))->trigger();
        EXPECT_TRUE(script.finished()) << command;
        EXPECT_EQ(told, QStringLiteral("База данных находится на сервере PostgreSQL. "
                                       "Переименование и сжатие такой базы выполняет "
                                       "администратор сервера."))
            << command;
        EXPECT_EQ(TData::instance().DatabasePath(), open) << command;
        EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("ООО Ромашка"));
        EXPECT_EQ(m_form->windowTitle(), QStringLiteral("TALIRON 750 - ООО Ромашка"));
    }
    // The commands below the window refuse the same, the connection kept.
    EXPECT_EQ(CloseAndRenameDatabase(QStringLiteral("ООО Ромашка")), open);
    EXPECT_THROW(CloseAndCompactDatabase(), DbError);
    EXPECT_EQ(TData::instance().DatabasePath(), open);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Name='Admin'")), 1);
}

} // namespace
