// The account number prompt: a refused write shows one error box and the
// prompt comes back with the number the user typed.
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "modules/ui/pi_Accounts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(AccountPrompt, ARefusedNumberIsAskedAgainWithWhatWasTyped)
{
    TestInstallation installation;
    // Every insert into Accounts now fails with this text, so the record dialog's write is
    // refused.
    RefuseWrites(QStringLiteral("Accounts"), QStringLiteral("INSERT"),
                 QStringLiteral("счет отклонен"));
    const QString typed = QStringLiteral("40702810900000000005");
    QStringList prompts; // the text each prompt showed
    QStringList boxes;
    QTimer poll;
    // The prompt and the error box each run their own modal loop inside ExecuteRecordDialog, so a
    // timer polling every 5 ms answers whichever one is active.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *prompt = qobject_cast<QInputDialog *>(modal)) {
            prompts.append(prompt->textValue());
            // The first prompt is given the number and accepted; the prompt shown again after the
            // error only has its prefilled text recorded, then is cancelled.
            if (prompts.size() == 1) {
                prompt->setTextValue(typed);
                prompt->accept();
            } else {
                prompt->reject();
            }
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append(box->text());
            box->accept();
        }
    });
    poll.start(5);
    TpiAccounts accounts;
    EXPECT_TRUE(accounts.ExecuteRecordDialog(0, 0));
    poll.stop();
    // The first prompt offers the prefix 40702810..., and the second brings back exactly what was
    // typed.
    EXPECT_EQ(prompts, (QStringList{QStringLiteral("40702810..."), typed}));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        QStringLiteral("Ошибка при работе с базой данных.\n\nПодробности: ")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("счет отклонен"))) << boxes[0].toStdString();
    // No account row is stored, and no override cursor is left set after the error.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Accounts")), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
