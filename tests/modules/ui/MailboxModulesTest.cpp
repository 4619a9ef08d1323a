// The mailbox and statement modules and the statement request dialog,
// hosted in the main window offscreen.
#include "SourceDir.h"
#include "app/ui/Main.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/UserSettings.h"
#include "exchange/ui/dg_StmtRequest.h"
#include "modules/ModuleTree.h"
#include "modules/RowModel.h"
#include "modules/ui/pi_InBox.h"
#include "modules/ui/pi_Mail.h"
#include "modules/ui/pi_OutBox.h"
#include "modules/ui/pi_Statements.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Clicks a button of the next modal window with that text.
void clickInModal(const QString &button, const std::function<void(QWidget *)> &before = {})
{
    // The lookup is put off with a zero-delay timer because the caller arms it before triggering
    // the action that opens the modal. The timer then fires inside that modal's event loop, where
    // activeModalWidget is the new window. The optional before callback can check or fill the
    // dialog before the click.
    QTimer::singleShot(0, [button, before] {
        QWidget *modal = QApplication::activeModalWidget();
        // ASSERT_NE inside the lambda returns only from the lambda, not from the test. With no
        // modal shown, the callback and the click are skipped and the test goes on.
        ASSERT_NE(modal, nullptr);
        if (before)
            before(modal);
        // Only the first button whose text matches exactly is clicked. If none matches, a failure
        // is recorded and the modal is left open.
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << button.toStdString();
    });
}

// Each test gets a fresh seeded installation, one account that the later inserts refer to as
// AccountID 1, and a main window whose module factory builds the statement and mailbox modules.
class Mailbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removing the FORMS settings group means a module opened here does not pick up layout
        // saved by an earlier test.
        UserSettings().remove(QStringLiteral("FORMS"));
        ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES "
                               "('40702810600000000001')"));
        // Codes map 11 to statements, 20 to the outbox, 21 to the inbox and 22 to mail. Any other
        // code yields nullptr, so no module is built for it.
        SetModuleFactory([](int code) -> std::unique_ptr<TCustomPlugin> {
            switch (code) {
            case 11:
                return std::make_unique<TpiStatements>();
            case 20:
                return std::make_unique<TpiOutBox>();
            case 21:
                return std::make_unique<TpiInBox>();
            case 22:
                return std::make_unique<TpiMail>();
            default:
                return nullptr;
            }
        });
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override
    {
        // The window, and the modules it holds, goes first. Only then is the factory cleared, so
        // later suites do not get these modules.
        m_form.reset();
        SetModuleFactory({});
    }
    // Opens a module by code, under an account designation or none, with a fixed caption. The
    // current module is cast to Module, so a module of another type gives nullptr.
    template <class Module> Module *open(int code, const QString &under = {})
    {
        m_form->OpenModule(code, QStringLiteral("Модуль"), under);
        return qobject_cast<Module *>(m_form->CurrentModule());
    }
    // Builds one queued payment: a Documents row with status 'На отправку' and an OutBox message
    // tied to it through DocumentID. The ID is read back as MAX(ID), which relies on no other
    // document being inserted in between.
    static qint64 queuedPayment()
    {
        ExecSQL(QStringLiteral("INSERT INTO [Documents] ([AccountID],[DocClass],[Status],[Color],"
                               "[IconName]) VALUES (1,101,'На отправку',9689968,'OUTBOX')"));
        const qint64 doc = ScalarInt(QStringLiteral("SELECT MAX(ID) FROM Documents"));
        ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([DocumentID],[Title],[MsgType],[Message]) "
                               "VALUES (%1,'Платеж','PAYMENT.RUR','YZYZ')")
                    .arg(doc));
        return doc;
    }

    // Declared before m_form, so it is destroyed after the window (members are destroyed in
    // reverse order).
    TestInstallation m_installation{{QStringLiteral(TALIRON_SOURCE_DIR "/db/seed")}};
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(Mailbox, DeletingAQueuedPaymentCancelsItsSending)
{
    const qint64 doc = queuedPayment();
    // This second OutBox row has no DocumentID. The test expects its history event to be logged
    // under DocumentID 0.
    ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([Title],[MsgType],[Message]) VALUES "
                           "('Текстовое сообщение','MSG','x')"));
    auto *module = open<TpiOutBox>(20);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->Dataset()->rowCount(), 2);
    module->SelectAllRows();
    // Armed before the trigger, so the delete confirmation is answered "Да" inside the trigger's
    // modal loop.
    clickInModal(QStringLiteral("Да"));
    module->action("bDeleteRecord")->trigger();
    // Both OutBox rows are gone. The payment's document itself stays, but its status becomes
    // 'Отправка отменена', Color 0 and IconName a single space.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 0);
    const auto row = OpenQuery(
        QStringLiteral("SELECT Status, Color, IconName FROM Documents WHERE ID=%1").arg(doc));
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("Отправка отменена"));
    EXPECT_EQ(row->value(1).toInt(), 0);
    EXPECT_EQ(row->value(2).toString(), QStringLiteral(" "));
    // History: the payment's, and one for document 0 from the text message.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=%1").arg(doc)),
              1);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=0")), 1);
    // After the deletion the list is read again and comes back empty.
    EXPECT_EQ(module->Dataset()->rowCount(), 0);
}

TEST_F(Mailbox, NewTextMessageIsQueued)
{
    auto *module = open<TpiOutBox>(20);
    // The dialog's title is checked and the text typed before OK is pressed.
    clickInModal(QStringLiteral("OK"), [](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Введите текстовое сообщение"));
        dialog->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Прошу перезвонить"));
    });
    module->action("bNewRecord")->trigger();
    const auto row = OpenQuery(QStringLiteral("SELECT MsgType, Title, Message, Bpay FROM OutBox"));
    ASSERT_FALSE(row->eof());
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("MSG"));
    EXPECT_EQ(row->value(1).toString(), QStringLiteral("Текстовое сообщение"));
    // contains, not equality: the stored message may wrap the typed text.
    EXPECT_TRUE(row->value(2).toString().contains(QStringLiteral("Прошу перезвонить")));
    EXPECT_EQ(row->value(3).toInt(), 0);
    EXPECT_EQ(module->Dataset()->rowCount(), 1);
    // Cancel adds nothing.
    clickInModal(QStringLiteral("Отмена"));
    module->action("bNewRecord")->trigger();
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 1);
}

TEST_F(Mailbox, UnsupportedCommandsAreHidden)
{
    auto *outbox = open<TpiOutBox>(20);
    EXPECT_TRUE(outbox->action("bNewRecord")->isVisible());
    EXPECT_FALSE(outbox->action("bDuplicateRecord")->isVisible());
    EXPECT_FALSE(outbox->action("bPrint")->isVisible());
    QAction *request = nullptr;
    // mReqStmt sits in a module menu rather than among the toolbar actions, so every menu is
    // scanned. The last match wins.
    for (QMenu *menu : outbox->menus()) {
        for (QAction *a : menu->actions()) {
            if (a->objectName() == u"mReqStmt")
                request = a;
        }
    }
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->isEnabled());
    // Opening the inbox replaces the outbox module; the outbox pointer is not used after this
    // point.
    auto *inbox = open<TpiInBox>(21);
    EXPECT_FALSE(inbox->action("bNewRecord")->isVisible());
    EXPECT_FALSE(inbox->action("bDuplicateRecord")->isVisible());
    EXPECT_TRUE(inbox->action("bPrint")->isVisible());
    auto *mail = open<TpiMail>(22);
    EXPECT_FALSE(mail->action("bNewRecord")->isVisible());
    // Statements are opened under the account designation inserted in SetUp. For bSend only its
    // existence is checked.
    auto *statements = open<TpiStatements>(11, QStringLiteral("40702810600000000001"));
    ASSERT_NE(statements, nullptr);
    EXPECT_FALSE(statements->action("bNewRecord")->isVisible());
    EXPECT_NE(statements->action("bSend"), nullptr);
}

TEST_F(Mailbox, TextFilesAreQueuedUntilOneCannotBeRead)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xcf\xf0\xe8\xe2\xe5\xf2"); // "Привет" in Windows-1251
    file.close();
    auto *module = open<TpiOutBox>(20);
    clickInModal(QStringLiteral("OK"));
    // The files are queued as first, a missing file, then first again. Only one row is expected,
    // so the run stops at the unreadable second file, and the third entry is not queued even
    // though it can be read.
    module->QueueFiles({first, dir.filePath(QStringLiteral("missing.txt")), first});
    const auto row = OpenQuery(QStringLiteral("SELECT MsgType, Title, Message FROM OutBox"));
    ASSERT_EQ(row->recordCount(), 1);
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("FILE-TXT"));
    // The title holds the full path; the message holds the file's text decoded to Unicode.
    EXPECT_EQ(row->value(1).toString(), first);
    EXPECT_EQ(row->value(2).toString(), QStringLiteral("Привет"));
}

TEST_F(Mailbox, WideStatementPrintsInLandscape)
{
    // The narrow statement has a 10-character line and the wide one a single line of 130 'x'
    // characters. The loop below relies on their IDs being 1 and 2, in insert order.
    ExecSQL(QStringLiteral("INSERT INTO [Statements] ([AccountID],[Title],[Statement]) VALUES "
                           "(1,'narrow','short line'),(1,'wide','%1')")
                .arg(QString(130, QLatin1Char('x'))));
    auto *module = open<TpiStatements>(11, QStringLiteral("40702810600000000001"));
    QTemporaryDir dir;
    for (const auto &[id, landscape] : {std::pair{1, false}, std::pair{2, true}}) {
        QPdfWriter pdf(dir.filePath(QStringLiteral("s%1.pdf").arg(id)));
        module->PrintStatement(id, pdf);
        // The orientation switches somewhere between 10 and 130 characters; the exact threshold is
        // not tested. The id is streamed so a failure names the statement.
        EXPECT_EQ(pdf.pageLayout().orientation() == QPageLayout::Landscape, landscape) << id;
    }
}

TEST_F(Mailbox, StatementRequestProposesThePeriodAndQueuesBoth)
{
    const QDate today = QDate::currentDate();
    {
        // With 0, no account is preset: the combo stays enabled and lists the single account. The
        // period defaults to 1 January of this year through today.
        TdgStmtRequest dialog(0);
        auto *account = dialog.findChild<QComboBox *>(QStringLiteral("cbAccount"));
        EXPECT_TRUE(account->isEnabled());
        EXPECT_EQ(account->count(), 1);
        EXPECT_EQ(dialog.findChild<QDateEdit *>(QStringLiteral("dtFrom"))->date(),
                  QDate(today.year(), 1, 1));
        EXPECT_EQ(dialog.findChild<QDateEdit *>(QStringLiteral("dtTo"))->date(), today);
        EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("chStatement"))->isChecked());
        EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("chDocuments"))->isChecked());
    }
    // The latest statement is dated three days ago, written as a #MM/dd/yyyy# literal.
    ExecSQL(QStringLiteral("INSERT INTO [Statements] ([AccountID],[TheDate]) VALUES (1,%1)")
                .arg(today.addDays(-3).toString(QStringLiteral("#MM/dd/yyyy#"))));
    // With account 1 preset, the combo is locked and the start date is the day after the latest
    // statement: today−3 + 1 = today−2.
    TdgStmtRequest dialog(1);
    EXPECT_FALSE(dialog.findChild<QComboBox *>(QStringLiteral("cbAccount"))->isEnabled());
    EXPECT_EQ(dialog.findChild<QDateEdit *>(QStringLiteral("dtFrom"))->date(), today.addDays(-2));
    dialog.findChild<QCheckBox *>(QStringLiteral("chDocuments"))->setChecked(true);
    // accept() is called directly, without exec, and is expected to queue the requests itself.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Rows come in ID order: STMTREQ for the statement, then SYNCREQ because chDocuments was
    // ticked.
    const auto rows = OpenQuery(QStringLiteral("SELECT MsgType, Title, AccountID FROM OutBox ORDER BY ID"));
    ASSERT_EQ(rows->recordCount(), 2);
    EXPECT_EQ(rows->value(0).toString(), QStringLiteral("STMTREQ"));
    EXPECT_TRUE(rows->value(1).toString().startsWith(
        QStringLiteral("Запрос на выписку по счету 40702810600000000001 c ")));
    EXPECT_EQ(rows->value(2).toInt(), 1);
    rows->next();
    EXPECT_EQ(rows->value(0).toString(), QStringLiteral("SYNCREQ"));
}

TEST_F(Mailbox, MainWindowStatementButtonOpensTheDialog)
{
    QAction *button = m_form->findChild<QAction *>(QStringLiteral("bStatement"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // The objectName identifies the modal as the request dialog. OK with its defaults is expected
    // to queue exactly one STMTREQ.
    clickInModal(QStringLiteral("OK"), [](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("TdgStmtRequest"));
    });
    button->trigger();
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox WHERE MsgType='STMTREQ'")), 1);
}

} // namespace

TEST_F(Mailbox, StatementsAndMessagesPrintFromTheirLists)
{
    ExecSQL(QStringLiteral("INSERT INTO [Statements] ([AccountID],[TheDate],[Title],[Statement]) "
                           "VALUES (1,%1,'выписка','строка выписки')")
                .arg(QDate::currentDate().toString(QStringLiteral("#MM/dd/yyyy#"))));
    ExecSQL(QStringLiteral("INSERT INTO [InBox] ([Subject],[Message]) VALUES "
                           "('Письмо','текст письма')"));
    // An enabled command does something: the print dialog opens. (Opening a
    // module closes the one before it.)
    const auto printAsks = [](TCustomDBPlugin *module) {
        SCOPED_TRACE(module->objectName().toStdString());
        // Each module must list the row inserted above before printing is tried.
        EXPECT_GT(module->Dataset()->rowCount(), 0);
        QAction *print = module->action("bPrint");
        EXPECT_TRUE(print->isEnabled());
        // The tooltip must not be the text shown for commands that are not yet available.
        EXPECT_NE(print->toolTip(), QStringLiteral("Команда пока недоступна в этой версии программы"));
        bool asked = false;
        // Any QDialog counts as the print dialog. It is rejected, so nothing is actually printed.
        // asked is captured by reference and read once trigger() returns.
        QTimer::singleShot(0, [&asked] {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                asked = true;
                modal->reject();
            }
        });
        print->trigger();
        EXPECT_TRUE(asked);
    };
    printAsks(open<TpiStatements>(11, QStringLiteral("40702810600000000001")));
    // The inbox replaces the statements module opened on the line before.
    printAsks(open<TpiInBox>(21));
}
