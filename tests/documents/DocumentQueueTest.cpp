// The send queue of the documents list and the account balance, over an
// installation with the program's own message templates.
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/AccountBalance.h"
#include "documents/DocumentQueue.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh installation, with the settings pool loaded before any document is built.
// It also gets one rouble-style and one USD-style account, whose designations appear in queued
// titles.
struct DocumentQueueTest : ::testing::Test
{
    TestInstallation inst{DefaultSeedFolders()};
    qint64 account = 0;
    qint64 currencyAccount = 0;

    void SetUp() override
    {
        LoadSettingsPool();
        account = addAccount(QStringLiteral("40702810900000000001"));
        currencyAccount = addAccount(QStringLiteral("40702840900000000002"));
    }

    // TableRecord::insert returns the id of the new row, which the tests pass on as document and
    // account ids.
    static qint64 addAccount(const QString &designation)
    {
        TableRecord row(QStringLiteral("Accounts"));
        row.setValue(QStringLiteral("Designation"), designation);
        return row.insert();
    }

    // The defaults describe an outgoing payment of class 101 with Sign -1 and Direction 0; tests
    // override only the fields they care about.
    struct Doc
    {
        qint64 accountId = 0;
        int docClass = 101;
        int number = 7;
        QDate date{2024, 3, 5};
        double amount = 1500.5;
        int sign = -1;
        int direction = 0;
        // A null icon lets SendDocument queue the document, while "OUTBOX" makes it refuse.
        QVariant icon = QVariant(); // NULL: no icon yet
        bool readOnly = false;
    };

    static qint64 addDocument(const Doc &doc)
    {
        TableRecord row(QStringLiteral("Documents"));
        row.setValue(QStringLiteral("AccountID"), doc.accountId);
        row.setValue(QStringLiteral("DocClass"), doc.docClass);
        row.setValue(QStringLiteral("DocNumber"), doc.number);
        row.setValue(QStringLiteral("TheDate"), doc.date);
        row.setValue(QStringLiteral("Amount"), doc.amount);
        row.setValue(QStringLiteral("Sign"), doc.sign);
        row.setValue(QStringLiteral("Direction"), doc.direction);
        row.setValue(QStringLiteral("IconName"), doc.icon);
        row.setValue(QStringLiteral("ReadOnly"), doc.readOnly);
        // Every added document starts as "Новый" with the same beneficiary, which appears at the
        // end of OutBox titles.
        row.setValue(QStringLiteral("Status"), QStringLiteral("Новый"));
        row.setValue(QStringLiteral("Beneficiary"), QStringLiteral("ООО \"Лютик\""));
        return row.insert();
    }
    // payment is the default rouble payment with only its number changed.
    qint64 payment(int number = 7) { return addDocument({.accountId = account, .number = number}); }

    static qint64 count(const QString &sql) { return ScalarInt(sql); }
    static qint64 outBoxRows(qint64 doc)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM [OutBox] WHERE [DocumentID]=") +
                     IntToText(doc));
    }
    static qint64 historyRows(qint64 doc)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM [DocEvents] WHERE [DocumentID]=") +
                     IntToText(doc));
    }
    static QString column(qint64 doc, const QString &name)
    {
        return ScalarText(QStringLiteral("SELECT [") + name +
                          QStringLiteral("] FROM [Documents] WHERE [ID]=") + IntToText(doc));
    }
};

TEST_F(DocumentQueueTest, SendingASelectionSkipsTheQueuedDocument)
{
    const qint64 queued =
        addDocument({.accountId = account, .number = 1, .icon = QStringLiteral("OUTBOX")});
    const qint64 second = payment(2);
    const qint64 third = addDocument({.accountId = currencyAccount, .docClass = 201, .number = 3});

    // The document already shows the OUTBOX icon, so it is refused with a reason naming it. No
    // OutBox row, event or status change is written.
    const SendResult first = SendDocument(queued);
    EXPECT_FALSE(first.queued);
    EXPECT_TRUE(first.reason.contains(QStringLiteral("OUTBOX"))) << first.reason.toStdString();
    EXPECT_EQ(outBoxRows(queued), 0);
    EXPECT_EQ(historyRows(queued), 0);
    EXPECT_EQ(column(queued, QStringLiteral("Status")), QStringLiteral("Новый"));

    for (const qint64 doc : {second, third}) {
        const SendResult sent = SendDocument(doc);
        ASSERT_TRUE(sent.queued) << sent.reason.toStdString();
        // Queuing sets status, color and icon together and logs one event under the user Admin.
        EXPECT_EQ(column(doc, QStringLiteral("Status")), QStringLiteral("На отправку"));
        EXPECT_EQ(column(doc, QStringLiteral("Color")), QStringLiteral("9689968"));
        EXPECT_EQ(column(doc, QStringLiteral("IconName")), QStringLiteral("OUTBOX"));
        EXPECT_EQ(ScalarText(QStringLiteral("SELECT [AUser] FROM [DocEvents] WHERE [DocumentID]=") +
                             IntToText(doc)),
                  QStringLiteral("Admin"));
    }
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM [OutBox] WHERE [DocumentID]=") + IntToText(second));
    ASSERT_FALSE(row->isEmpty());
    // Class 101 is queued as PAYMENT.RUR and class 201 as PAYMENT.MT100. The title joins number,
    // date, account designation and beneficiary.
    EXPECT_EQ(row->field(QStringLiteral("MsgType")).asString(), QStringLiteral("PAYMENT.RUR"));
    EXPECT_EQ(row->field(QStringLiteral("Bpay")).asInteger(), 1);
    EXPECT_EQ(row->field(QStringLiteral("AccountID")).asInteger(), account);
    EXPECT_EQ(row->field(QStringLiteral("ReferenceID")).asString(),
              FindReference(second, RefTabDocuments));
    EXPECT_EQ(row->field(QStringLiteral("Title")).asString(),
              QStringLiteral("Платеж No.2 от 05.03.2024 40702810900000000001 -> ООО \"Лютик\""));
    EXPECT_TRUE(row->field(QStringLiteral("Message"))
                    .asString()
                    .contains(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ No.2")));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [MsgType] FROM [OutBox] WHERE [DocumentID]=") +
                         IntToText(third)),
              QStringLiteral("PAYMENT.MT100"));
}

TEST_F(DocumentQueueTest, SendTakeBackSendLeavesOneOutBoxRow)
{
    const qint64 doc = payment();
    ASSERT_TRUE(SendDocument(doc).queued);
    const QString reference = FindReference(doc, RefTabDocuments);
    // Taking back deletes the OutBox row and sets a blank " " icon and color 0, not a null icon.
    EXPECT_EQ(TakeDocumentBack(doc), TakeBackResult::PaymentRemoved);
    EXPECT_EQ(outBoxRows(doc), 0);
    EXPECT_EQ(column(doc, QStringLiteral("Status")), QStringLiteral("Отправка отменена"));
    EXPECT_EQ(column(doc, QStringLiteral("IconName")), QStringLiteral(" "));
    EXPECT_EQ(column(doc, QStringLiteral("Color")), QStringLiteral("0"));

    // The blank icon lets it go again, under the same reference.
    ASSERT_TRUE(SendDocument(doc).queued);
    EXPECT_EQ(outBoxRows(doc), 1);
    EXPECT_EQ(FindReference(doc, RefTabDocuments), reference);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM [refs]")), 1);
    // Three events: send, take back, send. The refs table still holds one row, so the reference is
    // reused rather than made anew.
    EXPECT_EQ(historyRows(doc), 3);
    // Sending again while queued changes nothing.
    EXPECT_FALSE(SendDocument(doc).queued);
    EXPECT_EQ(outBoxRows(doc), 1);
    EXPECT_EQ(historyRows(doc), 3);
}

TEST_F(DocumentQueueTest, TakingBackWithoutAQueuedPaymentChangesNothing)
{
    const qint64 doc = payment();
    // With nothing queued, the result is None and no event is logged.
    EXPECT_EQ(TakeDocumentBack(doc), TakeBackResult::None);
    EXPECT_EQ(column(doc, QStringLiteral("Status")), QStringLiteral("Новый"));
    EXPECT_EQ(historyRows(doc), 0);

    // A queued currency order is taken out by editing it, not by this command.
    const qint64 order = addDocument({.accountId = currencyAccount, .docClass = 202});
    ASSERT_TRUE(SendDocument(order).queued);
    // A queued class 202 order also gives None, and its OutBox row and status stay.
    EXPECT_EQ(TakeDocumentBack(order), TakeBackResult::None);
    EXPECT_EQ(outBoxRows(order), 1);
    EXPECT_EQ(column(order, QStringLiteral("Status")), QStringLiteral("На отправку"));
}

TEST_F(DocumentQueueTest, StopPaymentReplacesTheQueuedRowAndCanBeTakenBack)
{
    const qint64 doc = payment(12);
    ASSERT_TRUE(SendDocument(doc).queued);
    // QueueStopPayment returns the new OutBox id. The payment's row is replaced, so the count
    // stays at 1.
    const qint64 outBoxId = QueueStopPayment(doc);
    ASSERT_GT(outBoxId, 0);
    EXPECT_EQ(outBoxRows(doc), 1);
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM [OutBox] WHERE [ID]=") + IntToText(outBoxId));
    EXPECT_EQ(row->field(QStringLiteral("MsgType")).asString(), QStringLiteral("STOPPAYMENT"));
    EXPECT_EQ(row->field(QStringLiteral("Bpay")).asInteger(), 1);
    // The request has a reference of its own from the moment it is queued.
    const QString reference = row->field(QStringLiteral("ReferenceID")).asString();
    EXPECT_FALSE(reference.isEmpty());
    EXPECT_NE(reference, FindReference(doc, RefTabDocuments));
    EXPECT_EQ(
        row->field(QStringLiteral("Title")).asString(),
        QStringLiteral("ОТЗЫВ: Платеж No.12 от 05.03.2024 40702810900000000001 -> ООО \"Лютик\""));
    EXPECT_TRUE(row->field(QStringLiteral("Message"))
                    .asString()
                    .contains(QStringLiteral("ОТЗЫВ ДОКУМЕНТА No.12")));
    EXPECT_EQ(column(doc, QStringLiteral("Status")), QStringLiteral("ПОДГОТОВЛЕН ОТЗЫВ"));
    EXPECT_EQ(column(doc, QStringLiteral("Color")), QStringLiteral("33023"));
    EXPECT_EQ(column(doc, QStringLiteral("IconName")), QStringLiteral("KALEIDOSCOPE"));

    // Taking back the stop request removes it and leaves no OutBox row; the original payment row
    // does not come back.
    EXPECT_EQ(TakeDocumentBack(doc), TakeBackResult::StopPaymentRemoved);
    EXPECT_EQ(outBoxRows(doc), 0);
    EXPECT_EQ(column(doc, QStringLiteral("Status")), QStringLiteral("Отправка отзыва отменена"));

    // The question and notice texts break lines with a bare CR.
    EXPECT_TRUE(StopPaymentQuestion(doc).startsWith(QStringLiteral(
        "Вы действительно хотите направить в банк\rотзыв платежа No.12 от 05.03.2024\rна сумму ")));
    EXPECT_TRUE(StopPaymentNotice(doc).endsWith(
        QStringLiteral("\rподготовлен и помещен в папку \"Отправка\"")));
}

TEST_F(DocumentQueueTest, ReceivedUnknownAndUnbuildableDocumentsAreNotQueued)
{
    const qint64 received =
        addDocument({.accountId = account, .docClass = 1, .sign = 1, .direction = 1});
    const qint64 oddClass = addDocument({.accountId = account, .docClass = 77});
    // A received document, an unknown class and a missing id (9999) are all refused with a
    // non-empty reason. Stop payment is checked only for the first and last of these.
    for (const qint64 doc : {received, oddClass, qint64(9999)}) {
        const SendResult result = SendDocument(doc);
        EXPECT_FALSE(result.queued) << doc;
        EXPECT_FALSE(result.reason.isEmpty()) << doc;
        if (doc != oddClass) {
            EXPECT_EQ(QueueStopPayment(doc), 0) << doc;
        }
    }
    // Refusals create no reference and no history.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM [refs]")), 0);
    EXPECT_EQ(historyRows(received), 0);
}

TEST_F(DocumentQueueTest, AFailedStatusWriteLeavesTheDocumentUntouched)
{
    const qint64 doc = payment();
    // From here, any update of Documents.Status fails with "status refused".
    RefuseWrites(QStringLiteral("Documents"), QStringLiteral("UPDATE OF Status"),
                 QStringLiteral("status refused"));
    // The DbError from the status write leaves no OutBox row, reference or event behind. The
    // queue's writes stand or fall together.
    EXPECT_THROW(SendDocument(doc), DbError);
    EXPECT_EQ(outBoxRows(doc), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM [refs]")), 0);
    EXPECT_EQ(historyRows(doc), 0);
    EXPECT_EQ(column(doc, QStringLiteral("Status")), QStringLiteral("Новый"));
}

TEST_F(DocumentQueueTest, ReadOnlyFlagClearedOnOutgoingDocumentsOnly)
{
    const qint64 outgoing = addDocument({.accountId = account, .readOnly = true});
    const qint64 received = addDocument(
        {.accountId = account, .docClass = 1, .sign = 1, .direction = 1, .readOnly = true});
    // Only the outgoing document is cleared, and the return value says whether it was. ReadOnly
    // reads back as the text "False" or "True".
    EXPECT_TRUE(ClearDocumentReadOnly(outgoing));
    EXPECT_FALSE(ClearDocumentReadOnly(received));
    EXPECT_EQ(column(outgoing, QStringLiteral("ReadOnly")), QStringLiteral("False"));
    EXPECT_EQ(column(received, QStringLiteral("ReadOnly")), QStringLiteral("True"));
}

TEST_F(DocumentQueueTest, BalanceWithoutAStatement)
{
    ExecSQL(QStringLiteral("UPDATE [Accounts] SET [Balance]=1234.56 WHERE [ID]=") +
            IntToText(account));
    payment();
    // Without a BalanceDate the date is invalid. The running balance equals the stored one even
    // with a payment on file, so no documents are added.
    const AccountBalance balance = ComputeAccountBalance(account, QDate(2024, 12, 31));
    EXPECT_FALSE(balance.balanceDate.isValid());
    EXPECT_DOUBLE_EQ(balance.balance, 1234.56);
    EXPECT_DOUBLE_EQ(balance.running, 1234.56);
    // The caption is padded with 40 dots in both cases.
    EXPECT_EQ(BalanceCaption(balance.balanceDate),
              QStringLiteral("По данным последней выписки (нет)") + QString(40, QLatin1Char('.')));
}

TEST_F(DocumentQueueTest, BalanceAddsDocumentsSinceTheStatement)
{
    ExecSQL(QStringLiteral("UPDATE [Accounts] SET [Balance]=1000, [BalanceDate]=#03/05/2024# "
                           "WHERE [ID]=") +
            IntToText(account));
    const QDate statementDay(2024, 3, 5);
    // Before the statement: already in the balance.
    addDocument({.accountId = account, .date = statementDay.addDays(-1), .amount = 1});
    // Statement day: confirmed by the bank is in the balance, the others are not yet.
    addDocument(
        {.accountId = account, .date = statementDay, .amount = 10, .icon = QStringLiteral("OK")});
    addDocument({.accountId = account,
                 .date = statementDay,
                 .amount = 20,
                 .icon = QStringLiteral("OUTBOX")});
    addDocument({.accountId = account, .date = statementDay, .amount = 40});
    // After it: a debit and a credit, then one after the period end.
    addDocument({.accountId = account,
                 .date = statementDay.addDays(1),
                 .amount = 100.25,
                 .icon = QStringLiteral("OK")});
    addDocument({.accountId = account,
                 .date = statementDay.addDays(2),
                 .amount = 300,
                 .sign = 1,
                 .direction = 1});
    addDocument({.accountId = account, .date = statementDay.addDays(9), .amount = 5000});
    // Another account's documents never count.
    addDocument({.accountId = currencyAccount, .date = statementDay.addDays(1), .amount = 7});

    // Traced: statement-day documents count only when not confirmed, so 20 (OUTBOX) and 40 (no
    // icon) come off. The 10 marked OK is already in the balance. After that day, the confirmed
    // debit 100.25 comes off and the credit adds 300. The document past the period end and the
    // other account's document are left out. The result is 1000 - 20 - 40 - 100.25 + 300 =
    // 1139.75.
    const AccountBalance balance = ComputeAccountBalance(account, statementDay.addDays(3));
    EXPECT_EQ(balance.balanceDate, statementDay);
    EXPECT_DOUBLE_EQ(balance.balance, 1000);
    EXPECT_DOUBLE_EQ(balance.running, 1000 - 20 - 40 - 100.25 + 300);
    EXPECT_EQ(BalanceCaption(balance.balanceDate),
              QStringLiteral("По данным последней выписки (05.03.2024)") +
                  QString(40, QLatin1Char('.')));
    // A period ending before the statement day adds nothing, leaving the stored 1000.
    EXPECT_DOUBLE_EQ(ComputeAccountBalance(account, statementDay.addDays(-2)).running, 1000);
}

} // namespace
