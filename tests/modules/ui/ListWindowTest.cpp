// The list windows as an accountant uses them, on a real installation with
// the shipped catalogue and printed forms, offscreen.
#include "app/MainData.h"
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "common/PdfFiles.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/UserSettings.h"
#include "widgets/dg_Tablo.h"
#include "modules/ui/CustDBPlug.h"
#include "print/PdfOutput.h"
#include "print/ui/PrintProgress.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `answer` on the next modal window as soon as it shows.
void answerModal(std::function<void(QWidget *)> answer)
{
    // Allocated on the heap and freed with deleteLater, because the timer must outlive this
    // function until a modal window shows. It polls every 10 ms.
    auto *poll = new QTimer;
    // Shared by every copy of the lambda, so the count survives across ticks.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            // After 500 empty ticks, about five seconds at 10 ms each, the test fails and the
            // timer is disposed of instead of polling forever.
            if (++*tries > 500) {
                ADD_FAILURE() << "no modal window";
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        // The timer is stopped first, so the answer runs once even if it opens another modal loop.
        answer(modal);
    });
    poll->start(10);
}

// Presses the button of that text on the next message box.
void answerErase(const QString &button)
{
    // Every button whose text matches is clicked. A box without such a button is left open.
    answerModal([button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button)
                b->click();
        }
    });
}

// Accepts the next board and keeps its text.
void answerBoard(QString *text)
{
    // The board's label lText is copied out before accept() closes it, so the caller can inspect
    // the refusal text after the command returns.
    answerModal([text](QWidget *modal) {
        auto *board = qobject_cast<TdgTablo *>(modal);
        ASSERT_NE(board, nullptr);
        *text = board->findChild<QLabel *>(QStringLiteral("lText"))->text();
        board->accept();
    });
}

class ListWindow : public ::testing::Test
{
protected:
    // The installation is built from the seed folder under the build directory before SetUp runs.
    ListWindow() : m_installation({QStringLiteral(TALIRON_BINARY_DIR "/seed")}) {}

    void SetUp() override
    {
        // Forgets stored form settings, such as grid widths, so each test starts from defaults.
        UserSettings().remove(QStringLiteral("FORMS"));
        TableRecord account(QStringLiteral("Accounts"));
        account.setValue(QStringLiteral("Designation"), QString::fromLatin1(kAccount));
        // The new account's ID ties the documents from addDocument to it and is kept for them.
        m_accountId = account.insert();
        InstallModuleCatalogue();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override
    {
        m_form.reset();
        SetModuleFactory({});
    }

    // Inserts an outgoing payment order of class 101 on the fixture's account, with numbered
    // details, and returns its new ID.
    qint64 addDocument(int number, const QDate &date, double amount)
    {
        TableRecord document(QStringLiteral("Documents"));
        const QList<QPair<QString, QVariant>> values = {
            {QStringLiteral("AccountID"), m_accountId},
            {QStringLiteral("DocClass"), 101},
            {QStringLiteral("Direction"), 0},
            {QStringLiteral("Sign"), -1},
            {QStringLiteral("DocNumber"), number},
            {QStringLiteral("TheDate"), date},
            {QStringLiteral("Caption"), QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ")},
            {QStringLiteral("Amount"), amount},
            {QStringLiteral("OperType"), 1},
            {QStringLiteral("Queue"), 5},
            {QStringLiteral("Originator"), QStringLiteral("ООО \"Ромашка\"")},
            {QStringLiteral("OriginatorAccount"), QString::fromLatin1(kAccount)},
            {QStringLiteral("Beneficiary"), QStringLiteral("ООО \"Вектор\"")},
            {QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810123450000002")},
            {QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("044525593")},
            {QStringLiteral("Details"), QStringLiteral("Оплата по счету № %1").arg(number)},
        };
        for (const auto &[column, value] : values)
            document.setValue(column, value);
        return document.insert();
    }

    // Only code 10 is given the account designation; other codes open with an empty one. readOnly
    // is passed through to OpenModule.
    TCustomDBPlugin *open(int code, bool readOnly = false)
    {
        m_form->OpenModule(code, QStringLiteral("Список"),
                           code == 10 ? QString::fromLatin1(kAccount) : QString(), readOnly);
        return qobject_cast<TCustomDBPlugin *>(m_form->CurrentModule());
    }

    // The documents list over the whole of 2026.
    TCustomDBPlugin *openDocumentsOf2026()
    {
        // Clicking the begin-date box makes both dates bound the list; without it the list covers
        // one day, today when untouched.
        TCustomDBPlugin *module = open(10);
        module->chDateBeg()->click();
        module->calDateBeg()->setDate(QDate(2026, 1, 1));
        module->calDateEnd()->setDate(QDate(2026, 12, 31));
        return module;
    }

    static void makeCurrent(TCustomDBPlugin *module, int row)
    {
        // Moves the grid's current index to the row and selects that whole row alone, so record
        // commands act on it.
        module->DataGrid()->selectionModel()->setCurrentIndex(
            module->Dataset()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Returns the first row whose Name matches, or -1 when none does.
    static int rowOfUser(TCustomDBPlugin *module, const QString &name)
    {
        for (int row = 0; row < module->Dataset()->rowCount(); ++row) {
            if (module->Dataset()->value(row, QStringLiteral("Name")).toString() == name)
                return row;
        }
        return -1;
    }

    // Designation of the only account created in SetUp, used for both the account row and the
    // documents' OriginatorAccount.
    static constexpr const char *kAccount = "40702810900000002851";
    TestInstallation m_installation;
    std::unique_ptr<TMainForm> m_form;
    qint64 m_accountId = 0;
};

qint64 userCount()
{
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users]"));
}

TEST_F(ListWindow, UsersCannotDeleteTheLoggedInUserNorTheLastAdministrator)
{
    // Adds a cashier and a second user with acSettings set. With the installation's Admin that
    // makes three users.
    ExecSQL(QStringLiteral("INSERT INTO [Users] ([Name],[acPost],[acSettings]) VALUES "
                           "('Кассир',1,0),('Главбух',1,1)"));
    TCustomDBPlugin *users = open(91);
    ASSERT_NE(users, nullptr);

    // The logged-in user.
    makeCurrent(users, rowOfUser(users, QStringLiteral("Admin")));
    QString refusal;
    answerBoard(&refusal);
    users->action("bDeleteRecord")->trigger();
    EXPECT_TRUE(refusal.contains(QStringLiteral("выполнен вход"))) << qPrintable(refusal);
    EXPECT_EQ(userCount(), 3);

    // Another administrator may go while one is left.
    makeCurrent(users, rowOfUser(users, QStringLiteral("Главбух")));
    // "Главбух" has acSettings 1, so deleting it is allowed while Admin remains. The confirmation
    // is answered "Да".
    answerErase(QStringLiteral("Да"));
    users->action("bDeleteRecord")->trigger();
    EXPECT_EQ(userCount(), 2);

    // Logged in as the cashier, the last administrator stays.
    TData::instance().login().CurrentUser = QStringLiteral("Кассир");
    makeCurrent(users, rowOfUser(users, QStringLiteral("Admin")));
    refusal.clear();
    answerBoard(&refusal);
    users->action("bDeleteRecord")->trigger();
    EXPECT_TRUE(refusal.contains(QStringLiteral("последнего"))) << qPrintable(refusal);
    EXPECT_EQ(userCount(), 2);
}

TEST_F(ListWindow, ReadOnlyListOffersNoRecordCommands)
{
    // Opened read-only: the caption gains a suffix, and each record command is both hidden and
    // disabled.
    TCustomDBPlugin *accounts = open(1, true);
    ASSERT_NE(accounts, nullptr);
    EXPECT_TRUE(accounts->caption().endsWith(QStringLiteral(" (Read Only)")));
    for (const char *name : {"bNewRecord", "bEditRecord", "bDeleteRecord", "bDuplicateRecord"}) {
        EXPECT_FALSE(accounts->action(name)->isVisible()) << name;
        EXPECT_FALSE(accounts->action(name)->isEnabled()) << name;
    }
}

// A documents list whose record window is not built yet.
class ProbeWithoutDialog : public TCustomDBPlugin
{
public:
    // Sets the data objects and a print template name but clears FieldDate and adds no record
    // dialog, so the commands that need a dialog are turned off.
    ProbeWithoutDialog()
    {
        setObjectName(QStringLiteral("ProbeWithoutDialog"));
        Props.ViewDataObject = QStringLiteral("v_Documents");
        Props.MasterDataObject = QStringLiteral("Documents");
        Props.FieldDate.clear();
        PrintTemplateName = QStringLiteral("101");
    }
};

TEST_F(ListWindow, CommandsWithoutADialogAreDisabledWithTheHint)
{
    // A list without a print form offers no printing.
    EXPECT_FALSE(open(1)->action("bPrint")->isEnabled());

    addDocument(1, QDate(2026, 3, 4), 100);
    // Every code now builds the probe, so open(10) lists its view rather than the real documents
    // module.
    SetModuleFactory([](int) { return std::make_unique<ProbeWithoutDialog>(); });
    TCustomDBPlugin *documents = open(10);
    ASSERT_EQ(documents->Dataset()->rowCount(), 1);
    for (const char *name : {"bNewRecord", "bEditRecord", "bDuplicateRecord"}) {
        EXPECT_FALSE(documents->action(name)->isEnabled()) << name;
        EXPECT_EQ(documents->action(name)->toolTip(),
                  QStringLiteral("Команда пока недоступна в этой версии программы"));
    }
    // Deleting and printing do something, so they stay.
    EXPECT_TRUE(documents->action("bDeleteRecord")->isEnabled());
    // The probe has a print template name, so printing stays on with its usual hint.
    EXPECT_TRUE(documents->action("bPrint")->isEnabled());
    EXPECT_EQ(documents->action("bPrint")->toolTip(),
              QStringLiteral("Печатать  (выделенные или текущую записи)"));
}

TEST_F(ListWindow, ListsWithoutADateColumnShowNoDateControls)
{
    // Per list code, whether the date controls should show; only codes 10 and 21 have them.
    const struct
    {
        int code;
        bool dates;
    } cases[] = {{1, false}, {20, false}, {90, false}, {91, false}, {92, false}, {10, true},
                 {21, true}};
    for (const auto &c : cases) {
        TCustomDBPlugin *module = open(c.code);
        ASSERT_NE(module, nullptr) << c.code;
        // isVisibleTo judges visibility relative to the panel, which does not depend on whether
        // the main window itself is on screen.
        EXPECT_EQ(module->calDateEnd()->isVisibleTo(module->panPlugin()), c.dates) << c.code;
        EXPECT_EQ(module->chDateBeg()->isVisibleTo(module->panPlugin()), c.dates) << c.code;
    }
}

TEST_F(ListWindow, ATypedDateLandsWholeAndTheGridKeepsItsRow)
{
    // Four documents on 5 November and one on 6 November, so each typed date gives a different row
    // count.
    for (int i = 0; i < 4; ++i)
        addDocument(10 + i, QDate(2026, 11, 5), 100 + i);
    addDocument(20, QDate(2026, 11, 6), 50);
    // Opened without setting the period, so the end date alone decides the listed day.
    TCustomDBPlugin *documents = open(10);
    // Makes the form active so key clicks reach the focused widget in the offscreen session.
    QApplication::setActiveWindow(m_form.get());
    QDateEdit *end = documents->calDateEnd();
    end->setFocus();
    end->setSelectedSection(QDateTimeEdit::DaySection);
    ASSERT_TRUE(end->hasFocus());
    const QString loadedBefore = documents->Dataset()->sql();
    // The keys go wherever the focus is, as a user's keystrokes do.
    for (const QChar c : QStringLiteral("05.11.2026"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    EXPECT_EQ(end->date(), QDate(2026, 11, 5));
    EXPECT_TRUE(end->hasFocus());
    // Typing alone does not reload the list, even when the day being typed already forms a full
    // date.
    EXPECT_EQ(documents->Dataset()->sql(), loadedBefore); // nothing loaded mid-typing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return loads the list for the typed date; the statement carries it as #11/05/2026#.
    EXPECT_TRUE(documents->Dataset()->sql().contains(QStringLiteral("#11/05/2026#")));
    EXPECT_EQ(documents->Dataset()->rowCount(), 4);
    EXPECT_TRUE(end->hasFocus());
    EXPECT_EQ(documents->DataGrid()->currentIndex().row(), 0);

    // A pause with a whole date lists it as well.
    end->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(end, QStringLiteral("06"));
    EXPECT_EQ(end->date(), QDate(2026, 11, 6));
    // No Return is pressed; the test waits up to three seconds for the pause to reload the list
    // with the one row of 6 November.
    EXPECT_TRUE(QTest::qWaitFor([&] { return documents->Dataset()->rowCount() == 1; }, 3000));
    EXPECT_TRUE(end->hasFocus());
}

TEST_F(ListWindow, ColumnsMeasuredOnAnEmptyListAreSizedByTheFirstRows)
{
    addDocument(1, QDate(2026, 3, 4), 125000);
    // The document is dated 2026 while the list opens on today's date, so it is empty when
    // measured.
    TCustomDBPlugin *documents = open(10); // today only: empty
    ASSERT_EQ(documents->Dataset()->rowCount(), 0);
    // Closing the module saves its grid settings. From the empty list the date column's width is
    // not stored, while its visibility is.
    m_form->CloseModule();
    UserSettings settings;
    const QString grid = FormsKey(QStringLiteral("TpiDocuments")) + QStringLiteral("/GRID/");
    EXPECT_FALSE(settings.contains(grid + QStringLiteral("TheDate/Width")));
    EXPECT_TRUE(settings.contains(grid + QStringLiteral("TheDate/Visible")));

    documents = openDocumentsOf2026();
    ASSERT_EQ(documents->Dataset()->rowCount(), 1);
    const QFontMetrics metrics(documents->DataGrid()->font());
    // After a reopen showing a row, the date column is sized wider than the date text itself.
    EXPECT_GT(documents->DataGrid()->columnWidth(0),
              metrics.horizontalAdvance(QStringLiteral("04.03.2026")));
    m_form->CloseModule();
    // Once measured on real rows, the width is saved on closing.
    EXPECT_TRUE(settings.contains(grid + QStringLiteral("TheDate/Width")));
}

// The program's widths grow with longer texts on screen; a width the user
// chose stays, across loads and a reopening.
TEST_F(ListWindow, ProgramWidthsGrowWithTheRowsUserWidthsStay)
{
    const qint64 id = addDocument(1, QDate(2026, 3, 4), 100);
    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Status]='Новый' WHERE [ID]=") +
            QString::number(id));
    TCustomDBPlugin *documents = openDocumentsOf2026();
    ASSERT_EQ(documents->Dataset()->rowCount(), 1);
    // Finds a column by its header caption, or returns -1 when no header matches.
    const auto columnOf = [&](const QString &caption) {
        for (int c = 0; c < documents->Dataset()->columnCount(); ++c) {
            if (documents->Dataset()->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        }
        return -1;
    };
    const int status = columnOf(QStringLiteral("Статус"));
    const int details = columnOf(QStringLiteral("Назначение платежа"));
    ASSERT_GE(status, 0);
    ASSERT_GE(details, 0);
    QTableView *grid = documents->DataGrid();
    const QString longer = QStringLiteral("На отправке в банк");
    // A precondition: the status column starts narrower than the longer status, so any later
    // growth is caused by the reload.
    ASSERT_LT(grid->columnWidth(status), grid->fontMetrics().horizontalAdvance(longer));
    // A width set by hand counts as the user's choice.
    grid->setColumnWidth(details, 40); // the user narrows a column

    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Status]='") + longer +
            QStringLiteral("' WHERE [ID]=") + QString::number(id));
    documents->RefreshData();
    // The reload widens the program-sized status column to fit the longer text, while the user's
    // 40 stays.
    EXPECT_GE(grid->columnWidth(status), grid->fontMetrics().horizontalAdvance(longer));
    EXPECT_EQ(grid->columnWidth(details), 40);

    // Once set by hand, the status column no longer grows; 30 is kept across a reload and a
    // reopening.
    grid->setColumnWidth(status, 30); // and cuts the status on purpose
    documents->RefreshData();
    EXPECT_EQ(grid->columnWidth(status), 30);
    m_form->CloseModule();
    documents = openDocumentsOf2026();
    EXPECT_EQ(documents->DataGrid()->columnWidth(status), 30);
    EXPECT_EQ(documents->DataGrid()->columnWidth(details), 40);
}

TEST_F(ListWindow, ThreeSelectedDocumentsPrintAsThreeDocumentsOfOneFile)
{
    for (int i = 0; i < 3; ++i)
        addDocument(701 + i, QDate(2026, 3, 4 + i), 1000 * (i + 1));
    TCustomDBPlugin *documents = openDocumentsOf2026();
    ASSERT_EQ(documents->Dataset()->rowCount(), 3);
    // Selecting every row makes PrintSelectedOn print all three documents.
    documents->SelectAllRows();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("selection.pdf"));
    {
        const auto pdf = CreatePdfPrinter(path, QStringLiteral("Документы"));
        // The printer is destroyed at the end of this block, before the file is counted and read
        // below.
        documents->PrintSelectedOn(*pdf);
    }
    // One page per document: three selected documents give three pages in a single file.
    EXPECT_EQ(PdfPages(path), 3);
    const QString text = PdfText(path);
    for (const char *number : {"701", "702", "703"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(number))) << number;
}

TEST_F(ListWindow, PrintOfSeveralShowsItsProgressAndACancelLeavesNoFile)
{
    for (int i = 0; i < 3; ++i)
        addDocument(711 + i, QDate(2026, 3, 4 + i), 1000 * (i + 1));
    TCustomDBPlugin *documents = openDocumentsOf2026();
    ASSERT_EQ(documents->Dataset()->rowCount(), 3);
    documents->SelectAllRows();
    QTemporaryDir out;
    // The labels of the progress; cancelAt: Cancel once that many are printed.
    const auto print = [&](const QString &path, int cancelAt, QStringList &labels) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *bar = qobject_cast<QProgressDialog *>(window);
                if (!bar || !bar->isVisible() || bar->wasCanceled())
                    continue;
                const QString label = bar->findChild<QLabel *>()->text();
                if (!labels.contains(label))
                    labels.append(label);
                if (bar->value() >= cancelAt)
                    bar->cancel();
            }
        });
        watch.start(0);
        documents->PrintSelectedOn(printer);
    };

    QStringList labels;
    const QString cancelled = out.filePath(QStringLiteral("cancelled.pdf"));
    // With cancelAt 1 the cancel comes once one document is done, and the label "2 из 3" has been
    // seen by then. PrintSelectedOn then throws PrintCancelled.
    EXPECT_THROW(print(cancelled, 1, labels), PrintCancelled);
    EXPECT_FALSE(QFile::exists(cancelled)); // no PDF of a part of the selection
    EXPECT_TRUE(labels.contains(QStringLiteral("Печать документов: 2 из 3")))
        << labels.join(u'|').toStdString();
    // The override cursor is cleared even though printing left by an exception.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    labels.clear();
    const QString whole = out.filePath(QStringLiteral("whole.pdf"));
    // 99 is never reached with three documents, so printing runs to the end and the last label
    // reads "3 из 3".
    print(whole, 99, labels);
    EXPECT_EQ(PdfPages(whole), 3);
    EXPECT_TRUE(labels.contains(QStringLiteral("Печать документов: 3 из 3")))
        << labels.join(u'|').toStdString();
}

// A documents list with a record dialog that notes how it was opened.
class ProbeWithDialog : public TCustomDBAPlugin
{
public:
    // One entry per call, with the record ID and the mode the dialog was asked for.
    QList<QPair<qint64, int>> opened;
    ProbeWithDialog()
    {
        setObjectName(QStringLiteral("ProbeWithDialog"));
        Props.ViewDataObject = QStringLiteral("v_Documents");
        Props.MasterDataObject = QStringLiteral("Documents");
    }
    bool HasRecordDialog() const override { return true; }
    // Records the call and returns false, so no dialog is shown and nothing is saved.
    bool ExecuteRecordDialog(qint64 id, int mode) override
    {
        opened.append({id, mode});
        return false;
    }
};

TEST_F(ListWindow, EnterOpensTheRecordAndTheGridHasTheRecordMenu)
{
    const qint64 id = addDocument(1, QDate::currentDate(), 100);
    SetModuleFactory([](int) { return std::make_unique<ProbeWithDialog>(); });
    // The factory returns a ProbeWithDialog for any code, so the cast matches what was built.
    auto *probe = static_cast<ProbeWithDialog *>(open(10));
    ASSERT_EQ(probe->Dataset()->rowCount(), 1);
    EXPECT_TRUE(probe->action("bNewRecord")->isEnabled());
    EXPECT_TRUE(probe->action("bEditRecord")->isEnabled());
    // Return on the grid opens the current record once, with mode 1.
    QTest::keyClick(probe->DataGrid(), Qt::Key_Return);
    EXPECT_EQ(probe->opened, (QList<QPair<qint64, int>>{{id, 1}}));

    auto *menu = probe->DataGrid()->findChild<QMenu *>(QStringLiteral("pmGrid"));
    ASSERT_NE(menu, nullptr);
    // The grid uses a custom context menu, and the menu named pmGrid holds the record commands,
    // refresh, print and select-all.
    EXPECT_EQ(probe->DataGrid()->contextMenuPolicy(), Qt::CustomContextMenu);
    QStringList names;
    for (QAction *a : menu->actions())
        names.append(a->objectName());
    for (const char *name : {"bNewRecord", "bEditRecord", "bDeleteRecord", "bDuplicateRecord",
                             "bRefresh", "bPrint", "bSelectAll"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
}

TEST_F(ListWindow, AmountsAreGroupedAndAlignmentIsKept)
{
    addDocument(1, QDate(2026, 3, 4), 125000);
    addDocument(2, QDate(2026, 3, 5), -1234567.5);
    TCustomDBPlugin *documents = openDocumentsOf2026();
    RowModel *rows = documents->Dataset();
    int amount = -1;
    for (int c = 0; c < rows->columnCount(); ++c) {
        if (rows->headerData(c, Qt::Horizontal).toString() == u"Сумма")
            amount = c;
    }
    ASSERT_GE(amount, 0);
    // Amounts are grouped by blanks in threes, with "." and two decimals. Negative values keep
    // their minus sign, as in -1 234 567.50.
    EXPECT_EQ(rows->index(0, amount).data().toString(), QStringLiteral("125 000.00"));
    EXPECT_EQ(rows->index(1, amount).data().toString(), QStringLiteral("-1 234 567.50"));
    EXPECT_EQ(rows->alignment(amount), Qt::AlignRight);

    // "Настройка таблицы" centres the amounts.
    answerModal([amount](QWidget *modal) {
        auto *table = modal->findChild<QTableWidget *>(QStringLiteral("ColumnTable"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->horizontalHeaderItem(3)->text(), QStringLiteral("Выравнивание"));
        auto *alignment = qobject_cast<QComboBox *>(table->cellWidget(amount, 3));
        ASSERT_NE(alignment, nullptr);
        alignment->setCurrentText(QStringLiteral("По центру"));
        // Accepting applies the centring to the grid's model at once.
        qobject_cast<QDialog *>(modal)->accept();
    });
    documents->EditColumns();
    EXPECT_EQ(rows->alignment(amount), Qt::AlignHCenter);
    // Closing saves the alignment, and reopening restores it from the stored settings.
    m_form->CloseModule();
    documents = openDocumentsOf2026();
    EXPECT_EQ(documents->Dataset()->alignment(amount), Qt::AlignHCenter);
}

} // namespace

TEST_F(ListWindow, ARowThatFailsMidSelectionLeavesNoHourglassAndNoSelectionState)
{
    for (int i = 0; i < 3; ++i)
        addDocument(801 + i, QDate(2026, 3, 4 + i), 100);
    TCustomDBPlugin *documents = openDocumentsOf2026();
    ASSERT_EQ(documents->Dataset()->rowCount(), 3);
    documents->SelectAllRows();
    int seen = 0;
    // The callback throws on the second row, so the third is never visited and the DbError leaves
    // ForEachSelected.
    EXPECT_THROW(documents->ForEachSelected([&seen](qint64) {
        if (++seen == 2)
            throw DbError(QStringLiteral("database is locked"));
    }),
                 DbError);
    EXPECT_EQ(seen, 2);
    // After the exception the cursor is back to normal and SelectionMode is off, as it is after a
    // normal run.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(documents->SelectionMode);
}
