// The accounts, users and templates modules and their dialogs, offscreen.
#include "app/MainData.h"
#include "app/ui/PlugSet.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/ui/pd_DocTemplates.h"
#include "documents/ui/pd_Users.h"
#include "modules/ui/pi_Accounts.h"
#include "modules/ui/pi_DocTemplates.h"
#include "modules/ui/pi_Users.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs a step on the next modal window once it shows.
void whenShown(const std::function<void(QWidget *)> &step)
{
    // The step is put off with a zero-delay timer, like the other modal helpers, so it runs inside
    // the loop of whatever modal the caller opens next. A failed ASSERT leaves only the lambda.
    QTimer::singleShot(0, [step] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        step(modal);
    });
}

// Answers the next text prompt: the text, or Cancel for a null text.
void answerPrompt(const QString &text, QString *question = nullptr)
{
    // question gets the label and the preset text joined by '|', read before the text is replaced.
    // Only a null QString, not an empty one, cancels.
    whenShown([text, question](QWidget *w) {
        auto *prompt = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(prompt, nullptr);
        if (question)
            *question = prompt->labelText() + QLatin1Char('|') + prompt->textValue();
        if (text.isNull()) {
            prompt->reject();
            return;
        }
        prompt->setTextValue(text);
        prompt->accept();
    });
}

class ReferenceModules : public ::testing::Test
{
protected:
    QString password(qint64 id)
    {
        // The user's ID is formatted into the query with IntToText.
        return ScalarText(QStringLiteral("SELECT Password FROM Users WHERE ID=") + IntToText(id));
    }
    TestInstallation installation;
};

} // namespace

TEST_F(ReferenceModules, CatalogueOpensTheModulesWithTheirCommands)
{
    // The catalogue must be installed before CreateModule can map codes 1, 91 and 92 to modules.
    InstallModuleCatalogue();
    const std::unique_ptr<TCustomPlugin> accounts = CreateModule(1);
    const std::unique_ptr<TCustomPlugin> users = CreateModule(91);
    const std::unique_ptr<TCustomPlugin> templates = CreateModule(92);
    auto *pi = qobject_cast<TpiAccounts *>(accounts.get());
    ASSERT_NE(pi, nullptr);
    EXPECT_NE(qobject_cast<TpiUsers *>(users.get()), nullptr);
    EXPECT_NE(qobject_cast<TpiDocTemplates *>(templates.get()), nullptr);
    QAction *send = pi->action("bSend");
    ASSERT_NE(send, nullptr);
    // The statement request works from the accounts list.
    EXPECT_TRUE(send->isEnabled());
    EXPECT_NE(send->toolTip(), QStringLiteral("Команда пока недоступна в этой версии программы"));
    EXPECT_FALSE(pi->action("bDuplicateRecord")->isVisible());
    EXPECT_FALSE(pi->action("bPrint")->isVisible());
    EXPECT_FALSE(static_cast<TCustomDBPlugin *>(users.get())->action("bPrint")->isVisible());
    QSettings settings;
    // Settings are read from a default QSettings before the caption is checked.
    pi->ReadSettings(settings);
    EXPECT_EQ(pi->caption(), QStringLiteral("Лицевые счета"));
}

TEST_F(ReferenceModules, AccountsAreTypedIntoAPrompt)
{
    TpiAccounts accounts;
    QString question;
    answerPrompt(QStringLiteral("40702810..."), &question); // the preset kept
    // The new account is expected to get ID 1 in the fresh installation.
    EXPECT_TRUE(accounts.ExecuteRecordDialog(0, 0));
    EXPECT_EQ(question, QStringLiteral("Введите номер лицевого счета|40702810..."));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Designation FROM Accounts WHERE ID=1")),
              QStringLiteral("40702810..."));

    // The second call edits ID 1. The test expects the quote and semicolon to be stored as typed.
    answerPrompt(QStringLiteral("40702810'6; DROP TABLE Accounts"), &question);
    EXPECT_TRUE(accounts.ExecuteRecordDialog(1, 1));
    // Editing shows the same preset, not the account's current designation.
    EXPECT_EQ(question, QStringLiteral("Введите номер лицевого счета|40702810..."));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Designation FROM Accounts WHERE ID=1")),
              QStringLiteral("40702810'6; DROP TABLE Accounts"));

    answerPrompt(QString()); // cancelled: nothing changes, the list still refreshes
    EXPECT_TRUE(accounts.ExecuteRecordDialog(0, 0));
    // Only one answer is armed, and it goes to the first call. The test expects the call with 1, 3
    // to return false, and no row to be added.
    EXPECT_FALSE(accounts.ExecuteRecordDialog(1, 3));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Accounts")), 1);
}

TEST_F(ReferenceModules, UserPasswordIsAskedTwiceAndStoredAsDigest)
{
    const qint64 admin = ScalarInt(QStringLiteral("SELECT ID FROM Users WHERE Name='Admin'"));
    const QString before = password(admin);
    // The seed stores the admin's password as the digest of "secret", not as plain text.
    ASSERT_EQ(before, PasswordDigest(QStringLiteral("secret")));
    TpiUsers users;

    // Two different entries: an error box, the old digest stays.
    whenShown([](QWidget *w) {
        auto *d = qobject_cast<TpdUsers *>(w);
        ASSERT_NE(d, nullptr);
        // The first prompt gets "one". The nested zero-delay timer arms "two" only after that, so
        // the second prompt gets it. The mismatch box is caught by a timer 100 ms later.
        answerPrompt(QStringLiteral("one"));
        QTimer::singleShot(0, [] { answerPrompt(QStringLiteral("two")); });
        QString boxText;
        // boxText lives in this lambda and is read after click() returns, once the box has been
        // accepted.
        QTimer::singleShot(100, [&boxText] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxText = box->text();
                box->accept();
            }
        });
        d->bPassword->click();
        EXPECT_EQ(boxText, QStringLiteral("Введенные пароли не совпадают\nПопробуйте еще раз"));
        // OK after a failed password attempt still succeeds, but the old digest stays.
        d->bOK->click();
    });
    EXPECT_TRUE(users.ExecuteRecordDialog(admin, 1));
    EXPECT_EQ(password(admin), before);

    // Agreeing entries, then Cancel: nothing is stored.
    whenShown([](QWidget *w) {
        // static_cast relies on the modal being the TpdUsers already checked in the first step.
        auto *d = static_cast<TpdUsers *>(w);
        answerPrompt(QStringLiteral("new"));
        QTimer::singleShot(0, [] { answerPrompt(QStringLiteral("new")); });
        d->bPassword->click();
        // Cancel after matching entries returns false, so a new password reaches the table only
        // through OK.
        d->bCancel->click();
    });
    EXPECT_FALSE(users.ExecuteRecordDialog(admin, 1));
    EXPECT_EQ(password(admin), before);

    // Agreeing entries and OK: the digest of the new password and the rights.
    whenShown([](QWidget *w) {
        auto *d = static_cast<TpdUsers *>(w);
        EXPECT_TRUE(d->cbSettings->isChecked());
        answerPrompt(QStringLiteral("new"));
        QTimer::singleShot(0, [] { answerPrompt(QStringLiteral("new")); });
        d->bPassword->click();
        // Unticking cbPost is expected to store acPost as 0.
        d->cbPost->setChecked(false);
        d->bOK->click();
    });
    EXPECT_TRUE(users.ExecuteRecordDialog(admin, 1));
    EXPECT_EQ(password(admin), PasswordDigest(QStringLiteral("new")));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT acPost FROM Users WHERE ID=") + IntToText(admin)),
              0);
    // Login now succeeds with the new password, so the stored digest matches what CheckUser
    // computes.
    EXPECT_TRUE(TData::instance().CheckUser(QStringLiteral("Admin"), QStringLiteral("new")));
}

TEST_F(ReferenceModules, TemplateDefaultsAndItsOwnBankLookup)
{
    TableRecord bank(QStringLiteral("BNKSEEK"));
    bank.setValue(QStringLiteral("BIC"), QStringLiteral("044525222"));
    // NAME has a trailing space, and REAL is 'ЛИКВ'. Both are checked after the lookup.
    bank.setValue(QStringLiteral("NAME"), QStringLiteral("ЗАКРЫТЫЙ БАНК "));
    bank.setValue(QStringLiteral("CITY"), QStringLiteral("МОСКВА"));
    bank.setValue(QStringLiteral("CORRACC"), QStringLiteral("30101810400000000222"));
    bank.setValue(QStringLiteral("REAL"), QStringLiteral("ЛИКВ"));
    bank.insert();
    TpiDocTemplates templates;
    whenShown([](QWidget *w) {
        auto *d = qobject_cast<TpdDocTemplates *>(w);
        ASSERT_NE(d, nullptr);
        // A new template is expected to default to queue 6.
        EXPECT_EQ(d->dbseQueue->value(), 6);
        // A liquidated bank is accepted in a template and shown black.
        d->edGetterBIC->setText(QStringLiteral("044525222"));
        d->edGetterBICExit();
        EXPECT_FALSE(d->bicIsRed());
        // The bank's trailing space is trimmed in the memo.
        EXPECT_EQ(d->mmBeneficiaryBank->toPlainText(), QStringLiteral("ЗАКРЫТЫЙ БАНК"));
        d->edGetterBIC->setText(QStringLiteral("000000000"));
        d->edGetterBICExit();
        // An unknown BIC turns red and clears the correspondent account.
        EXPECT_TRUE(d->bicIsRed());
        EXPECT_TRUE(d->edGetterCorAccount->text().isEmpty());
        // Switching back to the known bank refills its fields before saving.
        d->edGetterBIC->setText(QStringLiteral("044525222"));
        d->edGetterBICExit();
        d->mmBeneficiaryName->setPlainText(QStringLiteral("ООО Гамма"));
        d->bOK->click(); // no checks: an incomplete template is saved
    });
    EXPECT_TRUE(templates.ExecuteRecordDialog(0, 0));
    const auto row = OpenQuery(QStringLiteral("SELECT * FROM DocTemplates"));
    ASSERT_FALSE(row->eof());
    EXPECT_EQ(row->value(QStringLiteral("Queue")).toInt(), 6);
    // OperType 1 is stored even though the dialog never set it.
    EXPECT_EQ(row->value(QStringLiteral("OperType")).toInt(), 1);
    EXPECT_EQ(row->value(QStringLiteral("BeneficiaryBank")).toString(),
              QStringLiteral("ЗАКРЫТЫЙ БАНК"));
    EXPECT_EQ(row->value(QStringLiteral("Beneficiary")).toString(), QStringLiteral("ООО Гамма"));
}
