// How the main window lays out its bars, offscreen.
#include "app/ui/Main.h"
#include "common/TestInstallation.h"
#include "data/Query.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(MainWindowLook, StatusBarsRunUnderTheToolWindowsAndLabelsStandOnOneLine)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO [OutBox] ([Title]) VALUES ('Платеж No.15')"));
    TMainForm form;
    form.resize(1000, 700);
    form.show();
    form.findChild<QDockWidget *>(QStringLiteral("twPost"))->show();
    QApplication::processEvents();

    for (const char *name : {"sbSys", "sbMail"}) {
        auto *bar = form.findChild<QStatusBar *>(QString::fromLatin1(name));
        ASSERT_NE(bar, nullptr) << name;
        const QRect onWindow(bar->mapTo(&form, QPoint(0, 0)), bar->size());
        EXPECT_GE(onWindow.right(), form.width() - 2) << name;
    }
    const QList<QToolButton *> buttons =
        form.findChild<QToolBar *>(QStringLiteral("SystemToolbar"))->findChildren<QToolButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QToolButton *button : buttons) {
        if (button->isVisible()) {
            EXPECT_EQ(button->height(), buttons.first()->height()) << qPrintable(button->text());
        }
    }
    // The out-box count comes with its picture.
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("spOutBox"))->text(), QStringLiteral("1"));
    EXPECT_TRUE(form.findChild<QLabel *>(QStringLiteral("spOutBoxIcon"))->isVisible());
}

} // namespace
