// The documents list of a currency account opens the currency order dialogs
// from "Добавить" and from the New drop-down.
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "common/CurrencyClient.h"
#include "common/TestInstallation.h"
#include "documents/ui/pd_Currency.h"
#include "modules/ui/CustDBPlug.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each command is triggered in turn, and the modal window it brings up is identified by its
// objectName and compared with the expected dialog name.
TEST(CurrencyAccountList, AddAndNewOpenTheCurrencyDialogs)
{
    TestInstallation installation({QStringLiteral(TALIRON_BINARY_DIR "/seed")});
    setUpCurrencyClient();
    InstallModuleCatalogue();
    {
        // The form lives in its own block, so it is destroyed before the module factory is cleared
        // at the end of the test.
        TMainForm form;
        form.show();
        form.OpenModule(10, QStringLiteral("Документы"), QStringLiteral("40702840900000000002"));
        auto *documents = qobject_cast<TCustomDBPlugin *>(form.CurrentModule());
        ASSERT_NE(documents, nullptr);
        struct Case
        {
            QAction *command;
            const char *dialog;
        };
        const Case cases[] = {
            {documents->action("bNewRecord"), "TpdMT100"},
            {documents->panPlugin()->findChild<QAction *>(QStringLiteral("mNewVBuy")), "TpdDocVBuy"},
            {documents->panPlugin()->findChild<QAction *>(QStringLiteral("mNewVSell")),
             "TpdDocVSell1"},
            {documents->panPlugin()->findChild<QAction *>(QStringLiteral("mNewValmove")),
             "TpdDocValmove"},
        };
        for (const Case &c : cases) {
            ASSERT_NE(c.command, nullptr) << c.dialog;
            QString opened;
            // trigger() blocks inside the dialog's modal loop, so the check is queued first. The
            // zero-delay timer fires within that loop, records the dialog's objectName and closes
            // it, which lets trigger() return. If no modal window shows, opened stays empty and
            // the EXPECT_EQ below fails for that case.
            QTimer::singleShot(0, [&opened] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    opened = modal->objectName();
                    modal->close();
                }
            });
            c.command->trigger();
            EXPECT_EQ(opened, QString::fromLatin1(c.dialog));
        }
    }
    // Clears the module factory once the form is gone, after InstallModuleCatalogue set it up
    // above.
    SetModuleFactory({});
}

} // namespace
