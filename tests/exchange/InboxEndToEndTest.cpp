// The road of a payment through the bank simulator and back: queued with the
// message builders, written to taliron-banksim over SOAP, executed or
// refused there, and the bank's replies, statement and payment list fetched
// into InBox and processed.
//
// With TALIRON_WRITE_MESSAGES=DIR set, every message fetched is also written
// to DIR (how tests/data/messages was made).
#include "SimClientTest.h"

#include "app/MainData.h"
#include "data/Codepage.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/DocumentRules.h"
#include "exchange/InboxProcessing.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MetaParser.h"
#include "exchange/TransportService.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

// After the round trip, the bank's copy of the document must give back this purpose and kLongName
// whole, even though both are long enough to span lines in the message.
const QString kLongDetails = QStringLiteral(
    "Оплата по счету 5 от 01.03.2024 за поставку оборудования по договору 17/2024, "
    "в том числе НДС 20% 25.00 рублей; без этих слов назначение было бы короче одной строки");
const QString kLongName = QStringLiteral(
    "Общество с ограниченной ответственностью \"Бета Торговые Системы и Оборудование\"");

// Notices and log lines are collected rather than shown, so a test can count the bank notices
// ProcessInBox raised.
struct QuietNotices : InboxNotices
{
    QStringList notices, log;
    void BankNotice(const QString &caption, const QString &text) override
    {
        notices.append(caption + QLatin1Char('\n') + text);
    }
    void Log(const QString &line) override { log.append(line); }
};

struct EndToEnd : SimClientTest
{
    // This takes the fixture's paymentRow with the given number and amount, sets the long payee
    // texts on it, and returns the new document's ID from insert().
    qint64 addPayment(int number, double amount)
    {
        TableRecord row = paymentRow(number, amount);
        row.setValue(QStringLiteral("Beneficiary"), kLongName);
        row.setValue(QStringLiteral("BeneficiaryBank"), QStringLiteral("Bank Test"));
        row.setValue(QStringLiteral("Details"), kLongDetails);
        return row.insert();
    }

    // Queues the payment as the documents module does and returns its reference.
    QString queue(qint64 document)
    {
        QString text;
        // A failed build is recorded by EXPECT_TRUE, but the method still queues the text it got.
        EXPECT_TRUE(BuildDocumentMessage(document, QStringLiteral("RURPAY"), text));
        const QString reference = DocumentReference(document, RefTabDocuments);
        // The OutBox row is keyed by the document's reference, which is how send() finds the text
        // again.
        AddOutBoxMessage(account, document, reference, text, QStringLiteral("PAYMENT.RUR"), 1,
                         QStringLiteral("Платеж"));
        SetDocumentStatus(document, DocStatus::Queued(), DocStatus::QueuedColor, false,
                          QStringLiteral("OUTBOX"));
        return reference;
    }

    // Sends one queued message in a confirmed session, as the send step does.
    taliron750Soap::WriteResult send(taliron750Soap &proxy, const QString &reference)
    {
        // The text sent is the one stored in OutBox by queue(), not a rebuilt one.
        const QString text = ScalarText(
            QStringLiteral("SELECT [Message] FROM [OutBox] WHERE [ReferenceID]=") +
            QuotedStr(reference));
        // The required order is request session, open it with the SMS code, then write within that
        // session ID. The reference is passed base64 in cp1251.
        const auto session =
            proxy.taliron750_requestsession(kClientA, kPassA, QStringLiteral("7.0"),
                                            QStringLiteral("127.0.0.1"), base64Cp1251(reference));
        EXPECT_EQ(session.result, 0);
        EXPECT_EQ(proxy.taliron750_opensession(kClientA, kPassA, session.sessionID, kSmsCode), 0);
        return proxy.taliron750_write(kClientA, kPassA, session.sessionID, reference,
                                      base64Cp1251(text));
    }

    // Fetches every waiting message into InBox, as the receive step does.
    QStringList receive(taliron750Soap &proxy)
    {
        QStringList subjects;
        // The list's data holds message IDs separated by spaces, and SkipEmptyParts makes an empty
        // list run no iterations.
        const auto list = proxy.taliron750_listforread(kClientA, kPassA);
        const QString folder = qEnvironmentVariable("TALIRON_WRITE_MESSAGES");
        for (const QString &mid : list.data.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const auto message = proxy.taliron750_read(kClientA, kPassA, mid.toInt());
            EXPECT_EQ(message.result, 0);
            const QString text = fromBase64Cp1251(message.data);
            // Each message is stored in InBox under its ID before reading is confirmed, so
            // ProcessInBox later sees every one in arrival order.
            AddInBoxMessage(text, mid.toLongLong());
            const QString subject = TMetaParser::fromText(text).EnvelopeSubject();
            subjects.append(subject);
            if (!folder.isEmpty()) {
                QFile file(QDir(folder).filePath(
                    QStringLiteral("%1-%2.txt").arg(mid, QString(subject).replace(u' ', u'_'))));
                if (file.open(QIODevice::WriteOnly))
                    file.write(toCp1251(text));
            }
            // Confirming tells the simulator the message was read.
            EXPECT_EQ(proxy.taliron750_confirmreading(kClientA, kPassA, mid.toInt()), 0);
        }
        return subjects;
    }
};

TEST_F(EndToEnd, ExecutedPaymentRefusalCreditAndStatementComeBack)
{
    taliron750Soap proxy{QUrl(sim.endpoint())};
    const qint64 paid = addPayment(17, 150.0);
    const qint64 refused = addPayment(18, 20.0);
    // Both payments are queued and sent before any control call, so the simulator holds both when
    // it refuses and executes.
    const QString paidRef = queue(paid);
    const QString refusedRef = queue(refused);
    EXPECT_EQ(send(proxy, paidRef).result, 0);
    EXPECT_EQ(send(proxy, refusedRef).result, 0);

    // The refusal must come before "execute", or the refused payment would be executed with the
    // other.
    sim.control(QStringLiteral("refuse"), {{QStringLiteral("reference"), refusedRef},
                                           {QStringLiteral("reason"), QStringLiteral("нет подписи")}});
    sim.control(QStringLiteral("execute"), {});
    // This is an incoming credit of 77.5 from another payer under number 777. It later shows up as
    // a received read-only document.
    sim.control(QStringLiteral("credit"), {{QStringLiteral("account"), kRubA},
                                           {QStringLiteral("amount"), 77.5},
                                           {QStringLiteral("docnumber"), QStringLiteral("777")},
                                           {QStringLiteral("payer_name"), QStringLiteral("ООО Гамма")},
                                           {QStringLiteral("payer_account"),
                                            QStringLiteral("40702810100000000077")}});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kRubA}});
    sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Банк работает до 15:00")}});

    const QStringList subjects = receive(proxy);
    // Seven messages in this order: four with subject "re.doc", then the statement, "SYNC" and
    // "MSG".
    EXPECT_EQ(subjects,
              (QStringList{QStringLiteral("re.doc"), QStringLiteral("re.doc"),
                           QStringLiteral("re.doc"), QStringLiteral("re.doc"),
                           QStringLiteral("STATEMENT OF ACCOUNT"), QStringLiteral("SYNC"),
                           QStringLiteral("MSG")}));
    QuietNotices notices;
    const InboxReport report = ProcessInBox(notices);
    ASSERT_EQ(report.messages.size(), 7);
    EXPECT_EQ(report.statements, 1);
    // Index 5 is the "SYNC" message, whose processing created one document and updated one.
    EXPECT_EQ(report.messages[5].result, QStringLiteral("payments 1 new 1 updated"));
    // Exactly one bank notice comes back, the one sent with the "notice" control.
    EXPECT_EQ(notices.notices.size(), 1);

    // Executed: the bank's status, the icon "OK", and the bank's copy of the
    // document with the whole purpose and payee name that spanned lines.
    const auto doc = OpenQuery(QStringLiteral("SELECT Status, IconName, Details, Beneficiary, "
                                              "evdate, ReferenceID FROM Documents WHERE ID=%1")
                                   .arg(paid));
    EXPECT_TRUE(doc->value(0).toString().startsWith(QStringLiteral("Проведен")));
    EXPECT_EQ(doc->value(1).toString(), QStringLiteral("OK"));
    EXPECT_EQ(doc->value(2).toString(), kLongDetails);
    EXPECT_EQ(doc->value(3).toString(), kLongName);
    // left(10) keeps the yyyy-MM-dd part, which must be today.
    EXPECT_EQ(doc->value(4).toString().left(10), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_NE(doc->value(5).toString(), paidRef); // the bank's number now

    const auto no = OpenQuery(
        QStringLiteral("SELECT Status, IconName FROM Documents WHERE ID=%1").arg(refused));
    EXPECT_EQ(no->value(0).toString(), QStringLiteral("Отказано банком: нет подписи"));
    EXPECT_EQ(no->value(1).toString(), QStringLiteral("REFUSED"));

    // The incoming credit is a new read-only document of the account,
    // received: its number 777 is not the client's, the next order is 19.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE Sign>0 AND "
                                       "ReadOnly<>0 AND Amount=77.5 AND Direction=1 AND "
                                       "DocNumber=777 AND AccountID=%1")
                            .arg(account)),
              1);
    // Numbers 17 and 18 belong to the client's own payments. The received 777 is not counted, so
    // the next order is 19.
    EXPECT_EQ(NextDocNumber(account, 101, QDate::currentDate()), 19);
    // The statement's closing balance is the bank's.
    const auto balance =
        OpenQuery(QStringLiteral("SELECT Balance, BalanceDate FROM Accounts WHERE ID=%1").arg(account));
    // 1000 - 150 + 77.5 = 927.5. The refused 20.0 was never debited.
    EXPECT_DOUBLE_EQ(balance->value(0).toDouble(), 1000.0 - 150.0 + 77.5);
    EXPECT_DOUBLE_EQ(sim.balance(kRubA), 1000.0 - 150.0 + 77.5);
    EXPECT_EQ(balance->value(1).toString().left(10), QDate::currentDate().toString(Qt::ISODate));
    // Every fetched message must have been marked processed.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed=0")), 0);
}

// The envelope runs YZYZ, then SUBJECT, a header, a blank line, number and date, the caller's
// keys, then NNNN, joined with CRLF.
QString currencyOrder(const QString &subject, const QStringList &keys)
{
    QStringList lines{QStringLiteral("YZYZ"), QStringLiteral("SUBJECT: ") + subject,
                      QStringLiteral(":: ПОРУЧЕНИЕ"), QString(),
                      QStringLiteral("DocNumber:           23"),
                      QStringLiteral("TheDate:             05.03.2024")};
    lines += keys;
    lines += QStringLiteral("NNNN");
    return lines.join(QStringLiteral("\r\n"));
}

TEST_F(EndToEnd, CurrencyOrdersAreBookedAtTheBanksRate)
{
    taliron750Soap proxy{QUrl(sim.endpoint())};
    // Each case's expected balances follow on from the previous case, since the orders run one
    // after another on the same accounts.
    struct Case
    {
        const char *name;
        QString message;
        double rub;
        // At 90 roubles to the dollar: buying 10 USD costs 900 (100/510). Selling for 180 roubles
        // takes 2 USD (280/508). The move sells 1 USD for 90 (370) and takes 4 USD out, but the 3
        // moved land on accountVal, the same USD account (507).
        double usd;
    };
    // The rate is 90 roubles; client A opens with 1000.00 RUB and 500.00 USD.
    const QList<Case> cases{
        {"purchase of 10 USD",
         currencyOrder(QStringLiteral("V/BUY"),
                       {QStringLiteral("Amount:              10.00"),
                        QStringLiteral("BeneficiaryAccount:  ") + kUsdA,
                        QStringLiteral("OriginatorAccount:   ") + kRubA}),
         1000.0 - 900.0, 510.0},
        {"sale for 180 roubles",
         currencyOrder(QStringLiteral("V/SELL"),
                       {QStringLiteral("Amount:"), QStringLiteral("AmountRub:           180.00"),
                        QStringLiteral("BeneficiaryAccount:  ") + kUsdA,
                        QStringLiteral("OriginatorAccount:   ") + kRubA}),
         100.0 + 180.0, 508.0},
        {"transit debit: 1 sold, 3 moved",
         currencyOrder(QStringLiteral("V/MOVE"),
                       {QStringLiteral("OriginatorAccount:   ") + kUsdA,
                        QStringLiteral("amountsell:          1.00"),
                        QStringLiteral("amountmove:          3.00"),
                        QStringLiteral("accountRub:          ") + kRubA,
                        QStringLiteral("accountVal:          ") + kUsdA}),
         280.0 + 90.0, 508.0 - 4.0 + 3.0},
    };
    // n gives references 0001.currency1 to 0001.currency3.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = proxy.taliron750_requestsession(
            kClientA, kPassA, QStringLiteral("7.0"), QStringLiteral("127.0.0.1"), QString());
        ASSERT_EQ(proxy.taliron750_opensession(kClientA, kPassA, session.sessionID, kSmsCode), 0);
        const auto written =
            proxy.taliron750_write(kClientA, kPassA, session.sessionID,
                                   QStringLiteral("0001.currency%1").arg(++n),
                                   base64Cp1251(c.message));
        ASSERT_EQ(written.result, 0) << written.reply.toStdString();
        // Each order is executed before its balances are checked.
        sim.control(QStringLiteral("execute"), {});
        EXPECT_DOUBLE_EQ(sim.balance(kRubA), c.rub);
        EXPECT_DOUBLE_EQ(sim.balance(kUsdA), c.usd);
    }
    // More than the account holds is refused.
    const auto session = proxy.taliron750_requestsession(kClientA, kPassA, QStringLiteral("7.0"),
                                                         QStringLiteral("127.0.0.1"), QString());
    // The open result is not checked here, unlike in the cases above.
    proxy.taliron750_opensession(kClientA, kPassA, session.sessionID, kSmsCode);
    const auto tooMuch = proxy.taliron750_write(
        kClientA, kPassA, session.sessionID, QStringLiteral("0001.currency9"),
        base64Cp1251(currencyOrder(QStringLiteral("V/BUY"),
                                   {QStringLiteral("Amount:              100.00"),
                                    QStringLiteral("BeneficiaryAccount:  ") + kUsdA,
                                    QStringLiteral("OriginatorAccount:   ") + kRubA})));
    // 100 USD at 90 needs 9000 roubles but only 370 are left, so the write itself is refused with
    // -5.
    EXPECT_EQ(tooMuch.result, -5);
    EXPECT_TRUE(tooMuch.reply.contains(QStringLiteral("недостаточно средств")));
}

// A purchase and a sale of currency are kept on the currency account. The
// bank lists each leg as a movement of its own account: the currency leg
// carries the order's reference and completes it; the rouble leg is a
// payment of the rouble account, a debit for the purchase and a credit for
// the sale, and never takes the order away from the currency account.
TEST_F(EndToEnd, CurrencyOrdersStayOnTheCurrencyAccount)
{
    taliron750Soap proxy{QUrl(sim.endpoint())};
    // This is a local Accounts row for the USD account, so the orders can be filed on it.
    TableRecord usdRow(QStringLiteral("Accounts"));
    usdRow.setValue(QStringLiteral("Designation"), kUsdA);
    const qint64 usd = usdRow.insert();
    struct Order
    {
        int docClass;
        QString subject;
        QStringList keys;
        qint64 id = 0;
        QString reference;
    };
    QList<Order> orders{
        {202, QStringLiteral("V/BUY"),
         {QStringLiteral("Amount:              10.00"), QStringLiteral("BeneficiaryAccount:  ") + kUsdA,
          QStringLiteral("OriginatorAccount:   ") + kRubA},
         0,
         {}},
        {203, QStringLiteral("V/SELL"),
         {QStringLiteral("Amount:"), QStringLiteral("AmountRub:           180.00"),
          QStringLiteral("BeneficiaryAccount:  ") + kUsdA,
          QStringLiteral("OriginatorAccount:   ") + kRubA},
         0,
         {}},
    };
    // Each order becomes a document on the USD account. It is sent in its own session under its
    // document reference, so the bank's movements can be matched back to it.
    for (Order &order : orders) {
        TableRecord row(QStringLiteral("Documents"));
        row.setValue(QStringLiteral("AccountID"), usd);
        row.setValue(QStringLiteral("DocClass"), order.docClass);
        row.setValue(QStringLiteral("DocNumber"), 23);
        row.setValue(QStringLiteral("TheDate"), QDate::currentDate());
        row.setValue(QStringLiteral("Currency"), QStringLiteral("USD"));
        row.setValue(QStringLiteral("OriginatorAccount"), kRubA);
        row.setValue(QStringLiteral("BeneficiaryAccount"), kUsdA);
        order.id = row.insert();
        order.reference = DocumentReference(order.id, RefTabDocuments);
        const auto session = proxy.taliron750_requestsession(
            kClientA, kPassA, QStringLiteral("7.0"), QStringLiteral("127.0.0.1"), QString());
        ASSERT_EQ(proxy.taliron750_opensession(kClientA, kPassA, session.sessionID, kSmsCode), 0);
        const auto written = proxy.taliron750_write(
            kClientA, kPassA, session.sessionID, order.reference,
            base64Cp1251(currencyOrder(order.subject, order.keys)));
        ASSERT_EQ(written.result, 0) << written.reply.toStdString();
    }
    // Both orders are executed, and then a statement of each account is fetched before processing.
    sim.control(QStringLiteral("execute"), {});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kRubA}});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kUsdA}});
    receive(proxy);
    // The rouble account's list names none of the orders.
    QString rubList;
    // The rouble account's payment list is the InBox message holding a payments element for kRubA.
    for (const auto rows = OpenQuery(QStringLiteral("SELECT Message FROM InBox")); !rows->eof();
         rows->next()) {
        if (rows->value(0).toString().contains(QStringLiteral("<payments account=\"") + kRubA))
            rubList = rows->value(0).toString();
    }
    ASSERT_FALSE(rubList.isEmpty());
    for (const Order &order : orders)
        EXPECT_FALSE(rubList.contains(order.reference));
    QuietNotices notices;
    ProcessInBox(notices);

    struct Expected
    {
        qint64 account;
        double amount;
        double sign;
        int direction;
    };
    // The purchase adds 10 USD with sign 1. The sale of 180 roubles takes 180/90 = 2 USD with sign
    // -1. Both keep direction 0 and stay on the USD account.
    const Expected purchase{usd, 10.0, 1.0, 0}, sale{usd, 2.0, -1.0, 0};
    for (const auto &[order, expected] : {std::pair{orders[0], purchase}, std::pair{orders[1], sale}}) {
        SCOPED_TRACE(order.subject.toStdString());
        const auto row = OpenQuery(QStringLiteral("SELECT AccountID, Amount, Sign, Direction, Status "
                                                  "FROM Documents WHERE ID=%1")
                                       .arg(order.id));
        EXPECT_EQ(row->value(0).toLongLong(), expected.account);
        EXPECT_DOUBLE_EQ(row->value(1).toDouble(), expected.amount);
        EXPECT_DOUBLE_EQ(row->value(2).toDouble(), expected.sign);
        EXPECT_EQ(row->value(3).toInt(), expected.direction);
        EXPECT_TRUE(row->value(4).toString().startsWith(QStringLiteral("Проведен")));
    }
    // The rouble legs: the purchase's 900 spent, the sale's 180 received.
    const auto legs = OpenQuery(QStringLiteral("SELECT Amount, Sign, Direction FROM Documents "
                                               "WHERE AccountID=%1 ORDER BY ID")
                                    .arg(account));
    // The rouble account gets exactly two documents: the purchase's 900 debit with sign -1 and
    // direction 1, then the sale's 180 credit with sign 1.
    ASSERT_EQ(legs->recordCount(), 2);
    EXPECT_DOUBLE_EQ(legs->value(0).toDouble(), 900.0);
    EXPECT_DOUBLE_EQ(legs->value(1).toDouble(), -1.0);
    EXPECT_EQ(legs->value(2).toInt(), 1);
    legs->next();
    EXPECT_DOUBLE_EQ(legs->value(0).toDouble(), 180.0);
    EXPECT_DOUBLE_EQ(legs->value(1).toDouble(), 1.0);
}

// Three bad control calls: refusing reference "0001.none", a statement for an account not
// otherwise used in these tests, and a statement whose from is after its to. Each must get 400 and
// queue nothing.
TEST(BankSimControl, RefusalAndStatementNeedWhatTheyName)
{
    BankSimProcess sim;
    for (const auto &[what, body] :
         {std::pair{QStringLiteral("refuse"), QByteArray("{\"reference\":\"0001.none\"}")},
          std::pair{QStringLiteral("statement"), QByteArray("{\"account\":\"40702810000000000099\"}")},
          std::pair{QStringLiteral("statement"),
                    QByteArray("{\"account\":\"40702810600000000001\",\"from\":\"20240201\","
                               "\"to\":\"20240101\"}")}}) {
        const auto [status, answer] = sim.http(QStringLiteral("/sim/") + what, "POST", body);
        EXPECT_EQ(status, 400) << answer.constData();
    }
    // A rejected control call must leave the simulator's queue empty.
    EXPECT_TRUE(sim.state().value(QStringLiteral("queue")).toArray().isEmpty());
}

// A client that asks "Expect: 100-continue" is told to go on at once.
TEST(BankSimControl, ExpectContinueIsAnswered)
{
    BankSimProcess sim;
    // A raw socket is used so the interim 100 reply can be seen before the body is sent.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    const QByteArray body = "{\"account\":\"40702810600000000001\"}";
    // Only the headers go out here, and the body is held back until the server answers.
    socket.write("POST /sim/statement HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n");
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    // Reading stops at the end of the first response's headers, after 5 s, or when a wait times
    // out.
    while (!answer.contains("\r\n\r\n") && clock.elapsed() < 5000 && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 100 Continue\r\n\r\n")) << answer.constData();
    // Once told to continue, the body is sent, and reading goes on until the statement request's
    // answer mentions "queued".
    socket.write(body);
    while (!answer.contains("queued") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    EXPECT_TRUE(answer.contains("HTTP/1.1 200 OK")) << answer.constData();
}

} // namespace
