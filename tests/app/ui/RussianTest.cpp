// Qt's own texts in the windows speak Russian.
#include "app/ui/AppLook.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(Russian, QtDialogsAndButtonsAreTranslated)
{
    ASSERT_TRUE(InstallRussianTranslations(*QCoreApplication::instance()))
        << "qtbase_ru.qm of qt6-translations-l10n is missing";
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QPrinter printer;
    QPrintDialog dialog(&printer);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать"));
}

} // namespace
