// The help window offscreen: F1 in a dialog and the settings dialog's Help
// button open the guide at that dialog's section.
#include "app/HelpGuide.h"
#include "app/MainData.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/Main.h"
#include "app/ui/PlugSet.h"
#include "modules/ui/CustPlug.h"
#include "app/ui/dg_Settings.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "documents/ui/pd_Payment.h"
#include "documents/ui/pd_Users.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void installHelpKeyOnce()
{
    static const bool installed = [] {
        InstallHelpKey(*qApp);
        return true;
    }();
    (void)installed;
}

// The heading the browser's cursor stands on.
QString currentHeading(const THelpWindow *help)
{
    return help->browser()->textCursor().block().text();
}

// The pictures a page in the browser shows, by the names the page gives them.
QStringList shownPictures(const GuideBrowser &browser)
{
    QStringList names;
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names << format.toImageFormat().name();
        }
    }
    return names;
}

} // namespace

TEST(HelpWindow, F1InThePaymentOrderOpensItsSection)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')"));
    SetSetting(QStringLiteral("bank.bic"), QStringLiteral("044525225"));
    LoadSettingsPool();
    installHelpKeyOnce();

    TpdPayment dialog;
    QString page;
    QString text;
    bool noHelpBefore = false;
    QTimer::singleShot(0, [&] {
        auto *order = qobject_cast<TpdPayment *>(QApplication::activeModalWidget());
        ASSERT_NE(order, nullptr);
        noHelpBefore = order->findChild<THelpWindow *>() == nullptr;
        order->dbmDetails->setFocus();
        QTest::keyClick(order->dbmDetails, Qt::Key_F1);
        // The help window belongs to the dialog, so it takes input beside it.
        auto *help = order->findChild<THelpWindow *>();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        page = help->browser()->source().fileName();
        text = help->browser()->toPlainText();
        // A second F1 reuses the window.
        QTest::keyClick(order->dbmDetails, Qt::Key_F1);
        EXPECT_EQ(order->findChildren<THelpWindow *>().size(), 1);
        order->bCancel->click();
    });
    qint64 id = 0;
    dialog.Execute(id, dmNew);
    EXPECT_TRUE(noHelpBefore);
    EXPECT_EQ(page, QStringLiteral("payment-order.md"));
    EXPECT_TRUE(text.contains(QStringLiteral("Неправильно введена Сумма")));
    EXPECT_TRUE(text.contains(QStringLiteral("Платеж не может иметь очередность 6")));
}

TEST(HelpWindow, SettingsHelpButtonOpensTheSettingsHeading)
{
    TestInstallation installation;
    TdgSettings settings;
    settings.show();
    settings.findChild<QPushButton *>(QStringLiteral("bHelp"))->click();
    auto *help = settings.findChild<THelpWindow *>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->browser()->source().fileName(), QStringLiteral("configuration.md"));
    EXPECT_EQ(currentHeading(help), QStringLiteral("Окно «Настройки»"));
    // A link to another chapter's heading is followed the same way.
    QUrl link = QUrl::fromLocalFile(GuideFolder() + QStringLiteral("/exchange.md"));
    link.setFragment(QStringLiteral("код-из-sms"));
    help->browser()->setSource(link);
    EXPECT_EQ(help->browser()->source().fileName(), QStringLiteral("exchange.md"));
    EXPECT_EQ(currentHeading(help), QStringLiteral("Код из SMS"));
    help->ShowTopic(QString());
    EXPECT_EQ(help->browser()->source().fileName(), QStringLiteral("README.md"));
}

TEST(HelpWindow, HelpMenuOpensTheMainWindowOrTheOpenModulesSection)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')"));
    InstallModuleCatalogue();
    TMainForm form;
    form.show();
    QAction *help = form.findChild<QAction *>(QStringLiteral("mHelp"));
    ASSERT_TRUE(help->isEnabled());
    help->trigger();
    auto *window = form.findChild<THelpWindow *>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->browser()->source().fileName(), QStringLiteral("main-window.md"));

    form.OpenModule(10, QStringLiteral("Документы"), QStringLiteral("40702810900000000002"));
    help->trigger();
    EXPECT_EQ(form.findChildren<THelpWindow *>().size(), 1);
    EXPECT_EQ(currentHeading(window), QStringLiteral("Списки"));
    form.CloseModule();
    SetModuleFactory({});
}

TEST(HelpWindow, APictureWithoutItsFileIsLeftOutAndTheTextStays)
{
    // A guide page as a build tree has it before any screenshot was taken:
    // one picture beside the page, one nowhere (not in the screenshots either).
    QTemporaryDir guide;
    ASSERT_TRUE(guide.isValid());
    ASSERT_TRUE(QDir(guide.path()).mkdir(QStringLiteral("images")));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(guide.filePath(QStringLiteral("images/here.png"))));
    QFile page(guide.filePath(QStringLiteral("page.md")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(QStringLiteral("# Окно\n\nПервый абзац.\n\n![Есть](images/here.png)\n\n"
                              "![Нет](images/nowhere-taken-yet.png \"заголовок\")\n\n"
                              "Текст ![в строке](images/nowhere-either.png) после.\n")
                   .toUtf8());
    page.close();

    GuideBrowser browser;
    browser.setSource(QUrl::fromLocalFile(page.fileName()), QTextDocument::MarkdownResource);
    EXPECT_EQ(shownPictures(browser), QStringList{QStringLiteral("images/here.png")});
    const QString text = browser.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Первый абзац.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Текст  после.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Нет")));
    // The picture that is there is read and drawn.
    const QVariant image = browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("images/here.png")));
    EXPECT_EQ(image.value<QImage>().size(), QSize(8, 8));
}

TEST(HelpWindow, UsersDialogHelpOpensItsChapterAndEscClosesIt)
{
    TestInstallation installation;
    installHelpKeyOnce();
    TpdUsers dialog;
    QString page;
    QString heading;
    bool onScreen = false;
    bool closedByEsc = false;
    QTimer::singleShot(0, [&] {
        auto *users = qobject_cast<TpdUsers *>(QApplication::activeModalWidget());
        ASSERT_NE(users, nullptr);
        users->bHelp->click();
        auto *help = users->findChild<THelpWindow *>();
        ASSERT_NE(help, nullptr);
        page = help->browser()->source().fileName();
        heading = currentHeading(help);
        onScreen = help->screen()->availableGeometry().contains(help->geometry());

        QTest::keyClick(help->browser(), Qt::Key_Escape);
        closedByEsc = !help->isVisible();
        users->bCancel->click();
    });
    qint64 id = 0;
    dialog.Execute(id, dmNew);
    EXPECT_EQ(page, QStringLiteral("users-and-templates.md"));
    EXPECT_EQ(heading, QStringLiteral("Пользователи"));
    EXPECT_TRUE(onScreen);
    EXPECT_TRUE(closedByEsc);
}
