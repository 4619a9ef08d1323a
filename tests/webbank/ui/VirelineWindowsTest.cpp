// The key dialog's three steps and the internet-bank module against
// taliron-banksim, offscreen.
#include "common/TestInstallation.h"
#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "exchange/BankSimProcess.h"
#include "webbank/VrlKey.h"
#include "webbank/VrlKeyPair.h"
#include "webbank/ui/dg_Vrlkey.h"
#include "webbank/ui/pi_Vireline.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs handler on the next modal window that opens (a file dialog, an error
// box), polling until one is there.
void onNextModal(std::function<void(QWidget *)> handler)
{
    // The timer has no parent and is armed before the call that opens the modal; it keeps firing
    // every 20 ms inside the modal's own event loop, and is stopped and queued for deletion before
    // handler runs, so handler runs once.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            handler(modal);
        }
    });
    timer->start(20);
}

// Accepts the next file dialog with the file name; records the name it proposed.
void acceptFileDialog(const QString &path, QString *proposed = nullptr)
{
    // proposed gets the file the dialog had selected on opening, which is the name the code under
    // test suggests.
    onNextModal([path, proposed](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        if (proposed)
            *proposed = dialog->selectedFiles().value(0);
        // Typed into the name field: selectFile() waits for the folder to load.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setText(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, checks the name
    });
}

void closeErrorBox(QString *text)
{
    // Keeps the box's text in *text, then accepts the box so the blocked call returns.
    onNextModal([text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box) << modal->metaObject()->className();
        *text = box->text();
        box->accept();
    });
}

// A module command: on the panel's toolbars or among the panel's shortcuts.
QAction *action(QWidget *panel, const char *name)
{
    const QString wanted = QString::fromLatin1(name);
    // findChild searches the panel's whole tree, toolbars included; actions added to the panel
    // itself are found through actions().
    if (auto *found = panel->findChild<QAction *>(wanted))
        return found;
    for (QAction *a : panel->actions()) {
        if (a->objectName() == wanted)
            return a;
    }
    // A missing action is a non-fatal failure; the static dummy returned has nothing connected, so
    // triggering it does nothing.
    ADD_FAILURE() << "no action " << name;
    static QAction none;
    return &none;
}

bool labelSucceeded(const QWidget *dialog, const char *name)
{
    // Reads the dynamic property success that the dialog sets on its result label.
    return dialog->findChild<QLabel *>(QString::fromLatin1(name))->property("success").toBool();
}

} // namespace

TEST(VirelineWindows, KeyDialogStepsUnlockInTurn)
{
    TestInstallation installation;
    // The key file and its message carry the client number as cnum.
    SetSetting(QStringLiteral("client.number"), QStringLiteral("0001"));
    QTemporaryDir dir;
    TdgVrlkey dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("АКТИВАЦИЯ КЛЮЧЕЙ ДОСТУПА"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    auto *but2 = dialog.findChild<QPushButton *>(QStringLiteral("but2"));
    auto *but3 = dialog.findChild<QPushButton *>(QStringLiteral("but3"));
    auto *but4 = dialog.findChild<QPushButton *>(QStringLiteral("but4"));
    auto *note = dialog.findChild<QLabel *>(QStringLiteral("lNote"));
    ASSERT_TRUE(but2 && but3 && but4 && note);
    EXPECT_TRUE(but2->isEnabled());
    // Only the first step is open at the start.
    EXPECT_FALSE(but3->isEnabled() || but4->isEnabled() || note->isVisible());

    // The first step succeeds: its button locks, its result label reports success and the second
    // step opens.
    but2->click();
    EXPECT_FALSE(but2->isEnabled());
    EXPECT_TRUE(but3->isEnabled());
    EXPECT_TRUE(labelSucceeded(&dialog, "imgResult1"));
    EXPECT_TRUE(dialog.findChild<QLabel *>(QStringLiteral("imgStep2"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QLabel *>(QStringLiteral("imgStep1"))->isVisible());

    const QString path = dir.filePath(QStringLiteral("my.key"));
    QString proposed;
    // Armed before the click, because click() blocks in the file dialog's event loop until the
    // handler accepts it.
    acceptFileDialog(path, &proposed);
    but3->click();
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QStringLiteral("vrl_")));
    // vrl_ plus the 40-character uid plus .key: 48 characters.
    EXPECT_EQ(QFileInfo(proposed).fileName().size(), 4 + 40 + 4);
    ASSERT_TRUE(QFile::exists(path));
    // The setting holds the chosen path, not the proposed one.
    EXPECT_EQ(GetSetting(QStringLiteral("vrl.filename")), path);
    EXPECT_EQ(QFileInfo(proposed).fileName(), KeyFileName(GetSetting(QStringLiteral("vrl.uid"))));
    EXPECT_FALSE(but3->isEnabled());
    EXPECT_TRUE(but4->isEnabled());
    // The written file must load back with the uid stored in settings; UnloadKey then clears the
    // global key for later tests.
    ASSERT_TRUE(LoadKey(path));
    EXPECT_EQ(VirelineKey().uid, GetSetting(QStringLiteral("vrl.uid")));
    UnloadKey();

    // The third step locks its button, reports success, shows the note and leaves the key message
    // in the out-box.
    but4->click();
    EXPECT_FALSE(but4->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(labelSucceeded(&dialog, "imgResult3"));
    // The queued message carries the 276-byte public block and the uid.
    const QString message = ScalarText(
        QStringLiteral("SELECT [Message] FROM [OutBox] WHERE [MsgType]='vireline.orange'"));
    EXPECT_TRUE(message.contains(QStringLiteral("<pub len=\"276\"")));
    EXPECT_TRUE(message.contains(GetSetting(QStringLiteral("vrl.uid"))));
}

TEST(VirelineWindows, ModuleConnectsShowsPagesAndSavesStatements)
{
    banksim::BankSimProcess sim;
    ASSERT_NE(sim.port(), 0);
    TestInstallation installation;
    SetSetting(QStringLiteral("taliron.server"), QStringLiteral("127.0.0.1:%1").arg(sim.port()));
    SetSetting(QStringLiteral("client.number"), QStringLiteral("0001"));
    ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('%1'), ('%2')")
                .arg(banksim::kUsdA, banksim::kRubA));
    QTemporaryDir dir;
    // The pair goes to the default container; NewKeyFields gives a fresh uid and net,
    // CurrentKeyFields builds the full fields from them, and vrl.filename points the module at the
    // file.
    GenerateSignatureKey();
    const KeyBlocks blocks = ExportKeyBlocks();
    const KeyFileFields ids = NewKeyFields();
    const QString keyFile = dir.filePath(KeyFileName(ids.uid));
    SaveKeyFile(keyFile, CurrentKeyFields(ids.uid, ids.net), blocks.privateBlock);
    SetSetting(QStringLiteral("vrl.filename"), keyFile);
    // Unloaded so that starting the module has to load the key itself, which is checked after
    // mRefresh.
    UnloadKey();

    TpiVireline module;
    module.PrepareModule();
    QWidget *panel = module.panPlugin();
    panel->resize(900, 600);
    panel->show();
    // Widgets are found by object name, so renaming one in the panel breaks these lookups.
    auto *pages = panel->findChild<QTabWidget *>(QStringLiteral("pgScreen"));
    auto *account = panel->findChild<QComboBox *>(QStringLiteral("cbAcc"));
    auto *browser1 = panel->findChild<VrlPageView *>(QStringLiteral("WebBrowser1"));
    auto *browser2 = panel->findChild<VrlPageView *>(QStringLiteral("WebBrowser2"));
    ASSERT_TRUE(pages && account && browser1 && browser2);
    EXPECT_EQ(account->count(), 2);
    EXPECT_EQ(account->currentText(), banksim::kRubA); // ordered by designation
    // Before start only the first tab shows; after it, only the other two.
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1) || pages->isTabVisible(2));
    EXPECT_EQ(browser1->contextMenuPolicy(), Qt::NoContextMenu);
    // Remote images are not fetched: loadResource returns an invalid QVariant for an http URL.
    EXPECT_FALSE(browser1
                     ->loadResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("http://example.org/a.png")))
                     .isValid());

    // The bank does not know the key yet: connected, but the page is refused.
    QString error;
    // The error box is modal, so the handler must be waiting before the action fires.
    closeErrorBox(&error);
    action(panel, "mRefresh")->trigger(); // F5 on tab0: start
    EXPECT_TRUE(module.connected());
    EXPECT_TRUE(VirelineKey().loaded());
    // Starting stores the loaded key's uid in vrl.uid.
    EXPECT_EQ(GetSetting(QStringLiteral("vrl.uid")), ids.uid);
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_TRUE(pages->isTabVisible(1) && pages->isTabVisible(2));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Ошибка получения данных с транспортного сервера банка")))
        << error.toStdString();

    // The key message reaches the bank as the exchange would send it.
    taliron750Soap soap{QUrl(sim.endpoint())};
    // Sent straight to the simulator with an empty reference, as the exchange would; after this
    // the bank accepts the key.
    ASSERT_EQ(soap.taliron750_write(banksim::kClientA, banksim::kPassA, QString(), QString(),
                                    banksim::base64Cp1251(KeyMessage(
                                        CurrentKeyFields(ids.uid, ids.net), blocks.publicBlock)))
                  .result,
              0);

    // bRefresh1 reloads the info page, which the bank now serves.
    action(panel, "bRefresh1")->trigger();
    EXPECT_TRUE(browser1->toPlainText().contains(banksim::kRubA));
    pages->setCurrentIndex(2);
    // The statement period comes from calDate1 and calDate2.
    panel->findChild<QDateEdit *>(QStringLiteral("calDate1"))->setDate(QDate(2024, 3, 1));
    panel->findChild<QDateEdit *>(QStringLiteral("calDate2"))->setDate(QDate(2024, 3, 31));
    action(panel, "mRefresh")->trigger(); // F5 on tab2: statement
    EXPECT_TRUE(browser2->toPlainText().contains(QStringLiteral("01.03.2024")));

    const QString xls = dir.filePath(QStringLiteral("stmt.xls"));
    QString proposed;
    acceptFileDialog(xls, &proposed);
    action(panel, "bStmtXls")->trigger();
    // The suggested xls name is the account, the from date and the to date, as
    // XlsStatementFileName builds it.
    EXPECT_EQ(QFileInfo(proposed).fileName(),
              banksim::kRubA + QStringLiteral("_20240301_20240331.xls"));
    QFile saved(xls);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("<?xml"));

    // With a default export folder set, the 1C dialog proposes a full path in it, so the
    // comparison below checks the whole path, not just the name.
    SetSetting(QStringLiteral("1C.DEFAULTEXPORTDIR"), dir.path());
    const QString onec = dir.filePath(QStringLiteral("kl.txt"));
    acceptFileDialog(onec, &proposed);
    action(panel, "bStmt1c")->trigger();
    EXPECT_EQ(proposed, dir.filePath(banksim::kRubA + QStringLiteral("_KL_TO_1C.txt")));
    EXPECT_TRUE(QFile::exists(onec));
    // Clears the global key for the tests that follow.
    UnloadKey();
}
