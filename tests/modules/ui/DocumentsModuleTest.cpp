// The documents module of a rouble and of a currency account, hosted in the
// main window offscreen: filters, the New drop-down, commands and balances.
#include "app/Installation.h"
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "common/QrFixtures.h"
#include "common/TestInstallation.h"
#include "common/ValidPaymentOrder.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/UserSettings.h"
#include "documents/ui/pd_Payment.h"
#include "modules/ui/DocumentsQr.h"
#include "modules/ui/pi_Documents.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// While it lives, answers every modal window that comes up: "Да" on a
// question, closing any other; keeps "objectName title" of each.
class ModalAnswerer
{
public:
    // The timer keeps polling every 20 ms for as long as the object lives. Several modal windows
    // in a row, such as a question and then a notice, are each answered on a later tick.
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // A progress window goes by itself; closing it would cancel.
            if (!modal || qobject_cast<QProgressDialog *>(modal))
                return;
            // The entry is recorded before the window is answered. Tests can then compare the
            // exact sequence, e.g. "StopPaymentQuestion Отзыв платежа" followed by the notice.
            seen << modal->objectName() + QLatin1Char(' ') + modal->windowTitle();
            // Only a button whose text is exactly "Да" is clicked. A message box without one stays
            // open and is seen again on the next tick.
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == u"Да")
                        b->click();
            } else {
                // Any modal window that is not a message box or a progress window is closed
                // without an answer, as print previews are in the printing test.
                modal->close();
            }
        });
        m_timer.start(20);
    }
    // In the order the windows showed up; read by the tests after the command that raised them has
    // returned.
    QStringList seen;

private:
    // Owned by value, so destroying the answerer stops the polling.
    QTimer m_timer;
};

class DocumentsModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops any stored form settings, so each test starts from the program's default layouts
        // and widths.
        UserSettings().remove(QStringLiteral("FORMS"));
        // Both inserts are committed together. The module opened afterwards sees two accounts (IDs
        // 1 and 2 in insertion order) and five documents, three on the currency account and two on
        // the rouble one.
        DbTransaction transaction;
        ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation],[Balance]) VALUES "
                               "('40702810900000000001', -250.5), ('40702840900000000002', 0)"));
        // Currency account 2: an outgoing transfer, a received credit and a
        // received debit; rouble account 1: two payment orders.
        ExecSQL(QStringLiteral(
            "INSERT INTO [Documents] ([AccountID],[DocClass],[Direction],[Sign],[DocNumber],"
            "[TheDate],[Amount],[Beneficiary]) VALUES "
            "(2,201,0,-1,1,#03/04/2024#,100,'Acme'),"
            "(2,1,1,1,2,#03/05/2024#,200,'Мы'),"
            "(2,1,1,-1,3,#03/06/2024#,300,'Acme'),"
            "(1,101,0,-1,4,#03/04/2024#,10,'ООО Лютик'),"
            "(1,101,0,-1,5,#03/05/2024#,20,'ООО Лютик')"));
        // Without the commit the rows would not be visible to the queries the module runs later.
        transaction.commit();
        // Settings are reloaded after the data is in place and before the catalogue and main form
        // are built, so the form reads them.
        LoadSettingsPool();
        InstallModuleCatalogue();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override
    {
        // The form is destroyed before the factory is cleared, so no open module outlives the
        // factory that made it.
        m_form.reset();
        SetModuleFactory({});
    }
    // Opens the documents module for the given account and sets the period to March 2024, which
    // covers every seeded document. Returns null when the current module is not a TpiDocuments.
    TpiDocuments *open(const QString &account)
    {
        m_form->OpenModule(10, QStringLiteral("Документы"), account);
        auto *module = qobject_cast<TpiDocuments *>(m_form->CurrentModule());
        if (module) {
            // Clicking the begin-date box turns on the begin date as well, so both dates bound the
            // list.
            module->chDateBeg()->click();
            module->calDateBeg()->setDate(QDate(2024, 3, 1));
            module->calDateEnd()->setDate(QDate(2024, 3, 31));
        }
        return module;
    }
    // Reads DocNumber of each row in the order the dataset holds them, so a test can compare both
    // which rows are listed and their order.
    static QStringList numbers(TpiDocuments *module)
    {
        QStringList out;
        for (int row = 0; row < module->Dataset()->rowCount(); ++row)
            out << module->Dataset()->value(row, QStringLiteral("DocNumber")).toString();
        return out;
    }

    // Built from the default seed folders before SetUp runs, since members are constructed before
    // the fixture's SetUp.
    TestInstallation m_installation{DefaultSeedFolders()};
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(DocumentsModule, FiltersAndTheNewDropDownOfACurrencyAccount)
{
    TpiDocuments *module = open(QStringLiteral("40702840900000000002"));
    ASSERT_NE(module, nullptr);
    // The drop-down hangs on the toolbar button; "Добавить" in the menus stays a command.
    auto *newButton = qobject_cast<QToolButton *>(
        module->ControlHolder()->widgetForAction(module->action("bNewRecord")));
    ASSERT_NE(newButton, nullptr);
    // The drop-down menu is attached to the toolbar button only, while the action itself carries
    // no menu.
    EXPECT_EQ(newButton->menu(), module->newRecordMenu());
    EXPECT_EQ(module->action("bNewRecord")->menu(), nullptr);
    QStringList items;
    for (QAction *a : module->newRecordMenu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Платежное поручение (MT100)"),
                                  QStringLiteral("Заявление на покупку валюты"),
                                  QStringLiteral("Заявление на продажу валюты"),
                                  QStringLiteral("Заявление на списание с транзитного счета")}));
    // All three currency-account documents fall in March 2024, so with no filter the list shows
    // numbers 1, 2 and 3.
    EXPECT_EQ(numbers(module),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    // Index 1 of the first filter lists rows with Direction 0 and index 2 rows with Direction 1.
    // Index 1 of the second filter lists Sign 1 and index 2 Sign -1. Worked example: {2, 1} is
    // Direction 1 and Sign 1, which leaves only number 2; {1, 1} asks for Direction 0 and Sign 1,
    // which no seeded row has, so the list is empty.
    const struct
    {
        int direction;
        int sign;
        QStringList expected;
    } cases[] = {
        {1, 0, {QStringLiteral("1")}}, {2, 0, {QStringLiteral("2"), QStringLiteral("3")}},
        {0, 1, {QStringLiteral("2")}}, {0, 2, {QStringLiteral("1"), QStringLiteral("3")}},
        {2, 1, {QStringLiteral("2")}}, {1, 1, {}},
    };
    // Both combos are set on every case, so one case's filter never leaks into the next.
    for (const auto &c : cases) {
        module->cbFilter1()->setCurrentIndex(c.direction);
        module->cbFilter2()->setCurrentIndex(c.sign);
        EXPECT_EQ(numbers(module), c.expected) << c.direction << ' ' << c.sign;
    }
    // Received credits only: the commands on the queue are off, copying is refused.
    module->cbFilter1()->setCurrentIndex(2);
    module->cbFilter2()->setCurrentIndex(1);
    // Checks how the two filters reach the list's statement: index 2 becomes a condition on
    // [#Direction]=1 and index 1 a condition on [Sign]='Приход', both together with the account
    // ID.
    EXPECT_TRUE(module->Dataset()->sql().contains(
        QStringLiteral("([#AccountID]=2 AND [#Direction]=1 AND [Sign]='Приход')")))
        << module->Dataset()->sql().toStdString();
    for (const char *name : {"bSend", "bRestartDocument", "bStopPayment", "bEvents"})
        EXPECT_FALSE(module->action(name)->isEnabled()) << name;
    // DuplicateRecord returns false here; nothing is copied under this filter.
    EXPECT_FALSE(module->DuplicateRecord());
}

// The totals under the list are the sums of the rows it shows, whatever the
// filters and the period; a document without a direction is in the list of
// every direction but in neither filter.
TEST_F(DocumentsModule, TotalsAreTheSumsOfTheListedRows)
{
    // This row has no DocClass, Direction or Sign, and is dated 5 March. It adds 0.35 to the
    // account's sums.
    ExecSQL(QStringLiteral("INSERT INTO [Documents] ([AccountID],[Direction],[Sign],[DocNumber],"
                           "[TheDate],[Amount]) VALUES (2,NULL,NULL,9,#03/05/2024#,0.35)"));
    TpiDocuments *module = open(QStringLiteral("40702840900000000002"));
    ASSERT_NE(module, nullptr);
    // Worked example: 100 + 200 + 300 from SetUp plus 0.35 from the row just inserted gives
    // 600.35.
    EXPECT_EQ(module->Totals, QList<double>{600.35});
    // The box is clicked only when its state differs from range, because open() has already
    // clicked it once. range true lists the whole of March; range false lists the period ending on
    // 5 March.
    for (const bool range : {true, false}) {
        if (module->chDateBeg()->isChecked() != range)
            module->chDateBeg()->click();
        module->calDateEnd()->setDate(range ? QDate(2024, 3, 31) : QDate(2024, 3, 5));
        // All nine filter combinations are run under both period settings, 18 cases in all.
        for (int direction = 0; direction < 3; ++direction) {
            for (int sign = 0; sign < 3; ++sign) {
                module->cbFilter1()->setCurrentIndex(direction);
                module->cbFilter2()->setCurrentIndex(sign);
                ASSERT_EQ(module->Totals.size(), 1);
                // What the grid adds over the list's own statement.
                EXPECT_NEAR(module->Totals[0],
                            module->Dataset()->totals({QStringLiteral("Amount")})[0], 1e-9)
                    << range << ' ' << direction << ' ' << sign;
            }
        }
    }
    // 5 March, every direction, "РАСХОД": the document without a sign.
    module->cbFilter1()->setCurrentIndex(0);
    module->cbFilter2()->setCurrentIndex(2);
    // On 5 March this sign filter drops number 2 (Sign 1, 200), leaving only the unsigned row's
    // 0.35.
    EXPECT_EQ(module->Totals, QList<double>{0.35});
}

TEST_F(DocumentsModule, RoubleAccountSendsSelectedDocumentsAndShowsItsBalance)
{
    TpiDocuments *module = open(QStringLiteral("40702810900000000001"));
    ASSERT_NE(module, nullptr);
    // The rouble account's menu holds two items, the payment order and creation from a QR code,
    // with no currency orders.
    ASSERT_EQ(module->newRecordMenu()->actions().size(), 2);
    EXPECT_EQ(module->newRecordMenu()->actions().first()->text(),
              QStringLiteral("Платежное поручение"));
    // An invoice's QR code makes a payment order too.
    EXPECT_EQ(module->newRecordMenu()->actions().last()->text(),
              QStringLiteral("Создать по QR-коду…"));
    EXPECT_TRUE(module->newRecordMenu()->actions().last()->isEnabled());
    // The account row from SetUp has no BalanceDate. The label ends in a run of 40 dots after its
    // text.
    EXPECT_EQ(module->panPlugin()->findChild<QLabel *>(QStringLiteral("tabNeBalance"))->text(),
              QStringLiteral("По данным последней выписки (нет)") + QString(40, QLatin1Char('.')));
    auto *balance = module->panPlugin()->findChild<QLineEdit *>(QStringLiteral("neBalance"));
    // The statement balance is -250.5 from SetUp. A negative amount is shown in parentheses and
    // painted red.
    EXPECT_TRUE(balance->text().startsWith(QLatin1Char('('))) << balance->text().toStdString();
    EXPECT_EQ(balance->palette().color(QPalette::Text), QColor(Qt::red));
    // Expected to match the statement balance here, even though the account has two orders.
    EXPECT_EQ(
        module->panPlugin()->findChild<QLineEdit *>(QStringLiteral("neBalanceVirtual"))->text(),
        balance->text());

    // Rows 0 and 1 are the account's two payment orders, numbers 4 and 5.
    QItemSelectionModel *selection = module->DataGrid()->selectionModel();
    for (int row : {0, 1})
        selection->select(module->Dataset()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(module->action("bSend")->isEnabled());
    module->action("bSend")->trigger();
    // One OutBox row per selected document: two.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [OutBox]")), 2);
    EXPECT_EQ(module->Dataset()->value(0, QStringLiteral("Status")).toString(),
              QStringLiteral("На отправку"));

    // Withdrawal: the question answered "Да", then the notice closed.
    ModalAnswerer answer;
    module->action("bStopPayment")->trigger();
    // Exactly two modal windows: the question and the notice.
    ASSERT_EQ(answer.seen.size(), 2);
    EXPECT_EQ(answer.seen[0], QStringLiteral("StopPaymentQuestion Отзыв платежа"));
    // The withdrawal is queued for the first row's document under its own ID, with MsgType
    // STOPPAYMENT.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [MsgType] FROM [OutBox] WHERE [DocumentID]=") +
                         module->Dataset()->value(0, QStringLiteral("#ID")).toString()),
              QStringLiteral("STOPPAYMENT"));
    EXPECT_EQ(module->Dataset()->value(0, QStringLiteral("Status")).toString(),
              QStringLiteral("ПОДГОТОВЛЕН ОТЗЫВ"));

    // The 1C and document-file items are there and work (their dialogs are
    // tested with the exchange with accounting programs).
    for (const char *name : {"mImportDocuments", "mExportDocuments", "mImport1C", "mExport1C"}) {
        // Searched on the module itself rather than on panPlugin(), unlike the balance widgets
        // above.
        QAction *a = module->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
        EXPECT_NE(a->toolTip(), QStringLiteral("Команда пока недоступна в этой версии программы"));
    }
}

TEST_F(DocumentsModule, RunningBalanceFollowsTheOrdersTypedSinceTheStatement)
{
    // Sets a statement balance dated 1 March, so every March order of account 1 comes after the
    // statement.
    ExecSQL(QStringLiteral("UPDATE [Accounts] SET [Balance]=1490649.5, "
                           "[BalanceDate]=#03/01/2024# WHERE [ID]=1"));
    // The BIC setting is written and the pool reloaded before anything that validates orders runs.
    SetSetting(QStringLiteral("bank.bic"), QStringLiteral("044525999"));
    LoadSettingsPool();
    addPaymentBank();

    TpiDocuments *module = open(QStringLiteral("40702810900000000001"));
    ASSERT_NE(module, nullptr);
    auto *statement = module->panPlugin()->findChild<QLineEdit *>(QStringLiteral("neBalance"));
    auto *running =
        module->panPlugin()->findChild<QLineEdit *>(QStringLiteral("neBalanceVirtual"));
    // The list's money format: grouped by blanks, "." before the kopecks.
    EXPECT_EQ(statement->text(), QStringLiteral("1 490 649.50"));
    // Worked example: 1 490 649.50 − 10 − 20 = 1 490 619.50.
    EXPECT_EQ(running->text(), QStringLiteral("1 490 619.50")); // two orders of 10 and 20

    // Two orders typed as the order window saves them.
    for (const char *amount : {"12500.50", "7350"}) {
        const NewPaymentOrder order =
            validPaymentOrder(1, QDate(2024, 3, 10), QString::fromLatin1(amount));
        const NewPaymentResult made = CreatePaymentOrder(order);
        ASSERT_FALSE(made.failure.has_value()) << made.failure->message.toStdString();
    }
    // The orders were stored directly rather than through the module, so the list and both
    // balances are reloaded.
    module->RefreshData();
    EXPECT_EQ(statement->text(), QStringLiteral("1 490 649.50"));
    // Worked example: 1 490 619.50 − 12 500.50 − 7 350 = 1 470 769.00. The statement balance above
    // is unchanged.
    EXPECT_EQ(running->text(), QStringLiteral("1 470 769.00"));
    // The running balance is positive, so it is painted black rather than red.
    EXPECT_EQ(running->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(DocumentsModule, PrintingOpensAPreviewOfTheDocumentsAndOfTheList)
{
    TpiDocuments *module = open(QStringLiteral("40702810900000000001"));
    ASSERT_NE(module, nullptr);
    QItemSelectionModel *selection = module->DataGrid()->selectionModel();
    // Rows are selected in reverse order; the preview title counts the two selected documents
    // either way.
    for (int row : {1, 0})
        selection->select(module->Dataset()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Closes each preview as it shows, so both print commands return and their titles are
    // collected in order.
    ModalAnswerer close;
    module->action("bPrint")->trigger();
    module->findChild<QAction *>(QStringLiteral("mPrintList"))->trigger();
    // No error box: one preview for the selection, one for the list.
    EXPECT_EQ(close.seen, (QStringList{QStringLiteral("PrintPreview Печать документов (2)"),
                                       QStringLiteral("PrintPreview Печать списка")}));
}

} // namespace

TEST_F(DocumentsModule, AnInvoiceDroppedOnTheListOpensTheOrderFilled)
{
    TpiDocuments *module = open(QStringLiteral("40702810900000000001"));
    ASSERT_NE(module, nullptr);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("invoice.png"));
    // The QR payload is written as a PNG image inside a temporary folder that is removed when dir
    // goes out of scope.
    ASSERT_TRUE(writeQrPng("ST00012|Name=ООО Бета|PersonalAcc=40702810600000000001"
                           "|BankName=Б|BIC=044525999|CorrespAcc=30101810400000000999|Sum=500",
                           png));
    // Held through a shared pointer captured by value, so the queued lambda and the test both
    // reach the same string.
    auto opened = std::make_shared<QString>();
    // Runs inside the modal loop started by the drop. A message box has its text recorded and is
    // accepted. The payment dialog has its beneficiary name and sender account recorded, then is
    // rejected, so no order is saved.
    QTimer::singleShot(0, [opened] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *opened = box->text();
            box->accept();
        }
        if (auto *d = qobject_cast<TpdPayment *>(QApplication::activeModalWidget())) {
            *opened = d->mmBeneficiaryName->toPlainText() + QLatin1Char('/') +
                      d->edSenderAccount->text();
            d->reject();
        }
    });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(png)});
    // A drop carrying a file URL of the PNG, with the copy action and the left button.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(module->qrCommands()->openAction()->isEnabled());
    // The list's filter sees the drop as the drag manager would deliver it.
    QObject *commands = module->qrCommands();
    // The event is handed straight to the QR commands' event filter on the grid's viewport. A true
    // return means the filter took the drop.
    EXPECT_TRUE(commands->eventFilter(module->DataGrid()->viewport(), &drop));
    // The beneficiary comes from the QR payload's Name; the sender account is the open account,
    // not the payload's PersonalAcc.
    EXPECT_EQ(*opened, QStringLiteral("ООО Бета/40702810900000000001"));
    // Cancelled: nothing was stored.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 5);
    EXPECT_EQ(module->qrCommands()->pasteAction()->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+V")));
}
