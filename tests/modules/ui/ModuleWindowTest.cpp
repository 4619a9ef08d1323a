// List modules hosted in the main window, offscreen.
#include "app/MainData.h"
#include "data/UserSettings.h"
#include "app/ui/Main.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "modules/ui/CustDBPlug.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The documents list of an account, counting its loads.
class ProbeDocuments : public TCustomDBAPlugin
{
public:
    // A single counter shared by every instance and every test, never reset. Tests therefore
    // compare against a value read after open().
    static inline int loads = 0;
    // The list reads v_Documents for account rows, with Documents and v_DocumentsData as its other
    // data objects. Amount is the only totalled field, which gives Totals one entry.
    ProbeDocuments()
    {
        setObjectName(QStringLiteral("ProbeDocuments"));
        Props.ViewDataObject = QStringLiteral("v_Documents");
        Props.MasterDataObject = QStringLiteral("Documents");
        Props.WideDataObject = QStringLiteral("v_DocumentsData");
        Props.FieldsTotal = {QStringLiteral("Amount")};
    }
    void OpenData() override
    {
        // Counted before the base class runs the query, so a load that fails still counts.
        ++loads;
        TCustomDBAPlugin::OpenData();
    }
};

// Answers the next message box, which must have the title WARNING, by clicking every button with
// the given text. No failure is recorded if none matches.
void answerErase(const QString &button)
{
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("WARNING"));
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button)
                b->click();
        }
    });
}

class ModuleWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a module never opened before.
        UserSettings().remove(QStringLiteral("FORMS"));
        // All inserts share one transaction, committed before the window is created.
        DbTransaction transaction;
        // Account i gets designation "4070281090000000" followed by 2850+i. Account 7 is therefore
        // 40702810900000002857, the one open() uses.
        for (int i = 1; i <= 7; ++i)
            ExecSQL(QStringLiteral(
                        "INSERT INTO [Accounts] ([Designation]) VALUES ('4070281090000000%1')")
                        .arg(2850 + i));
        // Six documents for account 7 with numbers 1–6. The dates are 4, 8, …, 24 March 2024 (day
        // i*4, padded to two digits), and the amounts are 100…600, which sum to 2100.
        for (int i = 1; i <= 6; ++i)
            ExecSQL(
                QStringLiteral("INSERT INTO [Documents] ([AccountID],[DocClass],[Sign],[DocNumber],"
                               "[TheDate],[Amount]) VALUES (7,101,-1,%1,#03/%2/2024#,%3)")
                    .arg(i)
                    .arg(i * 4, 2, 10, QLatin1Char('0'))
                    .arg(i * 100));
        transaction.commit();
        // Only code 10 builds a module here; every other code gives nullptr.
        SetModuleFactory([](int code) -> std::unique_ptr<TCustomPlugin> {
            if (code == 10)
                return std::make_unique<ProbeDocuments>();
            return nullptr;
        });
        m_form = std::make_unique<TMainForm>();
        m_form->show();
    }
    void TearDown() override
    {
        m_form.reset();
        SetModuleFactory({});
    }
    ProbeDocuments *open()
    {
        // Opened under account 7's designation. The cast assumes code 10 really produced a
        // ProbeDocuments.
        m_form->OpenModule(10, QStringLiteral("Документы"), QStringLiteral("40702810900000002857"));
        return static_cast<ProbeDocuments *>(m_form->CurrentModule());
    }

    TestInstallation m_installation;
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(ModuleWindow, PeriodAccountAndSortMakeTheQuery)
{
    ProbeDocuments *module = open();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->AccountID, 7);
    // Ticking the start-date box is what lets the dates below bound the period.
    module->chDateBeg()->click();
    module->calDateBeg()->setDate(QDate(2024, 3, 1));
    module->calDateEnd()->setDate(QDate(2024, 3, 31));
    module->sortByColumn(0); // TheDate ascending, then descending
    module->sortByColumn(0);
    // The period, the account filter and the second sort click all show up in the generated SQL.
    EXPECT_EQ(module->Dataset()->sql(),
              QStringLiteral("SELECT * FROM [v_Documents]\n"
                             " WHERE [TheDate] BETWEEN #03/01/2024# AND #03/31/2024#\n"
                             " AND ([#AccountID]=7)\n"
                             "ORDER BY [TheDate] DESC"));
    EXPECT_EQ(module->Dataset()->rowCount(), 6);
    // With descending dates, document 6 (24 March) comes first. Totals holds the one Amount sum,
    // 100+200+…+600 = 2100.
    EXPECT_EQ(module->Dataset()->value(0, QStringLiteral("DocNumber")).toInt(), 6);
    EXPECT_EQ(module->Totals, QList<double>{2100.0});
    EXPECT_EQ(m_form->findChild<QLabel *>(QStringLiteral("ssRecords"))->text(),
              QStringLiteral("6 записей"));
}

TEST_F(ModuleWindow, OnlyADateChangeOrUntickingReloads)
{
    ProbeDocuments *module = open();
    const int start = ProbeDocuments::loads;
    module->chDateBeg()->click(); // ticking waits for a date
    EXPECT_EQ(ProbeDocuments::loads, start);
    module->calDateBeg()->setDate(QDate(2024, 3, 10));
    EXPECT_EQ(ProbeDocuments::loads, start + 1);
    module->chDateBeg()->click(); // unticking reloads
    EXPECT_EQ(ProbeDocuments::loads, start + 2);
    EXPECT_FALSE(module->calDateBeg()->isEnabled());
    // Unticked, only the end day is listed.
    module->calDateEnd()->setDate(QDate(2024, 3, 12));
    // 12 March is only document 3's date (3*4 = 12), so a single row is listed.
    EXPECT_EQ(module->Dataset()->rowCount(), 1);
}

TEST_F(ModuleWindow, SelectedRowsAreVisitedInTheOrderChosen)
{
    ProbeDocuments *module = open();
    module->chDateBeg()->click();
    module->calDateBeg()->setDate(QDate(2024, 1, 1));
    module->calDateEnd()->setDate(QDate(2024, 12, 31));
    QItemSelectionModel *selection = module->DataGrid()->selectionModel();
    const auto rowOf = [&](int row) { return module->Dataset()->index(row, 0); };
    // Rows are selected in the order 4, 1, 3. The expected IDs follow that order, not the row
    // order.
    selection->select(rowOf(4), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(rowOf(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(rowOf(3), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QList<qint64> visited;
    module->ForEachSelected([&](qint64 id) { visited.append(id); });
    const auto idOf = [&](int row) {
        return module->Dataset()->value(row, QStringLiteral("#ID")).toLongLong();
    };
    EXPECT_EQ(visited, (QList<qint64>{idOf(4), idOf(1), idOf(3)}));
}

TEST_F(ModuleWindow, SelectingAllVisitsEveryRowOnce)
{
    ProbeDocuments *module = open();
    module->chDateBeg()->click();
    module->calDateBeg()->setDate(QDate(2024, 1, 1));
    module->calDateEnd()->setDate(QDate(2024, 12, 31));
    module->SelectAllRows();
    QList<qint64> visited;
    module->ForEachSelected([&](qint64 id) { visited.append(id); });
    EXPECT_EQ(visited.size(), 6);
    // The set having the same size, 6, as the list proves no row was visited twice.
    EXPECT_EQ(QSet<qint64>(visited.cbegin(), visited.cend()).size(), 6);
    // A reload clears the selection: the current row alone is visited.
    module->RefreshData();
    visited.clear();
    module->ForEachSelected([&](qint64 id) { visited.append(id); });
    // With nothing selected, ForEachSelected falls back to the current row's SelectedID.
    EXPECT_EQ(visited, QList<qint64>{module->SelectedID});
}

TEST_F(ModuleWindow, DeleteAnsweredNoChangesNothing)
{
    ProbeDocuments *module = open();
    module->chDateBeg()->click();
    module->calDateBeg()->setDate(QDate(2024, 1, 1));
    module->calDateEnd()->setDate(QDate(2024, 12, 31));
    // The load must leave a current row, or there would be nothing to delete.
    ASSERT_GT(module->SelectedID, 0);
    const int loads = ProbeDocuments::loads;
    answerErase(QStringLiteral("Нет"));
    module->action("bDeleteRecord")->trigger();
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents]")), 6);
    // Answering "Нет" neither deletes a row nor reloads the list.
    EXPECT_EQ(ProbeDocuments::loads, loads);
    answerErase(QStringLiteral("Да"));
    module->action("bDeleteRecord")->trigger();
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents]")), 5);
    // "Да" deletes one document, and the list reloads to the remaining five.
    EXPECT_EQ(module->Dataset()->rowCount(), 5);
}

TEST_F(ModuleWindow, DeletionTakesTheRowsNamedBeforeTheQuestion)
{
    ProbeDocuments *module = open();
    module->chDateBeg()->click();
    module->calDateBeg()->setDate(QDate(2024, 1, 1));
    module->calDateEnd()->setDate(QDate(2024, 12, 31));
    ASSERT_GE(module->Dataset()->rowCount(), 2);
    module->setCurrentRow(0);
    // The ID is taken before the question, so the later check names the row that was current when
    // asked.
    const qint64 asked = module->SelectedID;
    // While the question is open the list moves to another row (read again,
    // another click): the answer still deletes the row it was asked about.
    QTimer::singleShot(0, [module] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The current row is moved while the box is still open, before "Да" is clicked.
        module->setCurrentRow(1);
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == QStringLiteral("Да"))
                b->click();
        }
    });
    module->action("bDeleteRecord")->trigger();
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents]")), 5);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE ID=") +
                        QString::number(asked)),
              0);
}

TEST_F(ModuleWindow, ColumnLayoutAndPeriodSurviveCloseAndReopen)
{
    ProbeDocuments *module = open();
    module->chDateBeg()->click();
    module->calDateBeg()->setDate(QDate(2024, 2, 1));
    // Column 1 is hidden and column 2 resized, so both can be checked after reopening.
    module->DataGrid()->setColumnHidden(1, true);
    module->DataGrid()->setColumnWidth(2, 177);
    // The module is closed and opened afresh through the same factory code.
    m_form->CloseModule();
    module = open();
    EXPECT_TRUE(module->chDateBeg()->isChecked());
    EXPECT_EQ(module->calDateBeg()->date(), QDate(2024, 2, 1));
    // The end date is not kept: it comes back as today, while the tick and the start date are
    // restored.
    EXPECT_EQ(module->calDateEnd()->date(), QDate::currentDate());
    EXPECT_TRUE(module->DataGrid()->isColumnHidden(1));
    EXPECT_EQ(module->DataGrid()->columnWidth(2), 177);
    EXPECT_FALSE(module->DataGrid()->isColumnHidden(0));
}

} // namespace
