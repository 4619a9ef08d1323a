// The exchange as the main window runs it: the commands disabled while a
// session runs and enabled after it, the bank's letters shown in "Сообщения банка",
// the statistics window, and the SMS code dialog.
#include "exchange/BankSimProcess.h"

#include "SourceDir.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "exchange/ExchangeSession.h"
#include "exchange/ui/ExchangeCommands.h"
#include "exchange/ui/dg_Smscode.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

TEST(SmsCodeDialog, ShowsTheDocumentAndTheAttemptAndReturnsTheCode)
{
    // The dialog is built with a document description and attempt 2. Its attempt label shows the
    // attempt out of 3.
    TdgSmscode dialog(QStringLiteral("No 12 - 05.03.2024 - 1500.00"), 2);
    // The title ends in a space, and it is compared exactly.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("код из SMS-сообщения "));
    EXPECT_EQ(dialog.descriptionLabel()->text(), QStringLiteral("No 12 - 05.03.2024 - 1500.00"));
    EXPECT_EQ(dialog.attemptLabel()->text(), QStringLiteral("2/3"));

    QString code;
    // Ask runs the dialog modally, so the answer is queued beforehand. The zero-delay timer fires
    // inside the dialog's event loop, finds the dialog as the active modal widget, types the code
    // and accepts.
    QTimer::singleShot(0, [] {
        auto *shown = qobject_cast<TdgSmscode *>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        shown->codeEdit()->setText(QStringLiteral("424242"));
        shown->accept();
    });
    // An accepted dialog makes Ask return true and put the typed code into its out argument.
    EXPECT_TRUE(TdgSmscode::Ask(QStringLiteral("No 1"), 1, code));
    EXPECT_EQ(code, QStringLiteral("424242"));
    // This time the queued action rejects the dialog, so Ask must return false.
    QTimer::singleShot(0, [] {
        if (auto *shown = QApplication::activeModalWidget())
            qobject_cast<QDialog *>(shown)->reject();
    });
    EXPECT_FALSE(TdgSmscode::Ask(QStringLiteral("No 1"), 3, code));
}

// The installation as client A of the simulated bank, without pauses.
void pointAtBank(const BankSimProcess &sim)
{
    SetSetting(QStringLiteral("netuid"), kClientA);
    SetSetting(QStringLiteral("netpass"), kPassA);
    SetSetting(QStringLiteral("taliron.server"), sim.base());
    SetSetting(QStringLiteral("T.PAUSE"), QStringLiteral("0"));
}

// The installation starts from the seed database, because the main window's session works on its
// tables.
TEST(ExchangeWindow, ActionsDisabledDuringTheSessionAndTheLettersShown)
{
    BankSimProcess sim;
    TestInstallation inst{{QStringLiteral(TALIRON_SOURCE_DIR "/db/seed")}};
    pointAtBank(sim);
    // One letter and one notice are queued for client A. After the session, one row in mail and
    // one processed InBox row are expected.
    sim.control(QStringLiteral("letter"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Письмо")}});
    sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Извещение")}});
    TMainForm form;
    form.show();
    form.ApplyUser();
    auto action = [&form](const char *name) {
        return form.findChild<QAction *>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(action("mSendAndReceivemail")->isEnabled());

    // The bank notice is shown in a text window: close it when it comes.
    QTimer closer;
    // Every 50 ms, any modal dialog is accepted, including the notice's text window. Without this,
    // the session would wait on a user who never comes.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    closer.start(50);

    // The expectations that follow show that trigger returns while the session still runs. All
    // four commands must already be disabled, and the twMail dock shown.
    action("mSendAndReceivemail")->trigger();
    for (const char *name : {"mSendAndReceivemail", "mSendmail", "mReceivemail", "bSend"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(form.findChild<QDockWidget *>(QStringLiteral("twMail"))->isVisible());

    // The test processes events for up to 300 rounds of 50 ms each, with a 20 ms sleep, about 21
    // seconds in all. It stops once send-and-receive is enabled again, which marks the end of the
    // session.
    for (int i = 0; i < 300 && !action("mSendAndReceivemail")->isEnabled(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    for (const char *name : {"mSendAndReceivemail", "mSendmail", "mReceivemail", "bSend"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM mail")), 1);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 1);

    // The statistics dock opens, and its list has five rows. The first row holds the received
    // counter.
    action("mPostStat")->trigger();
    auto *stats = form.findChild<QDockWidget *>(QStringLiteral("twPost"));
    EXPECT_TRUE(stats->isVisible());
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("lvPost"));
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Всего принято"));
    EXPECT_EQ(list->topLevelItem(0)->text(1),
              QString::number(PostCounters().at(CounterReceived).CounterValue));
    // Triggering the same action again hides the dock, so the action toggles it.
    action("mPostStat")->trigger();
    EXPECT_FALSE(stats->isVisible());
}

TEST(ExchangeWindow, StopButtonShownWhileTheSessionRunsEndsIt)
{
    BankSimProcess sim;
    TestInstallation inst{{QStringLiteral(TALIRON_SOURCE_DIR "/db/seed")}};
    pointAtBank(sim);
    sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Извещение")}});
    TMainForm form;
    form.show();
    form.ApplyUser();
    // The stop button is found by object name, and it stays hidden until a session starts.
    auto *stop = form.findChild<QToolButton *>(QStringLiteral("bStopExchange"));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isVisible());
    auto *exchange = form.findChild<QAction *>(QStringLiteral("mReceivemail"));
    exchange->trigger();
    ASSERT_TRUE(stop->isVisible());
    ASSERT_TRUE(stop->isEnabled());
    // Clicking disables the button at once. The session then ends on its own, and the wait below
    // lasts until the receive action is enabled again and the button is hidden.
    stop->click();
    EXPECT_FALSE(stop->isEnabled());
    for (int i = 0; i < 300 && !exchange->isEnabled(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    EXPECT_TRUE(exchange->isEnabled());
    EXPECT_FALSE(stop->isVisible());
    // Stopped before the receiving step: the notice waits at the bank.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM InBox")), 0);
}

} // namespace

// English failure texts come back with a Russian lead sentence, and the original text follows
// "Подробности: " at the end. Texts already in Russian come back unchanged.
TEST(ExchangeErrorText, AnEnglishFailureGoesUnderARussianSentence)
{
    const struct
    {
        const char *shown;
        bool keptAsIs;
    } cases[] = {
        {"HTTP status 500 (Internal Server Error) from the server", false},
        {"transfer closed with 159 bytes remaining to read", false},
        {"Could not resolve host: bank.example", false},
        {"Ошибка соединения с транспортным сервером банка", true},
        {"Код подтверждения не принят: Платеж No.15", true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.shown);
        const QString result = ExchangeErrorText(text);
        if (c.keptAsIs) {
            EXPECT_EQ(result, text);
        } else {
            EXPECT_TRUE(result.startsWith(QStringLiteral("Обмен с банком не выполнен")))
                << result.toStdString();
            EXPECT_TRUE(result.endsWith(QStringLiteral("Подробности: ") + text)) << c.shown;
        }
    }
}
