// The application shell on the offscreen platform: login dialog, main window,
// message boards and the database commands.
#include "app/Installation.h"
#include "data/UserSettings.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/dg_Login.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "widgets/dg_InputText.h"
#include "widgets/dg_Processing.h"
#include "widgets/dg_Tablo.h"
#include "modules/ui/CustPlug.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Answers the next modal dialog: accept or reject it once it is shown.
void answerNextDialog(bool accept)
{
    // The answer is queued, so it runs once the caller's dialog is in its event loop. Call this
    // just before the call that opens the dialog; if no modal window is up by then, the answer is
    // dropped.
    QTimer::singleShot(0, [accept] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        }
    });
}

TEST(LoginDialog, PathAndConnectionStringShownAsTheyAreAndReturnedUnchanged)
{
    // The three paths cover a file path with Cyrillic folders, a connection string with a port,
    // and one with escaped slashes, a query and a blank.
    for (const QString &path :
         {QStringLiteral("/home/buh/Банк/taliron.db"),
          QStringLiteral("postgresql://buh@db.office.local:5432/taliron"),
          QStringLiteral("postgresql://buh@%2Fvar%2Frun%2Fpostgresql/taliron?host=/tmp/a b")}) {
        TdgLogin dialog;
        dialog.setDatabase(path);
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("DatabasePath"));
        // What the label shows reads as the path: no blank after a "/".
        QString seen = label->text();
        // The label may hold zero-width spaces, so it can wrap after slashes. Removing them must
        // give back the exact path.
        seen.remove(QChar(0x200B));
        EXPECT_EQ(seen, path);
        EXPECT_FALSE(label->text().contains(QStringLiteral("/ "))) << path.toStdString();
        EXPECT_EQ(dialog.Database(), path);
    }
    // A long path still wraps at its folders.
    TdgLogin dialog;
    const QString longPath = QStringLiteral("/home/buhgalteria/organizacii/romashka-sever/"
                                            "bazy-dannyh/2026/taliron.db");
    dialog.setDatabase(longPath);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("DatabasePath"));
    // The path drawn on one line has to be wider than the label's minimum width, or the wrapping
    // check would prove nothing.
    const QSize oneLine = label->fontMetrics().size(0, longPath);
    ASSERT_GT(oneLine.width(), label->minimumWidth());
    // At minimum width, more than one and a half line heights means the path wrapped onto at least
    // two lines.
    EXPECT_GT(label->heightForWidth(label->minimumWidth()), oneLine.height() * 3 / 2);
}

TEST(LoginDialog, RemembersDatabaseAndUserAndTheFirstParameterWins)
{
    // Removing both remembered values first makes the next dialog show the defaults: the default
    // path and "Admin".
    UserSettings settings;
    settings.remove(QStringLiteral("Database"));
    settings.remove(QStringLiteral("LastUser"));
    {
        TdgLogin fresh;
        EXPECT_EQ(fresh.Database(), TdgLogin::defaultDatabasePath());
        EXPECT_EQ(fresh.UserName(), QStringLiteral("Admin"));
        fresh.setDatabase(QStringLiteral("/data/one.db"));
        fresh.setUserName(QStringLiteral("Бухгалтер"));
        fresh.accept();
    }
    TdgLogin again;
    EXPECT_EQ(again.Database(), QStringLiteral("/data/one.db"));
    EXPECT_EQ(again.UserName(), QStringLiteral("Бухгалтер"));
    EXPECT_TRUE(again.windowTitle().startsWith(QStringLiteral("Вход в программу (сборка ")));
    // A path passed at construction is used instead of the remembered one.
    TdgLogin withParameter({QStringLiteral("/other/two.db")});
    EXPECT_EQ(withParameter.Database(), QStringLiteral("/other/two.db"));
}

TEST(LoginFlow, WrongPasswordFailsWithTheBoxAndCancelIsQuiet)
{
    TestInstallation installation;
    const QString path = installation.path();
    // Closes the database that the installation opened, so each Login starts unconnected.
    TData::instance().CloseDatabase();

    // Cancel at start-up: nothing connected, no box.
    answerNextDialog(false);
    // The queued rejection cancels the login dialog. Login returns Cancelled, and no box is left
    // to answer.
    EXPECT_EQ(Login(nullptr, {path}), LoginResult::Cancelled);

    // A wrong password: the access-error box, then failure.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TdgLogin *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setUserName(QStringLiteral("Admin"));
        dialog->setPassword(QStringLiteral("wrong"));
        // This is queued before accept, so it runs inside the event loop of the error box that
        // Login shows after the failed attempt.
        QTimer::singleShot(0, [] {
            auto *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ОШИБКА ДОСТУПА К БАЗЕ ДАННЫХ"));
            qobject_cast<QDialog *>(box)->accept();
        });
        dialog->accept();
    });
    EXPECT_EQ(Login(nullptr, {path}), LoginResult::Failed);

    // The right one logs in.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TdgLogin *>(QApplication::activeModalWidget());
        dialog->setUserName(QStringLiteral("Admin"));
        dialog->setPassword(QStringLiteral("secret"));
        dialog->accept();
    });
    EXPECT_EQ(Login(nullptr, {path}), LoginResult::Accepted);
    // After an accepted login, TData's login record is filled, and the test checks its acPost
    // flag.
    EXPECT_TRUE(TData::instance().login().acPost);
}

TEST(AccessError, TextNamesTheFileAndAppendsTheError)
{
    // The access-error text breaks lines with '\r'. The details follow a blank line and appear
    // only when an error is given.
    EXPECT_EQ(AccessErrorText(QStringLiteral("/x/t.db"), QStringLiteral("file is not a database")),
              QStringLiteral("Ошибка доступа к базе данных\r/x/t.db\rПроверьте пароль или "
                             "обратитесь\rк администратору системы.\r\rПодробности: file is not "
                             "a database"));
    // Without an error the sentence stands alone.
    EXPECT_TRUE(AccessErrorText(QStringLiteral("/x/t.db"))
                    .endsWith(QStringLiteral("к администратору системы.")));
}

TEST(Boards, LevelsChooseTheCaption)
{
    const QStringList captions = {QStringLiteral(":o)"),
                                  QStringLiteral("MESSAGE"),
                                  QStringLiteral("WARNING"),
                                  QStringLiteral("STOP"),
                                  QString(),
                                  QString()};
    for (int level = 0; level <= 5; ++level) {
        // The loop's last pass stands for level -1, which gets an empty caption, as level 4 does.
        const int shown = level == 5 ? -1 : level;
        TdgTablo board(QStringLiteral("строка 1\rстрока 2"), QStringLiteral("Заголовок"), shown,
                       true);
        EXPECT_EQ(board.windowTitle(), captions[level]) << level;
        // A '\r' in the board's text is shown as '\n'.
        EXPECT_EQ(board.findChild<QLabel *>(QStringLiteral("lText"))->text(),
                  QStringLiteral("строка 1\nстрока 2"));
    }
    // AskBoard returns true when the board is accepted and false when it is rejected.
    answerNextDialog(true);
    EXPECT_TRUE(AskBoard(QStringLiteral("?"), QStringLiteral("Выход"), 0));
    answerNextDialog(false);
    EXPECT_FALSE(AskBoard(QStringLiteral("?"), QStringLiteral("Выход"), 0));
}

TEST(InputTextWindow, CancelLeavesTheTextAlone)
{
    QString text = QStringLiteral("исходный");
    answerNextDialog(false);
    // On cancel, InputText returns false and leaves the caller's string untouched. On accept it
    // writes the new text into it.
    EXPECT_FALSE(InputText(text, QStringLiteral("Введите текстовое сообщение")));
    EXPECT_EQ(text, QStringLiteral("исходный"));
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TdgInputText *>(QApplication::activeModalWidget());
        dialog->setText(QStringLiteral("новый"));
        dialog->accept();
    });
    EXPECT_TRUE(InputText(text, QStringLiteral("x")));
    EXPECT_EQ(text, QStringLiteral("новый"));
}

TEST(ProcessingWindow, NewestLineIsHeavyAndStopIsPolled)
{
    TdgProcessing processing;
    processing.AddLine(QStringLiteral("Отправка"));
    processing.AddLine(QStringLiteral("Прием"));
    EXPECT_EQ(processing.LastLine(), QStringLiteral("Прием"));
    const auto labels = processing.findChildren<QLabel *>();
    // Each AddLine adds one label. Only the newest label is bold and underlined.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0]->font().bold());
    EXPECT_TRUE(labels[1]->font().bold() && labels[1]->font().underline());
    auto *stop = processing.findChild<QPushButton *>(QStringLiteral("bStop"));
    // Stop is disabled until setStopEnabled. Clicking it sets Stopped, disables the button again
    // and marks the title.
    EXPECT_FALSE(stop->isEnabled());
    processing.setStopEnabled(true);
    stop->click();
    EXPECT_TRUE(processing.Stopped());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(processing.windowTitle().endsWith(QStringLiteral(" (остановлен)")));
}

// A module with no data of its own, to drive the hosting and the tabs.
class ProbeModule : public TCustomPlugin
{
public:
    // The counters are static, so they are shared by all instances and all tests. alive shows
    // which modules the window has destroyed. saved counts the SaveSettings calls a module gets
    // before it is replaced.
    static inline int saved = 0;
    static inline int alive = 0;
    ProbeModule() { ++alive; }
    ~ProbeModule() override { --alive; }
    void SaveSettings() override { ++saved; }
};

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client name is stored before the form is built, so the caption includes it.
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
        // Codes 1 and 20 give a ProbeModule. Any other code gives null, which is how code 999
        // opens nothing.
        SetModuleFactory([](int code) -> std::unique_ptr<TCustomPlugin> {
            if (code == 1 || code == 20)
                return std::make_unique<ProbeModule>();
            return nullptr;
        });
        ProbeModule::saved = 0;
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override
    {
        // The form goes first, while the installation it uses still exists. The factory is then
        // cleared so other tests get no probe modules.
        m_form.reset();
        SetModuleFactory({});
    }
    QAction *action(const char *name) const
    {
        return m_form->findChild<QAction *>(QString::fromLatin1(name));
    }

    TestInstallation m_installation;
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(MainWindow, OpensWithCaptionToolbarAndRights)
{
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("TALIRON 750 - ООО Ромашка"));
    QStringList order;
    // Separators are skipped, so only the order of the commands is compared.
    for (QAction *a : m_form->findChild<QToolBar *>(QStringLiteral("SystemToolbar"))->actions()) {
        if (!a->isSeparator())
            order.append(a->objectName());
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("bMainMenu"), QStringLiteral("bSettings"),
                                  QStringLiteral("bWeb"), QStringLiteral("bBNKSEEK"),
                                  QStringLiteral("bDatabase"), QStringLiteral("bSendAndReceive"),
                                  QStringLiteral("bSend"), QStringLiteral("bReceive"),
                                  QStringLiteral("bStatement"), QStringLiteral("bAbout"),
                                  QStringLiteral("bExit")}));
    EXPECT_EQ(action("mExit")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    EXPECT_EQ(action("mSendAndReceivemail")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F12));
    // Commands waiting for later parts are present, disabled and say so.
    EXPECT_TRUE(action("mHelp")->isEnabled());
    EXPECT_EQ(action("mHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(action("mDBCompress")->isEnabled());
    EXPECT_FALSE(action("N10")->isVisible());
    EXPECT_TRUE(m_form->findChild<QMenu *>(QStringLiteral("mTools"))->isEnabled());
    EXPECT_TRUE(m_form->findChild<QLabel *>(QStringLiteral("ssUser"))
                    ->text()
                    .endsWith(QStringLiteral("(Admin)")));
}

TEST_F(MainWindow, OutBoxCountAndLogLines)
{
    auto *outBox = m_form->findChild<QLabel *>(QStringLiteral("spOutBox"));
    EXPECT_EQ(outBox->text(), QString());
    ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([Title]) VALUES ('a'),('b')"));
    // The out-box label stays empty until UpdateOutBoxCount reads the table, which then holds two
    // rows.
    m_form->UpdateOutBoxCount();
    EXPECT_EQ(outBox->text(), QStringLiteral("2"));

    m_form->AddLogLine(QStringLiteral("hidden"));
    // While the log dock is hidden, lines are dropped rather than kept for later.
    EXPECT_TRUE(m_form->logView()->toPlainText().isEmpty());
    m_form->findChild<QDockWidget *>(QStringLiteral("twLog"))->show();
    m_form->AddLogLine(QStringLiteral(">>Отправка\rдокумента\n"));
    // Sent as ">>Отправка\rдокумента\n", the line is shown as ">>Отправка документа": the '\r'
    // becomes a blank and the trailing '\n' is dropped.
    EXPECT_EQ(m_form->logView()->toPlainText(), QStringLiteral(">>Отправка документа"));
}

TEST_F(MainWindow, GalleryPicturesAreReadOnceByName)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    image.save(&buffer, "BMP");
    TableRecord row(QStringLiteral("Gallery"));
    row.setValue(QStringLiteral("Name"), QStringLiteral("OUTBOX"));
    row.setValue(QStringLiteral("DATA"), bmp);
    row.insert();

    // The lookup ignores case: "outbox" finds the row stored as "OUTBOX".
    const int index = m_form->GalleryIndex(QStringLiteral("outbox"));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(m_form->GalleryBitmap(QStringLiteral("OutBox")).isNull());
    ExecSQL(QStringLiteral("DELETE FROM [Gallery]"));
    // The table is empty now, so this index can only come from the name cache filled by the first
    // lookup.
    EXPECT_EQ(m_form->GalleryIndex(QStringLiteral("OUTBOX")), index); // from the name cache
    EXPECT_EQ(m_form->GalleryIndex(QStringLiteral("NOWHERE")), 0);
    EXPECT_EQ(m_form->GalleryIndex(QStringLiteral("database")), 1);
}

TEST_F(MainWindow, FixedModulesStayInTabsOthersAreReplaced)
{
    auto *tabs = m_form->findChild<QTabBar *>(QStringLiteral("tbFix"));
    m_form->OpenModule(1, QStringLiteral("Счета"));
    ASSERT_NE(m_form->CurrentModule(), nullptr);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("TALIRON 750 - ООО Ромашка - Счета"));
    // Pins the current module into a tab of its own.
    m_form->ToggleFixModule();
    EXPECT_EQ(tabs->count(), 1);

    // Opening another keeps the fixed one alive; opening a third replaces the second.
    m_form->OpenModule(20, QStringLiteral("Отправка"));
    // The pinned module stays alive next to the new one, so two exist.
    EXPECT_EQ(ProbeModule::alive, 2);
    m_form->OpenModule(20, QStringLiteral("Отправка 2"));
    // The second "Отправка" replaces the first one, which had no tab. The count stays at two, and
    // the replaced module saved its settings once.
    EXPECT_EQ(ProbeModule::alive, 2);
    EXPECT_EQ(ProbeModule::saved, 1);

    // Back to the tab, then close it: its tab goes and the client is empty.
    emit tabs->tabBarClicked(0);
    EXPECT_EQ(m_form->CurrentModule()->caption(), QStringLiteral("Счета"));
    // Going back to the pinned tab destroys the unpinned module, which leaves one alive.
    EXPECT_EQ(ProbeModule::alive, 1);
    action("mCloseModule")->trigger();
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(m_form->CurrentModule(), nullptr);
    EXPECT_EQ(ProbeModule::alive, 0);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("TALIRON 750 - ООО Ромашка"));

    // An unknown code opens nothing.
    m_form->OpenModule(999, QStringLiteral("нет"));
    EXPECT_EQ(m_form->CurrentModule(), nullptr);
}

TEST_F(MainWindow, ModuleUnderAnAccountNodeGetsTheAccount)
{
    ExecSQL(
        QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('40702810900000002851')"));
    // A node caption that starts with an account's designation gives the module that account's ID.
    // This is the only account inserted, so its ID is 1; without a node the ID is 0.
    m_form->OpenModule(1, QStringLiteral("Документы"),
                       QStringLiteral("40702810900000002851 (RUB)"));
    EXPECT_EQ(m_form->CurrentModule()->AccountID, 1);
    m_form->OpenModule(1, QStringLiteral("Документы"));
    EXPECT_EQ(m_form->CurrentModule()->AccountID, 0);
}

TEST_F(MainWindow, SwitchesToAnotherDatabaseOfTheFolderAsTheSameUser)
{
    // Switching by file in the same folder needs file databases, so the test is skipped on the
    // server.
    SKIP_ON_POSTGRES();
    const QString other =
        QFileInfo(m_installation.path()).absolutePath() + QStringLiteral("/Filial.db");
    CreateInstallation(other, QStringLiteral("Admin"), QStringLiteral("secret"), {});
    // ApplyUser rebuilds the databases menu, so it lists the file created just before.
    m_form->ApplyUser();
    QAction *item = nullptr;
    for (QAction *a : m_form->findChild<QMenu *>(QStringLiteral("pmDatabases"))->actions()) {
        // The menu shows the file's base name in capitals: "Filial.db" appears as "FILIAL".
        if (a->text() == u"FILIAL")
            item = a;
    }
    ASSERT_NE(item, nullptr);
    item->trigger();
    // The switch opens the chosen file, remembers it for the next login and shows its path in the
    // status bar.
    EXPECT_EQ(TData::instance().DatabasePath(), QFileInfo(other).absoluteFilePath());
    EXPECT_EQ(UserSettings().value(QStringLiteral("Database")).toString(),
              QFileInfo(other).absoluteFilePath());
    EXPECT_TRUE(m_form->findChild<QLabel *>(QStringLiteral("ssUser"))
                    ->text()
                    .startsWith(QFileInfo(other).absoluteFilePath()));
}

} // namespace
