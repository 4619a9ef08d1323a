// The bank directory module, the bank search dialog and the main window's
// directory commands, offscreen.
#include "app/ui/Main.h"
#include "data/UserSettings.h"
#include "app/ui/PlugSet.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "directory/ed807.h"
#include "directory/ui/DirectoryCommands.h"
#include "directory/ui/dg_SelectBIC.h"
#include "widgets/dg_Processing.h"
#include "directory/ui/pi_BnkSeek.h"
#include "modules/RowModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Resolves a file name inside the ed807 folder of the test data: for example, "awkward_ED807.xml"
// becomes the path of "ed807/awkward_ED807.xml".
QString ed807(const QString &name)
{
    return testDataPath(QStringLiteral("ed807/") + name);
}

// Counts the rows in the BNKSEEK table itself, so the tests check what the database holds and not
// what a module's list has loaded.
qint64 bankCount()
{
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM BNKSEEK"));
}

// Answers the next message box with the button of that text, as soon as it
// shows (other windows may come first); records its title and text.
void answerBox(const QString &button, QString *title = nullptr, QString *text = nullptr)
{
    // The timer has no parent. It deletes itself through deleteLater once it finds a box or gives
    // up, so a call that is never answered still stops polling.
    auto *poll = new QTimer;
    // The counter sits behind a shared pointer because the lambda captures by value. Each tick
    // then increments the same count instead of a read-only copy.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [=] {
        // Only a QMessageBox in front counts. Another modal window, such as a progress window,
        // makes the cast return null, and the poll simply waits for the next tick.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // At 10 ms a tick, 500 tries give the box about five seconds to appear before the test
            // is marked failed.
            if (++*tries > 500) {
                ADD_FAILURE() << "no message box";
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        // Stopping before the click matters because clicking ends the box's exec. A timer still
        // running could otherwise answer a later box meant for another call.
        poll->stop();
        poll->deleteLater();
        if (title)
            *title = box->windowTitle();
        if (text)
            *text = box->text();
        // Mnemonic ampersands are stripped before comparing, so a button shown as "&Yes" matches
        // "Yes". Every button with that text is clicked.
        for (QAbstractButton *b : box->buttons()) {
            if (b->text().remove(QLatin1Char('&')) == button)
                b->click();
        }
    });
    // Returns at once: the timer only fires while an event loop spins, such as the modal exec of
    // the box. The call therefore has to come before the action that shows the box.
    poll->start(10);
}

// Each test gets its own fixture, and with it its own installation and main window.
class DirectoryWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears whatever earlier runs stored under FORMS in the user settings, so a module opens
        // from the same starting state in every test.
        UserSettings()
            .remove(QStringLiteral("FORMS"));
        // Gives the main window the catalogue that OpenModule looks modules up in; TearDown clears
        // it again with an empty factory.
        InstallModuleCatalogue();
    }
    void TearDown() override
    {
        // The window and its modules are destroyed before the factory is cleared, and before the
        // installation member that was declared ahead of it.
        m_form.reset();
        SetModuleFactory({});
    }
    // Opens module 90 in a new, shown main window. It returns null when the current module is not
    // a TpiBnkSeek, which each caller asserts against.
    TpiBnkSeek *openModule()
    {
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        m_form->OpenModule(90, QStringLiteral("Справочник банков"));
        return qobject_cast<TpiBnkSeek *>(m_form->CurrentModule());
    }

    TestInstallation m_installation;
    std::unique_ptr<TMainForm> m_form;
};

} // namespace

TEST_F(DirectoryWindows, ModuleStandsOnTheOwnBankAndOffersNoRecordCommands)
{
    ImportDirectoryFile(ed807(QStringLiteral("20230518_ED807_full.xml")));
    // The last bank of the file: beyond the first page of the list.
    SetSetting(QStringLiteral("bank.bic"), QStringLiteral("044525880"));
    TpiBnkSeek *module = openModule();
    ASSERT_NE(module, nullptr);
    // A row of -1 would make the BIC lookup below meaningless, so the test stops here if nothing
    // is current.
    ASSERT_GE(module->currentRow(), 0);
    EXPECT_EQ(module->Dataset()->value(module->currentRow(), QStringLiteral("BIC")).toString(),
              QStringLiteral("044525880"));
    // Every record command must be both hidden and disabled; streaming the name reports which one
    // broke the rule.
    for (const char *name :
         {"bNewRecord", "bEditRecord", "bDeleteRecord", "bDuplicateRecord", "bPrint"}) {
        EXPECT_FALSE(module->action(name)->isVisible()) << name;
        EXPECT_FALSE(module->action(name)->isEnabled()) << name;
    }
}

TEST_F(DirectoryWindows, ModuleWithoutOwnBankStaysOnTheFirstRow)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    SetSetting(QStringLiteral("bank.bic"), QStringLiteral("999999999"));
    TpiBnkSeek *module = openModule();
    ASSERT_NE(module, nullptr);
    // A BIC that the file lacks gives no own-bank row (-1), and the cursor stays on row 0.
    EXPECT_EQ(module->OwnBankRow(), -1);
    EXPECT_EQ(module->currentRow(), 0);
}

TEST_F(DirectoryWindows, ClearingAsksAndNoKeepsTheDirectory)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    TpiBnkSeek *module = openModule();
    ASSERT_NE(module, nullptr);
    QAction *clear = module->action("N2");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("Очистить справочник"));

    QString title, text;
    // Answering has to be armed first, because trigger() runs the confirmation box modally and
    // only returns once it is answered.
    answerBox(QStringLiteral("No"), &title, &text);
    clear->trigger();
    EXPECT_EQ(title, QStringLiteral("Очистка BNKSEEK"));
    EXPECT_EQ(text, QStringLiteral("Все записи справочника банков будут удалены.\nВы уверены ?"));
    // The five banks of the awkward file survive the "No".
    EXPECT_EQ(bankCount(), 5);

    answerBox(QStringLiteral("Yes"));
    clear->trigger();
    EXPECT_EQ(bankCount(), 0);
    // Both the table and the open module's dataset are empty after "Yes".
    EXPECT_EQ(module->Dataset()->rowCount(), 0);
}

namespace {

// Collects the BIC of each grid row in model order. The static_cast presumes that the dialog's
// grid is backed by a RowModel.
QStringList listedBics(TdgSelectBIC &dialog)
{
    QStringList bics;
    auto *rows = static_cast<RowModel *>(dialog.DataGrid()->model());
    for (int row = 0; row < rows->rowCount(); ++row)
        bics.append(rows->value(row, QStringLiteral("BIC")).toString());
    return bics;
}

} // namespace

TEST_F(DirectoryWindows, SearchByNameThenByBic)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    TdgSelectBIC dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Справочник банков"));
    EXPECT_EQ(dialog.searchMode(), BankSearchMode::Name);
    // As a payment order opens it with the BIC typed so far.
    dialog.setSearchText(QStringLiteral("0445250"));
    // In name mode the typed digits match no bank name, so nothing is listed.
    dialog.Search();
    EXPECT_TRUE(listedBics(dialog).isEmpty());
    // Depends on the BIC radio button being the first one in the dialog.
    dialog.findChildren<QRadioButton *>().first()->click();
    EXPECT_EQ(dialog.searchMode(), BankSearchMode::Bic);
    // The same text searched as a BIC lists the three banks whose BICs hold "0445250".
    dialog.Search();
    EXPECT_EQ(listedBics(dialog),
              (QStringList{QStringLiteral("044525001"), QStringLiteral("044525002"),
                           QStringLiteral("044525003")}));

    dialog.setSearchMode(BankSearchMode::Name);
    dialog.setSearchText(QStringLiteral("\"третий' банк"));
    dialog.Search();
    // The search field is rewritten with both kinds of quote removed, and letters keep their case
    // here.
    EXPECT_EQ(dialog.edSearch()->text(), QStringLiteral("третий банк"));
    EXPECT_TRUE(listedBics(dialog).isEmpty()); // the name holds a quote between the words
    dialog.setSearchText(QStringLiteral("third\""));
    dialog.Search();
    // "third\"" loses its quote and comes back upper-cased as "THIRD".
    EXPECT_EQ(dialog.edSearch()->text(), QStringLiteral("THIRD"));

    dialog.setSearchText(QString());
    dialog.Search();
    // Empty text lists the whole directory, all five banks.
    EXPECT_EQ(listedBics(dialog).size(), 5);
}

TEST_F(DirectoryWindows, EnterSearchesInTheTextAndClosesOnTheGrid)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    TdgSelectBIC dialog;
    dialog.show();
    dialog.activateWindow();
    // Key clicks are only delivered reliably to an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edSearch()->setFocus();
    QApplication::processEvents();
    // While the text field has focus, OK is not the default button, so Return in the field cannot
    // accept the dialog.
    EXPECT_FALSE(dialog.okButton()->isDefault());
    dialog.edSearch()->setText(QStringLiteral("банк"));
    // Return in the field runs the search instead. The dialog stays open with result 0, focus
    // moves to the grid and OK becomes the default button.
    QTest::keyClick(dialog.edSearch(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.edSearch()->text(), QStringLiteral("банк"));
    EXPECT_EQ(listedBics(dialog).size(), 3);
    EXPECT_TRUE(dialog.DataGrid()->hasFocus());
    EXPECT_TRUE(dialog.okButton()->isDefault());

    dialog.DataGrid()->selectRow(1);
    // With row 1 selected, Return on the grid accepts and yields that row's BIC, 044525002.
    QTest::keyClick(dialog.DataGrid(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.SelectedBIC(), QStringLiteral("044525002"));
}

TEST_F(DirectoryWindows, DoubleClickChoosesTheBank)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    // bic is both input and output: it starts as typed text, and the chosen bank's BIC replaces
    // it.
    QString bic = QStringLiteral("ПЕРВЫЙ");
    // A zero-delay shot runs inside the modal loop that SelectBankBIC enters, so the dialog is the
    // active modal widget by then.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TdgSelectBIC *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTableView *grid = dialog->DataGrid();
        const QModelIndex cell = grid->model()->index(0, 1);
        const QPoint where = grid->visualRect(cell).center();
        // The single click selects row 0 first, then the double click on the same cell should
        // close the dialog.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, where);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the double click did not close the dialog";
            // Rejecting ends the modal loop, so the test fails instead of hanging.
            dialog->reject();
        }
    });
    EXPECT_TRUE(SelectBankBIC(nullptr, bic));
    EXPECT_EQ(bic, QStringLiteral("044525001"));
}

TEST_F(DirectoryWindows, DirectoryCommandsOfTheMainWindow)
{
    m_form = std::make_unique<TMainForm>();
    m_form->show();
    // Each directory command is enabled right after the main window is shown.
    for (const char *name :
         {"mViewEd807", "mDownloadEd807", "mOpenEd807page", "mReloadEd807", "bBNKSEEK"})
        EXPECT_TRUE(m_form->findChild<QAction *>(QString::fromLatin1(name))->isEnabled()) << name;

    // With the location unreachable the download says so, the directory stays
    // and the module still opens on it.
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    // TALIRON_HOME points into a temporary folder that is removed when the test ends.
    QTemporaryDir home;
    qputenv("TALIRON_HOME", home.path().toLocal8Bit());
    qputenv("TALIRON_DIRECTORY_LOCATION", "http://127.0.0.1:9/vfs/mcirabis/biknew/");
    QString title;
    // Answers the box that reports the failed download and keeps its title.
    answerBox(QStringLiteral("OK"), &title);
    m_form->findChild<QAction *>(QStringLiteral("bBNKSEEK"))->trigger();
    // Both variables are unset as soon as the command returns, so no later test sees them.
    qunsetenv("TALIRON_DIRECTORY_LOCATION");
    qunsetenv("TALIRON_HOME");
    EXPECT_EQ(title, QStringLiteral("Справочник банков"));
    EXPECT_EQ(bankCount(), 5);
    auto *module = qobject_cast<TpiBnkSeek *>(m_form->CurrentModule());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Dataset()->rowCount(), 5);
    // The directory opened from the menu is there to be read.
    EXPECT_TRUE(module->ReadOnly());
    // The read-only module carries " (Read Only)" after its caption.
    EXPECT_EQ(module->caption(), QStringLiteral("Справочник банков (Read Only)"));
}

TEST_F(DirectoryWindows, StopInTheProgressWindowEndsTheImportAndKeepsTheDirectory)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    const qint64 before = bankCount();
    // Stop is pressed as soon as the progress window shows; being modal, it
    // is the window in front while the file is read.
    bool stopped = false;
    // With zero interval this polls on each pass of whichever event loop is running. It clicks
    // bStop only once the progress window is modal and the button is enabled.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&stopped] {
        auto *window = qobject_cast<TdgProcessing *>(QApplication::activeModalWidget());
        auto *stop = window ? window->findChild<QPushButton *>(QStringLiteral("bStop")) : nullptr;
        if (stop && stop->isEnabled()) {
            stop->click();
            stopped = true;
        }
    });
    stopper.start(0);
    QString text;
    // Arms the answer to the box that reports the stop. Both timers fire inside the modal loops
    // that ImportDirectory runs.
    answerBox(QStringLiteral("OK"), nullptr, &text);
    // A stopped import returns false.
    EXPECT_FALSE(ImportDirectory(nullptr, ed807(QStringLiteral("20230518_ED807_full.xml"))));
    // Stopped here so the lambda, which holds a reference to the local flag, cannot fire after the
    // test.
    stopper.stop();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(text, QStringLiteral("Загрузка справочника банков остановлена"));
    // The stopped import leaves the earlier directory exactly as it was.
    EXPECT_EQ(bankCount(), before);
}

TEST_F(DirectoryWindows, AnImportRefreshesTheOpenListAndSaysSo)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    TpiBnkSeek *module = openModule();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->Dataset()->rowCount(), 5);
    QString counter;
    // Keeps the last text the module announces for its record count.
    QObject::connect(module, &TCustomPlugin::recordCountChanged,
                     [&counter](const QString &text) { counter = text; });
    QString title;
    QString text;
    answerBox(QStringLiteral("OK"), &title, &text);
    ASSERT_TRUE(ImportDirectory(m_form.get(), ed807(QStringLiteral("20230518_ED807_full.xml"))));
    EXPECT_EQ(title, QStringLiteral("Справочник банков"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Справочник банков загружен"))) << text.toStdString();
    // The open list shows the new directory, and its counter the whole of it,
    // not the first page read.
    const qint64 banks = bankCount();
    // More banks than one page is what makes the next two checks tell the loaded page apart from
    // the total.
    ASSERT_GT(banks, RowModel::PageSize);
    EXPECT_LT(module->Dataset()->rowCount(), banks);
    // For a directory of N banks the counter reads "N записей", even though fewer rows are loaded.
    EXPECT_EQ(counter, QString::number(banks) + QStringLiteral(" записей"));
}

TEST_F(DirectoryWindows, TheSearchGridSpeaksRussian)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    TdgSelectBIC dialog;
    // An empty search fills the grid, so it has columns to caption.
    dialog.Search();
    auto *grid = dialog.findChild<QTableView *>(QStringLiteral("DataGrid"));
    ASSERT_NE(grid, nullptr);
    QStringList captions;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        captions.append(grid->model()->headerData(c, Qt::Horizontal).toString());
    // No raw column name may appear as a caption.
    for (const char *raw : {"BIC", "NAME", "CITY", "CORRACC", "REAL", "ADDRESS"})
        EXPECT_FALSE(captions.contains(QString::fromLatin1(raw))) << raw;
    EXPECT_TRUE(captions.contains(QStringLiteral("БИК")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Наименование")));
    bool cancel = false;
    // Any push button captioned "Отмена" counts as the cancel button.
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        cancel |= b->text() == QStringLiteral("Отмена");
    EXPECT_TRUE(cancel);
}
