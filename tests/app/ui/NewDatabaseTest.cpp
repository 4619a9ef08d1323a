// First start without a database: "Создать новую базу" in the login dialog
// makes one, refuses what is wrong with the dialog still open, and logs in.
#include "app/Configuration.h"
#include "app/MainData.h"
#include "app/ui/dg_Login.h"
#include "app/ui/dg_NewDatabase.h"
#include "data/UserSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Accepts the next message box and keeps its text.
void answerNextBox(QString *text)
{
    QTimer::singleShot(0, [text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
}

} // namespace

TEST(NewDatabase, MadeFromTheLoginDialogLogsInAndAsksForTheConfiguration)
{
    // The user's data folder of a first start does not exist yet.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("share/taliron"));
    qputenv("TALIRON_HOME", folder.toUtf8());
    TData::instance().CloseDatabase();
    // No database remembered by a test before.
    UserSettings().remove(QStringLiteral("Database"));
    const QString expected = folder + QStringLiteral("/taliron.db");

    QString mismatch;
    QString existing;
    bool stayedOpen = false;
    QString focused;
    QTimer::singleShot(0, [&] {
        auto *login = qobject_cast<TdgLogin *>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TdgNewDatabase *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Database(), expected);
            dialog->edAdmin->setText(QStringLiteral("Бухгалтер"));
            dialog->edPassword->setText(QStringLiteral("Пароль-1"));
            dialog->edPassword2->setText(QStringLiteral("Пароль-2"));
            answerNextBox(&mismatch);
            dialog->findChild<QPushButton *>(QStringLiteral("bOK"))->click();
            stayedOpen = dialog->isVisible() && !QFileInfo::exists(expected);
            if (dialog->focusWidget())
                focused = dialog->focusWidget()->objectName();
            dialog->edPassword2->setText(QStringLiteral("Пароль-1"));
            dialog->findChild<QPushButton *>(QStringLiteral("bOK"))->click();
        });
        login->findChild<QPushButton *>(QStringLiteral("bNewDatabase"))->click();
    });
    const LoginResult result = Login(nullptr, {});

    EXPECT_EQ(mismatch, QStringLiteral("Пароли не совпадают. Введите пароль еще раз."));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focused, QStringLiteral("edPassword2"));
    ASSERT_EQ(result, LoginResult::Accepted);
    EXPECT_EQ(TData::instance().DatabasePath(), expected);
    EXPECT_EQ(TData::instance().login().CurrentUser, QStringLiteral("Бухгалтер"));
    // No accounts yet: the main window asks for the bank's configuration file.
    EXPECT_TRUE(ConfigurationNeeded());
    TData::instance().CloseDatabase();

    // A second database is not made over the first.
    TdgNewDatabase again(expected);
    again.edPassword->setText(QStringLiteral("x"));
    again.edPassword2->setText(QStringLiteral("x"));
    answerNextBox(&existing);
    again.show();
    again.findChild<QPushButton *>(QStringLiteral("bOK"))->click();
    EXPECT_TRUE(existing.startsWith(QStringLiteral("Файл "))) << qPrintable(existing);
    EXPECT_TRUE(again.isVisible());
    EXPECT_TRUE(TdgLogin().newDatabasePath().endsWith(QStringLiteral("/taliron-2.db")));
    // A server's connection string shown is not taken for a file to make.
    TdgLogin onServer({QStringLiteral("host=/run/db dbname=taliron user=buh")});
    EXPECT_TRUE(onServer.newDatabasePath().endsWith(QStringLiteral("/taliron-2.db")));
    qunsetenv("TALIRON_HOME");
}
