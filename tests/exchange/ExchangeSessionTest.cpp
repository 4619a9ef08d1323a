// Exchange sessions against taliron-banksim: the send step with the SMS
// code, the receive step, the bank's letters, and what a lost answer, a
// failed confirmation or a service error leave behind.
#include "SimClientTest.h"

#include "app/MainData.h"
#include "documents/DocumentQueue.h"
#include "exchange/ExchangeSession.h"
#include "exchange/HttpClient.h"
#include "exchange/MailboxActions.h"
#include "exchange/MessageBuilders.h"
#include "data/DbError.h"
#include "data/InputError.h"
#include "data/References.h"
#include "documents/DataRecord.h"
#include "documents/DocumentRules.h"
#include "modules/RecordDeletion.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

struct RecordingUi : ExchangeUi
{
    QStringList codes;   // answers for the code entry, in order; empty: cancel
    QStringList asked;   // "description|attempt"
    QStringList errors, log, statuses;
    int mailArrived = 0;
    std::function<void(const QString &)> onStatus; // called with each status text

    bool SmsCode(const QString &description, int attempt, QString &code) override
    {
        asked.append(description + QLatin1Char('|') + QString::number(attempt));
        if (codes.isEmpty())
            return false;
        code = codes.size() == 1 ? codes.first() : codes.takeFirst();
        return true;
    }
    void ShowStatus(const QString &text, const QString &icon) override
    {
        statuses.append(text + QLatin1Char('|') + icon);
        if (onStatus)
            onStatus(text);
    }
    void ShowError(const QString &text) override { errors.append(text); }
    void Log(const QString &line) override { log.append(line); }
    void BankNotice(const QString &, const QString &text) override { log.append(text); }
    void BankMailArrived(int count) override { mailArrived += count; }
};

struct ExchangeSession : SimClientTest
{
    RecordingUi ui;

    void SetUp() override
    {
        SimClientTest::SetUp();
        SetSetting(QStringLiteral("netuid"), kClientA);
        SetSetting(QStringLiteral("netpass"), kPassA);
        SetSetting(QStringLiteral("taliron.server"), sim.base());
        SetSetting(QStringLiteral("T.PAUSE"), QStringLiteral("0"));
        LoadSettingsPool();
        ui.codes = {kSmsCode};
    }

    qint64 queuedPayment(int number, double amount)
    {
        TableRecord row = paymentRow(number, amount);
        row.setValue(QStringLiteral("Direction"), 0);
        const qint64 id = row.insert();
        const SendResult queued = SendDocument(id);
        EXPECT_TRUE(queued.queued) << queued.reason.toStdString();
        return id;
    }

    // Runs one session to its end; the summary, or failed when it never started.
    ExchangeSummary run(bool send, bool receive, StartFailure *failure = nullptr)
    {
        TPostThread *session = StartExchange(send, receive, ui, failure);
        ExchangeSummary summary;
        if (!session) {
            summary.failed = true;
            return summary;
        }
        session->setPausesEnabled(false);
        QEventLoop loop;
        QObject::connect(session, &TPostThread::finished, &loop,
                         [&](const ExchangeSummary &done) {
                             summary = done;
                             loop.quit();
                         });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return summary;
    }

    qint64 scalar(const QString &sql) { return ScalarInt(sql); }

    int bankPayments()
    {
        return int(sim.state(kClientA).value(QStringLiteral("payments")).toArray().size());
    }
    int bankStaffMessages()
    {
        return int(sim.state(kClientA).value(QStringLiteral("staff")).toArray().size());
    }
};

TEST_F(ExchangeSession, SendsWithTheCodeReceivesAndProcessesTheBanksAnswer)
{
    const qint64 doc = queuedPayment(12, 150);
    QueueTextMessage(QStringLiteral("Прошу позвонить"));
    const ExchangeSummary first = run(true, true);
    EXPECT_FALSE(first.failed) << first.error.toStdString();
    EXPECT_EQ(first.sent, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 0);
    ASSERT_EQ(ui.asked.size(), 1);
    EXPECT_EQ(ui.asked.first(),
              QStringLiteral("No 12 - %1 - 150.00|1")
                  .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_TRUE(ui.log.contains(QStringLiteral(">>Отправка : 1 из 2")));
    EXPECT_EQ(bankPayments(), 1);
    EXPECT_EQ(bankStaffMessages(), 1);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT IconName FROM Documents WHERE ID=") +
                         QString::number(doc)),
              QStringLiteral("INPROGRESS"));
    // Sent, then the bank's reply, both in the history.
    EXPECT_GE(scalar(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=") +
                     QString::number(doc) + QStringLiteral(" AND IconName='SENT'")),
              1);

    sim.control(QStringLiteral("execute"), {});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kRubA}});
    const ExchangeSummary second = run(false, true);
    EXPECT_FALSE(second.failed) << second.error.toStdString();
    EXPECT_GT(second.received, 0);
    EXPECT_EQ(second.statements, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed=0")), 0);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT IconName FROM Documents WHERE ID=") +
                         QString::number(doc)),
              QStringLiteral("OK"));
    EXPECT_DOUBLE_EQ(ScalarText(QStringLiteral("SELECT Balance FROM Accounts WHERE ID=") +
                                QString::number(account))
                         .toDouble(),
                     sim.balance(kRubA));
    EXPECT_EQ(sim.state(kClientA).value(QStringLiteral("queue")).toArray().size(),
              first.received + second.received);
}

TEST_F(ExchangeSession, ThreeRefusedCodesKeepThePaymentAndTheNextMessageIsSent)
{
    queuedPayment(1, 10);
    QueueTextMessage(QStringLiteral("после платежа"));
    ui.codes = {QStringLiteral("000000")};
    const ExchangeSummary summary = run(true, false);
    EXPECT_EQ(ui.asked.size(), 3);
    EXPECT_TRUE(ui.asked.last().endsWith(QStringLiteral("|3")));
    EXPECT_EQ(summary.sent, 1);
    EXPECT_EQ(summary.refused, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox WHERE MsgType='PAYMENT.RUR'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 1);
    EXPECT_EQ(bankPayments(), 0);
}

TEST_F(ExchangeSession, CancelStopsTheSendStepButTheRestRuns)
{
    queuedPayment(1, 10);
    queuedPayment(2, 20);
    sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Внимание")}});
    ui.codes.clear();
    const ExchangeSummary summary = run(true, true);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(ui.asked.size(), 1); // the second payment is not offered
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 2);
    EXPECT_EQ(summary.received, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 1);
}

TEST_F(ExchangeSession, APauseThatIsNotANumberIsZeroSeconds)
{
    SetSetting(QStringLiteral("T.PAUSE"), QStringLiteral("полминуты"));
    LoadSettingsPool();
    EXPECT_EQ(TPostThread::PauseSeconds(), 0);
    EXPECT_EQ(TPostThread::ProtocolFor(true, true), QStringLiteral("S_RHD"));
    EXPECT_EQ(TPostThread::ProtocolFor(true, false), QStringLiteral("SRD"));
    TPostThread session(ui, true, true, true);
    session.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&session, &TPostThread::finished, &loop, &QEventLoop::quit);
    session.start(); // pauses enabled: a zero pause must not wait
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(ui.log.contains(QStringLiteral(">>Пауза 0 сек")));
}

TEST_F(ExchangeSession, TwoLettersGiveTwoMailRowsAndTheNotice)
{
    // The first letter's escape sequences and bell never reach the window.
    for (const char *text : {"\x1b[2JПервое\x07 письмо\x1b[0m", "Второе письмо"})
        sim.control(QStringLiteral("letter"), {{QStringLiteral("netuid"), kClientA},
                                               {QStringLiteral("text"), QString::fromUtf8(text)}});
    run(false, true);
    EXPECT_EQ(ui.mailArrived, 2);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT mail FROM mail ORDER BY id LIMIT 1")),
              QStringLiteral("[2JПервое письмо[0m"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM mail")), 2);
    ui.mailArrived = 0;
    run(false, true);
    EXPECT_EQ(ui.mailArrived, 0);
}

// The bank takes the write and the answer never arrives: the message stays
// queued under its reference, and the next session gets the first answer
// instead of a second booking. The same holds for a text message, which is
// given its reference before it is first written.
TEST_F(ExchangeSession, ALostAnswerIsSentAgainAndBookedOnce)
{
    for (const QString &message : {QStringLiteral("payment"), QStringLiteral("text")}) {
        SCOPED_TRACE(message.toStdString());
        const qint64 doc = message == u"payment" ? queuedPayment(7, 70) : 0;
        if (doc == 0)
            QueueTextMessage(QStringLiteral("без ссылки"));
        sim.control(QStringLiteral("fault"), {{QStringLiteral("operation"),
                                               QStringLiteral("taliron750_write")},
                                              {QStringLiteral("mode"), QStringLiteral("close")}});
        const ExchangeSummary lost = run(true, true);
        EXPECT_TRUE(lost.failed);
        EXPECT_EQ(lost.sent, 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox WHERE ReferenceID<>''")), 1);
        if (doc) {
            EXPECT_EQ(ScalarText(QStringLiteral("SELECT Status FROM Documents WHERE ID=") +
                                 QString::number(doc)),
                      QStringLiteral("Ответ банка не получен"));
        }
        const ExchangeSummary again = run(true, false);
        EXPECT_FALSE(again.failed) << again.error.toStdString();
        EXPECT_EQ(again.sent, 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 0);
    }
    EXPECT_EQ(bankPayments(), 1);
    EXPECT_EQ(bankStaffMessages(), 1);
}

// The bank books an order for 100 and its answer is lost: until a session
// learns the answer, the order cannot be taken back, edited, deleted or
// recalled (the bank may hold it), and the list shows why. The next session
// gets the bank's first answer, for the 100 the bank holds.
TEST_F(ExchangeSession, AnOrderWhoseAnswerWasLostCannotChangeUntilTheAnswerIsKnown)
{
    const qint64 doc = queuedPayment(9, 100);
    const QString id = QString::number(doc);
    sim.control(QStringLiteral("fault"),
                {{QStringLiteral("operation"), QStringLiteral("taliron750_write")},
                 {QStringLiteral("mode"), QStringLiteral("close")}});
    EXPECT_TRUE(run(true, false).failed);
    ASSERT_EQ(bankPayments(), 1);
    const auto row =
        OpenQuery(QStringLiteral("SELECT Status, IconName, Color FROM Documents WHERE ID=") + id);
    EXPECT_EQ(row->field(0).asString(), QStringLiteral("Ответ банка не получен"));
    EXPECT_EQ(row->field(1).asString(), QStringLiteral("NOANSWER"));
    EXPECT_EQ(row->field(2).asInteger(), 255);

    const auto refuses = [](const std::function<void()> &change, const char *what) {
        try {
            change();
            ADD_FAILURE() << what << " was not refused";
        } catch (const AwaitingAnswerError &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("ответ банка на отправку документа не получен; повторите обмен")))
                << what;
        }
    };
    refuses([doc] { TakeDocumentBack(doc); }, "taking back");
    refuses([doc] { QueueStopPayment(doc); }, "a stop-payment");
    refuses([] { CancelOutBoxMessage(ScalarInt(QStringLiteral("SELECT ID FROM OutBox"))); },
            "taking the out-box row back");
    DataRecord record(QStringLiteral("SELECT * FROM Documents WHERE ID=:ID"));
    record.open(doc);
    record.edit();
    record.setValue(QStringLiteral("Amount"), 200);
    refuses([&record] { WithdrawFromSendQueue(record); }, "the edit leaving the queue");
    refuses([&record] { PostDocument(record); }, "saving the edit");
    EXPECT_EQ(DeletionRefusal(QStringLiteral("Documents"), {doc}, QStringLiteral("Admin")),
              AwaitingAnswerText());
    const SendResult again = SendDocument(doc);
    EXPECT_FALSE(again.queued);
    EXPECT_EQ(again.reason, AwaitingAnswerText());
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Amount FROM Documents WHERE ID=") + id).toDouble(),
              100.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 1);

    const ExchangeSummary good = run(true, false);
    EXPECT_FALSE(good.failed) << good.error.toStdString();
    EXPECT_EQ(good.sent, 1);
    EXPECT_EQ(bankPayments(), 1);
    const QJsonObject booked =
        sim.state(kClientA).value(QStringLiteral("payments")).toArray().first().toObject();
    EXPECT_DOUBLE_EQ(booked.value(QStringLiteral("amount")).toDouble(), 100.0);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT IconName FROM Documents WHERE ID=") + id),
              QStringLiteral("INPROGRESS"));
    EXPECT_NE(ScalarText(QStringLiteral("SELECT Status FROM Documents WHERE ID=") + id),
              QStringLiteral("Ответ банка не получен"));
    EXPECT_FALSE(DocumentAwaitsAnswer(doc));
    EXPECT_EQ(TakeDocumentBack(doc), TakeBackResult::None);
}

// An order open for editing while a session sends it: the bank holds it as
// it was sent, so the edit is refused when saved, not stored beside it.
TEST_F(ExchangeSession, AnEditOpenWhileTheOrderIsSentIsRefusedOnSave)
{
    const qint64 doc = queuedPayment(9, 100);
    DataRecord record(QStringLiteral("SELECT * FROM Documents WHERE ID=:ID"));
    record.open(doc);
    record.edit();
    record.setValue(QStringLiteral("Amount"), 200);
    const ExchangeSummary sent = run(true, false);
    ASSERT_EQ(sent.sent, 1) << sent.error.toStdString();
    EXPECT_FALSE(WithdrawFromSendQueue(record));
    try {
        PostDocument(record);
        ADD_FAILURE() << "the late edit was saved";
    } catch (const DocumentSentError &e) {
        EXPECT_EQ(e.message(), DocumentSentText());
    }
    const QString id = QString::number(doc);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Amount FROM Documents WHERE ID=") + id).toDouble(),
              100.0);
    const QJsonObject booked =
        sim.state(kClientA).value(QStringLiteral("payments")).toArray().first().toObject();
    EXPECT_DOUBLE_EQ(booked.value(QStringLiteral("amount")).toDouble(), 100.0);
    // An edit of an order that stayed unsent is stored as before.
    const qint64 other = queuedPayment(10, 300);
    DataRecord unsent(QStringLiteral("SELECT * FROM Documents WHERE ID=:ID"));
    unsent.open(other);
    unsent.edit();
    unsent.setValue(QStringLiteral("Amount"), 350);
    EXPECT_TRUE(WithdrawFromSendQueue(unsent));
    PostDocument(unsent);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Amount FROM Documents WHERE ID=") +
                         QString::number(other))
                  .toDouble(),
              350.0);
}

// A purpose of payment, or a payee's name wrapped onto a line of its own, may
// name another order's reference as the bank reads it: the stop-payment
// request still stops its own order only.
TEST_F(ExchangeSession, AStopPaymentStopsItsOwnOrderWhateverItsPurposeSays)
{
    const struct
    {
        const char16_t *column;
        const char16_t *before; // text ahead of "ReferenceID: <the other order's>"
        int amount;             // of the other order; the stopped one has twice as much
    } cases[] = {
        {u"Details", u"", 100},
        {u"Beneficiary", u"ООО Бета xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx ", 300},
    };
    for (const auto &c : cases) {
        const QString column = QString::fromUtf16(c.column);
        const qint64 other = queuedPayment(c.amount, c.amount);
        TableRecord row = paymentRow(c.amount + 1, 2 * c.amount);
        row.setValue(QStringLiteral("Direction"), 0);
        row.setValue(column, QString::fromUtf16(c.before) + QStringLiteral("ReferenceID: ") +
                                 FindReference(other, RefTabDocuments));
        const qint64 stopped = row.insert();
        ASSERT_TRUE(SendDocument(stopped).queued) << column.toStdString();
        ASSERT_EQ(run(true, false).sent, 2) << column.toStdString();
        ASSERT_GT(QueueStopPayment(stopped), 0);
        const ExchangeSummary sent = run(true, false);
        EXPECT_EQ(sent.sent, 1) << ui.errors.join(u'\n').toStdString();
        QMap<int, QString> stateByAmount;
        for (const QJsonValue &payment :
             sim.state(kClientA).value(QStringLiteral("payments")).toArray())
            stateByAmount.insert(payment[QStringLiteral("amount")].toInt(),
                                 payment[QStringLiteral("state")].toString());
        EXPECT_EQ(stateByAmount.value(c.amount), QStringLiteral("accepted")) << column.toStdString();
        EXPECT_EQ(stateByAmount.value(2 * c.amount), QStringLiteral("withdrawn"))
            << column.toStdString();
    }
}

// The bank refuses a write (the payee's account fails its key check): it
// holds nothing, so the order is queued as it was and may be taken back.
TEST_F(ExchangeSession, AWriteTheBankRefusedLeavesTheOrderFreeToChange)
{
    TableRecord row = paymentRow(4, 40);
    row.setValue(QStringLiteral("Direction"), 0);
    row.setValue(QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810000000000002"));
    const qint64 doc = row.insert();
    ASSERT_TRUE(SendDocument(doc).queued);
    const ExchangeSummary refused = run(true, false);
    EXPECT_EQ(refused.refused, 1) << ui.errors.join(u'\n').toStdString();
    EXPECT_EQ(bankPayments(), 0);
    EXPECT_FALSE(DocumentAwaitsAnswer(doc));
    EXPECT_EQ(
        ScalarText(QStringLiteral("SELECT Status FROM Documents WHERE ID=") + QString::number(doc)),
        QStringLiteral("На отправку"));
    EXPECT_EQ(TakeDocumentBack(doc), TakeBackResult::PaymentRemoved);
}

// The confirmation of a stored message fails: the bank offers it again and
// it is stored once.
TEST_F(ExchangeSession, AMessageStoredButNotConfirmedIsStoredOnce)
{
    sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Раз")}});
    sim.control(QStringLiteral("fault"), {{QStringLiteral("operation"),
                                           QStringLiteral("taliron750_confirmreading")},
                                          {QStringLiteral("mode"), QStringLiteral("http500")}});
    const ExchangeSummary first = run(false, true);
    EXPECT_EQ(first.received, 1);
    EXPECT_EQ(ui.errors.size(), 1);
    const ExchangeSummary second = run(false, true);
    EXPECT_EQ(second.received, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM InBox")), 1);
    EXPECT_EQ(sim.state(kClientA).value(QStringLiteral("queue")).toArray().first().toObject().value(
                  QStringLiteral("confirmed")).toInt(),
              1);
}

TEST_F(ExchangeSession, AServiceErrorEndsTheSessionCleanly)
{
    queuedPayment(3, 30);
    sim.control(QStringLiteral("fault"), {{QStringLiteral("operation"),
                                           QStringLiteral("taliron750_requestsession")},
                                          {QStringLiteral("mode"), QStringLiteral("soapfault")}});
    const ExchangeSummary summary = run(true, true);
    EXPECT_TRUE(summary.failed);
    ASSERT_EQ(ui.errors.size(), 1);
    // The server's English text only under the Russian sentence, the same in
    // the box and in the summary.
    EXPECT_TRUE(ui.errors[0].startsWith(QStringLiteral("Обмен с банком не выполнен")))
        << ui.errors[0].toStdString();
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("\n\nПодробности: SOAP fault")))
        << ui.errors[0].toStdString();
    EXPECT_EQ(summary.error, ui.errors[0]);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 1);
    EXPECT_FALSE(ui.log.contains(QStringLiteral("*RECEIVE")));
    EXPECT_TRUE(ui.statuses.last() == QStringLiteral("|CLEAR"));
}

// The bank's count of waiting messages is believed only as far as it lists
// them: a huge count with a short list reads what is listed and ends the
// session with an error instead of looping over numbers that do not exist.
TEST_F(ExchangeSession, ACountBeyondTheListedMessagesEndsTheSessionWithAnError)
{
    struct Case
    {
        const char *what;
        QJsonValue count;
        int received;
        bool failed;
    };
    const Case cases[] = {
        {"two thousand million", QStringLiteral("2000000000"), 1, true},
        {"one more than listed", QStringLiteral("2"), 1, true},
        {"the count listed", QStringLiteral("1"), 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui.errors.clear();
        sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                               {QStringLiteral("text"), QStringLiteral("Раз")}});
        sim.control(QStringLiteral("fault"),
                    {{QStringLiteral("operation"), QStringLiteral("taliron750_listforread")},
                     {QStringLiteral("mode"), QStringLiteral("answer")},
                     {QStringLiteral("values"), QJsonArray{c.count, QJsonValue()}}});
        const ExchangeSummary summary = run(false, true);
        EXPECT_EQ(summary.received, c.received);
        EXPECT_EQ(summary.failed, c.failed);
        if (c.failed) {
            EXPECT_TRUE(summary.error.contains(QStringLiteral("перечислил 1"))) << summary.error.toStdString();
            EXPECT_EQ(ui.errors.size(), 1);
        } else {
            EXPECT_TRUE(ui.errors.isEmpty());
        }
        // What was listed is stored and confirmed: nothing waits at the bank.
        EXPECT_TRUE(sim.state(kClientA).value(QStringLiteral("queue")).toArray().last().toObject().value(
            QStringLiteral("confirmed")).toInt() == 1);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM InBox")), 3);
}

TEST_F(ExchangeSession, NoConnectionAndNoRightDoNotStart)
{
    StartFailure failure = StartFailure::None;
    TData::instance().login().acPost = false;
    EXPECT_TRUE(run(true, true, &failure).failed);
    EXPECT_EQ(failure, StartFailure::NoRight);
    TData::instance().login().acPost = true;
    SetSetting(QStringLiteral("taliron.server"), QStringLiteral("http://127.0.0.1:1"));
    EXPECT_TRUE(run(true, true, &failure).failed);
    EXPECT_EQ(failure, StartFailure::NoConnection);
    EXPECT_TRUE(ui.errors.contains(ConnectionErrorText()));
}

// Each session makes its own connection and checks it: a service that went
// away after a good session does not start the next one.
TEST_F(ExchangeSession, EverySessionChecksTheServiceAtItsStart)
{
    EXPECT_FALSE(run(true, true).failed);
    sim.control(QStringLiteral("fault"), {{QStringLiteral("operation"), QStringLiteral("Ver")},
                                          {QStringLiteral("mode"), QStringLiteral("http500")}});
    StartFailure failure = StartFailure::None;
    EXPECT_TRUE(run(true, true, &failure).failed);
    EXPECT_EQ(failure, StartFailure::NoConnection);
    EXPECT_EQ(ui.errors, QStringList{ConnectionErrorText()});
    // The transport's text is in the log, under the sentence.
    EXPECT_TRUE(std::any_of(ui.log.cbegin(), ui.log.cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("Обмен с банком не выполнен")) &&
               line.contains(QStringLiteral("Подробности: HTTP status 500"));
    })) << ui.log.join(QLatin1Char('\n')).toStdString();
    // The transport password goes into the calls only, never into what is shown.
    for (const QStringList *shown : {&ui.log, &ui.errors, &ui.statuses})
        EXPECT_FALSE(shown->join(QLatin1Char('\n')).contains(kPassA));
    // Back again, the next session runs.
    EXPECT_FALSE(run(true, true).failed);
}

// One wording for whatever ended a step: the Russian sentence first, the
// engine's, transport's or server's own text after "Подробности:".
TEST(SessionErrorText, SaysWhatFailedAndGivesTheUnderlyingTextAsTheDetail)
{
    const QString kExchange = QStringLiteral("Обмен с банком не выполнен: сервер банка недоступен "
                                             "или ответил ошибкой.");
    const QString kDetails = QStringLiteral("\n\nПодробности: ");
    struct Case
    {
        const char *what;
        std::function<void()> raise;
        QString shown;
    };
    const Case cases[] = {
        {"database",
         [] { throw DbError(QStringLiteral("no such table: InBox"), QStringLiteral("SELECT 1")); },
         QStringLiteral("Ошибка при работе с базой данных.") + kDetails +
             QStringLiteral("no such table: InBox")},
        {"server gone",
         [] {
             throw DbConnectionError(QStringLiteral("Нет связи с сервером базы данных."),
                                     QStringLiteral("server closed the connection"));
         },
         QStringLiteral("Нет связи с сервером базы данных.") + kDetails +
             QStringLiteral("server closed the connection")},
        {"transport", [] { throw TransportError(QStringLiteral("HTTP status 500 (Internal)")); },
         kExchange + kDetails + QStringLiteral("HTTP status 500 (Internal)")},
        {"transport with its detail",
         [] { throw TransportError(QStringLiteral("SOAP fault"), QStringLiteral("Server.Busy")); },
         kExchange + kDetails + QStringLiteral("SOAP fault Server.Busy")},
        {"the program's own",
         [] { throw InputError(QStringLiteral("Нет счета 40702"), QStringLiteral("row 3")); },
         QStringLiteral("Нет счета 40702") + kDetails + QStringLiteral("row 3")},
        {"the program's own without detail",
         [] { throw AppError(QStringLiteral("Ошибка приема: банк перечислил 1")); },
         QStringLiteral("Ошибка приема: банк перечислил 1")},
        {"a library's", [] { throw std::runtime_error("unexpected end of the archive"); },
         kExchange + kDetails + QStringLiteral("unexpected end of the archive")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception &error) {
            EXPECT_EQ(SessionErrorText(error), c.shown);
        }
    }
}

} // namespace

TEST_F(ExchangeSession, StopEndsTheSessionAfterTheMessageItIsOn)
{
    queuedPayment(1, 10);
    queuedPayment(2, 20);
    queuedPayment(3, 30);
    sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Внимание")}});
    // Stop is pressed while the first payment is on its way.
    TPostThread *running = nullptr;
    ui.onStatus = [&running](const QString &text) {
        if (running && text == u"Отправка : 1 из 3")
            running->stop();
    };
    TPostThread *session = StartExchange(true, true, ui);
    ASSERT_NE(session, nullptr);
    running = session;
    session->setPausesEnabled(false);
    ExchangeSummary summary;
    QEventLoop loop;
    QObject::connect(session, &TPostThread::finished, &loop, [&](const ExchangeSummary &done) {
        summary = done;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(summary.stopped);
    EXPECT_FALSE(summary.failed) << summary.error.toStdString();
    // The message it was on went through; the other two wait, still queued,
    // and the bank's notice waits for the next session.
    EXPECT_EQ(summary.sent, 1);
    EXPECT_EQ(bankPayments(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 2);
    EXPECT_EQ(summary.received, 0);
    EXPECT_TRUE(ui.log.contains(QStringLiteral(">>Обмен остановлен")));
}

TEST_F(ExchangeSession, TheWorkstationAddressComesFromTheInstallationsServer)
{
    // The address the session request carries is asked of the server the
    // installation names, not of the built-in address.
    EXPECT_EQ(FetchWorkstationAddress(), QStringLiteral("127.0.0.1"));
}
