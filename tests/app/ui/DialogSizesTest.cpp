// Every dialog of the program fits a 1366x768 screen: with its title bar and
// a panel the client area may take 700 pixels. A record dialog must fit
// without scrolling there; on a smaller screen its form scrolls.
#include "app/ui/HelpWindow.h"
#include "app/ui/dg_Login.h"
#include "app/ui/dg_NewDatabase.h"
#include "app/ui/dg_Settings.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "directory/ui/dg_SelectBIC.h"
#include "documents/DataRecord.h"
#include "documents/ui/dg_Beneficiary.h"
#include "documents/ui/dg_Nds.h"
#include "documents/ui/dg_Tax.h"
#include "documents/ui/pd_Currency.h"
#include "documents/ui/pd_DocTemplates.h"
#include "documents/ui/pd_Payment.h"
#include "documents/ui/pd_Users.h"
#include "documents/ui/pd_V138.h"
#include "exchange/ui/dg_Ie.h"
#include "widgets/dg_InputText.h"
#include "widgets/dg_Processing.h"
#include "exchange/ui/dg_Smscode.h"
#include "exchange/ui/dg_StmtRequest.h"
#include "widgets/dg_Tablo.h"
#include "modules/ui/dg_AccountChart.h"
#include "print/ui/dg_Browser.h"
#include "print/ui/dg_Text.h"
#include "update/ui/dg_Update.h"
#include "webbank/ui/dg_Vrlkey.h"
#include "SourceDir.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The width a dialog may take, checked both against its minimum size hint and against the size it
// actually opens at.
constexpr int kScreenWidth = 1366;
constexpr int kClientHeight = 700;

// The name labels any failure through SCOPED_TRACE. The factory builds each dialog only when the
// loop reaches it, after the fixture has filled the database.
struct DialogCase
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
};

class DialogSizes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Adds two rows to Accounts that the dialogs built in these tests can find.
        ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES "
                               "('40702810900000002851'),('40702840100000002852')"));
    }

    // The installation is filled from the source tree's seed folder.
    TestInstallation m_installation{{QStringLiteral(TALIRON_SOURCE_DIR "/db/seed")}};
    // Holds the Documents record that TdgTax edits. The test opens it with ID 0 and appends a row
    // before building that dialog.
    DataRecord m_taxRecord{QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID")};
};

// The client height a record dialog takes when nothing scrolls: its whole
// form, the buttons and the layout's margins.
int unscrolledHeight(const TCustomDataDlg &dialog)
{
    // Adds up the form's height, the button panel's hint, one layout spacing, and the top and
    // bottom margins. For example, a 520 form, 40 buttons, 6 spacing and margins of 9 and 9 give
    // 584, which fits within 700. A form whose height depends on its width is measured at its
    // preferred width.
    const QLayout *layout = dialog.layout();
    const QMargins margins = layout->contentsMargins();
    const QWidget *form = dialog.panControls;
    const int formHeight = form->hasHeightForWidth() ? form->heightForWidth(form->sizeHint().width())
                                                     : form->sizeHint().height();
    return formHeight + dialog.panButtons->sizeHint().height() + layout->spacing() +
           margins.top() + margins.bottom();
}

} // namespace

TEST_F(DialogSizes, EveryDialogFitsTheSmallestScreen)
{
    m_taxRecord.open(0);
    m_taxRecord.append();
    // Wraps each lambda in the same std::function type, so the braced list of cases has a single
    // element type.
    const auto dialog = [](auto make) {
        return std::function<std::unique_ptr<QWidget>()>(make);
    };
    const QList<DialogCase> cases = {
        {"TdgLogin", dialog([] { return std::make_unique<TdgLogin>(); })},
        {"TdgNewDatabase", dialog([] {
             return std::make_unique<TdgNewDatabase>(
                 QStringLiteral("/home/buh/.local/share/taliron/taliron.db"));
         })},
        {"TdgSettings", dialog([] { return std::make_unique<TdgSettings>(); })},
        {"THelpWindow", dialog([] { return std::make_unique<THelpWindow>(); })},
        {"TdgSelectBIC", dialog([] { return std::make_unique<TdgSelectBIC>(); })},
        {"TpdPayment", dialog([] { return std::make_unique<TpdPayment>(); })},
        {"TpdMT100", dialog([] { return std::make_unique<TpdMT100>(); })},
        {"TpdDocVBuy", dialog([] { return std::make_unique<TpdDocVBuy>(); })},
        {"TpdDocVSell1", dialog([] { return std::make_unique<TpdDocVSell1>(); })},
        {"TpdDocValmove", dialog([] { return std::make_unique<TpdDocValmove>(); })},
        {"TpdAbstractDocument", dialog([] { return std::make_unique<TpdAbstractDocument>(); })},
        {"TpdUsers", dialog([] { return std::make_unique<TpdUsers>(); })},
        {"TpdDocTemplates", dialog([] { return std::make_unique<TpdDocTemplates>(); })},
        {"TpdV138_spd", dialog([] { return std::make_unique<TpdV138_spd>(); })},
        {"TpdV138_svo", dialog([] { return std::make_unique<TpdV138_svo>(); })},
        {"TdgBeneficiary", dialog([] { return std::make_unique<TdgBeneficiary>(); })},
        {"TdgAccountChart", dialog([] {
             return std::make_unique<TdgAccountChart>(1, QDate(2026, 1, 1), QDate(2026, 12, 31));
         })},
        {"TdgDocTemplates", dialog([] { return std::make_unique<TdgDocTemplates>(); })},
        {"TdgNds", dialog([] { return std::make_unique<TdgNds>(12500.50); })},
        {"TdgTax", dialog([this] { return std::make_unique<TdgTax>(m_taxRecord); })},
        {"TdgSelectF104", dialog([] { return std::make_unique<TdgSelectF104>(QString()); })},
        {"TdgIe", dialog([] { return std::make_unique<TdgIe>(); })},
        {"TdgInputText", dialog([] { return std::make_unique<TdgInputText>(); })},
        {"TdgProcessing", dialog([] { return std::make_unique<TdgProcessing>(); })},
        {"TdgSmscode", dialog([] {
             return std::make_unique<TdgSmscode>(QStringLiteral("Платеж No.15 на 12 500,50"), 1);
         })},
        {"TdgStmtRequest", dialog([] { return std::make_unique<TdgStmtRequest>(0); })},
        {"TdgTablo", dialog([] {
             return std::make_unique<TdgTablo>(
                 QStringLiteral("Перед выполнением обновления\nвсе текущие приложения будут "
                                "закрыты.\nПродолжать ?"),
                 QStringLiteral("Открытые приложения"), 0, true);
         })},
        {"TdgBrowser", dialog([] {
             // A single line of 120 wide characters checks that long text does not make the window
             // wider than the screen.
             return std::make_unique<TdgBrowser>(QStringLiteral("Выписка"),
                                                 QString(120, u'Ш') + QStringLiteral("\n"));
         })},
        {"TdgText", dialog([] { return std::make_unique<TdgText>(QStringLiteral("Текст")); })},
        {"TdgUpdate", dialog([] {
             return std::make_unique<TdgUpdate>(QStringLiteral("/tmp/update.upd"),
                                                QStringLiteral("Новые справочники"));
         })},
        {"TdgVrlkey", dialog([] { return std::make_unique<TdgVrlkey>(); })},
    };
    for (const DialogCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window = c.make();
        window->show();
        // Processes events after show so the layouts settle before any size is read.
        QApplication::processEvents();
        const QSize least = window->minimumSizeHint();
        EXPECT_LE(least.width(), kScreenWidth);
        EXPECT_LE(least.height(), kClientHeight);
        EXPECT_LE(window->width(), kScreenWidth);
        EXPECT_LE(window->height(), kClientHeight);
        // On a 1366x768 screen a record dialog shows its whole form.
        if (const auto *record = qobject_cast<const TCustomDataDlg *>(window.get())) {
            EXPECT_LE(unscrolledHeight(*record), kClientHeight);
            EXPECT_LE(record->panControls->sizeHint().width(), kScreenWidth);
        }
        // Each window is closed, then destroyed when its unique_ptr leaves scope at the end of the
        // iteration, before the next one is built.
        window->close();
    }
}

TEST_F(DialogSizes, ARecordDialogScrollsOnAScreenTooSmallForIt)
{
    TpdPayment dialog;
    dialog.show();
    QApplication::processEvents();
    // Whatever the screen, the dialog stays within it: the form scrolls.
    const int room = DialogFitHeight(&dialog);
    EXPECT_LE(dialog.height(), room);
    auto *scroll = dialog.findChild<QScrollArea *>(QStringLiteral("panScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), dialog.panControls);
    // Only when the form needs more than that room must the scroll area be shorter than the form
    // it holds.
    if (unscrolledHeight(dialog) > room) {
        EXPECT_LT(scroll->height(), dialog.panControls->height());
    }
}
