// The workstation's transport client against taliron-banksim over real HTTP:
// every operation, credentials, confirmation sessions, the bank's handling
// of documents, reading, bank letters, and the faults a bank can show.

#include "BankSimProcess.h"

#include "data/Scramble.h"
#include "exchange/MetaParser.h"
#include "exchange/TransportService.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

// Fixture for the tests that use the default simulator: sim and soap are shared by the helpers and
// the test bodies, and startWith replaces both together. Tests needing other SimOptions, such as a
// session lifetime or delayed execution, build their own BankSimProcess instead.
class TransportTest : public ::testing::Test
{
protected:
    void SetUp() override { startWith({}); }

    // Starts a fresh simulator process with the given options and binds a new client to its
    // endpoint, so no state carries over from an earlier simulator.
    void startWith(const SimOptions &options)
    {
        // Releases the old client before the simulator is replaced, so soap never points at the
        // previous process once sim has changed.
        soap.reset();
        sim = std::make_unique<BankSimProcess>(options);
        // A zero port means the simulator did not come up. Called from SetUp, this fatal failure
        // makes gtest skip the test body.
        ASSERT_NE(sim->port(), 0);
        soap = std::make_unique<taliron750Soap>(QUrl(sim->endpoint()));
        // Ten seconds per call. The fault test lowers this to 1500 ms on the same client.
        soap->setTimeoutMs(10000);
    }

    // A confirmation session opened with the right code.
    QString openedSession(const QString &netuid = kClientA, const QString &pass = kPassA)
    {
        // The description is sent base64-encoded in cp1251. ConfirmationSessionRules shows that
        // the simulator decodes it and writes it to its log beside the code.
        const auto session = soap->taliron750_requestsession(
            netuid, pass, QStringLiteral("3.0.0.1"), QStringLiteral("x.x.x.x"),
            base64Cp1251(QStringLiteral("No 17 - 05.03.2024 - 150.00")));
        // A failed request or open is only recorded with EXPECT, so the session ID is still
        // returned and a later write under it shows the refusal in the caller's own checks.
        EXPECT_EQ(session.result, 0);
        // Opening with kSmsCode is what lets the session confirm a document. Without this step,
        // the writes in sendPayment are refused.
        EXPECT_EQ(soap->taliron750_opensession(netuid, pass, session.sessionID, kSmsCode), 0);
        return session.sessionID;
    }

    // Uses a fresh opened session for every payment, because one session confirms only one
    // document. The write result is returned unchecked so each caller asserts what it expects. If
    // the write throws TransportError, the session is left unclosed and the exception reaches the
    // caller.
    taliron750Soap::WriteResult sendPayment(const QString &reference,
                                            const PaymentFields &fields = {})
    {
        const QString session = openedSession();
        auto result = soap->taliron750_write(kClientA, kPassA, session, reference,
                                             base64Cp1251(paymentMessage(fields)));
        soap->taliron750_closesession(kClientA, kPassA, session);
        return result;
    }

    // Reads, confirms and returns every message waiting for the client.
    QStringList receiveAll(const QString &netuid = kClientA, const QString &pass = kPassA)
    {
        // result is the number of waiting messages and data holds their ids separated by spaces. A
        // result of zero or below, whether empty or refused, gives an empty list.
        const auto list = soap->taliron750_listforread(netuid, pass);
        QStringList texts;
        if (list.result <= 0)
            return texts;
        // For example, data "3 4" with result 2 gives ids {"3", "4"}, and the size check below
        // confirms that the count and the list agree.
        const QStringList ids = list.data.split(QLatin1Char(' '));
        EXPECT_EQ(ids.size(), list.result);
        for (const QString &id : ids) {
            // Ids are handled in the order the bank lists them, so the returned texts keep that
            // order. The tests index replies by position on that basis.
            const auto message = soap->taliron750_read(netuid, pass, id.toInt());
            EXPECT_EQ(message.result, 0);
            texts.append(fromBase64Cp1251(message.data));
            // Each message is confirmed right after it is read.
            // AcceptedPaymentIsExecutedWithRepliesAndBalances shows that confirmed messages are no
            // longer listed or readable.
            EXPECT_EQ(soap->taliron750_confirmreading(netuid, pass, id.toInt()), 0);
        }
        return texts;
    }

    std::unique_ptr<BankSimProcess> sim;
    std::unique_ptr<taliron750Soap> soap;
};

// Returns the text after "SUBJECT: " up to the first CR, LF, '|' or '+', trimmed. For example,
// "SUBJECT: re.doc\r\n" gives "re.doc". A message without the key gives an empty string.
QString subjectOf(const QString &message)
{
    // Static, so the pattern is built once and shared by every call.
    static const QRegularExpression subject(QStringLiteral("SUBJECT: ([^\\r\\n|+]*)"));
    return subject.match(message).captured(1).trimmed();
}

} // namespace

// A fresh simulator has nothing queued for client A, so the count is 0 and the list has result 0
// with no data.
TEST_F(TransportTest, ServiceInformationOperations)
{
    EXPECT_FALSE(soap->Ver().isEmpty());
    EXPECT_TRUE(soap->Ver1().contains(QStringLiteral("Bank Test")));
    // The client reaches the simulator over loopback, so the address the bank reports back is
    // 127.0.0.1.
    EXPECT_EQ(soap->Ip(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(soap->taliron750_readcount(kClientA, kPassA), 0);
    const auto empty = soap->taliron750_listforread(kClientA, kPassA);
    EXPECT_EQ(empty.result, 0);
    EXPECT_TRUE(empty.data.isEmpty());
}

TEST_F(TransportTest, WrongCredentialsGetANegativeResultAndNoData)
{
    // A letter and a notice are queued first, so the refused reading calls below have something
    // they could hand out.
    sim->control(QStringLiteral("letter"),
                 {{QStringLiteral("netuid"), kClientA},
                  {QStringLiteral("text"), QStringLiteral("secret letter")}});
    sim->control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                            {QStringLiteral("text"), QStringLiteral("notice")}});
    // A right netuid with another client's password, an unknown netuid, an empty pair.
    const QList<QPair<QString, QString>> pairs{
        {kClientA, kPassB}, {QStringLiteral("nobody"), kPassA}, {QString(), QString()}};
    // Each pair must be refused by every operation in the loop. A negative result counts as the
    // refusal here, while other tests only require a nonzero one.
    for (const auto &[uid, code] : pairs) {
        SCOPED_TRACE(uid.toStdString() + "/" + code.toStdString());
        // A negative result is expected even with empty version, address and description
        // arguments.
        EXPECT_LT(soap->taliron750_requestsession(uid, code, {}, {}, {}).result, 0);
        EXPECT_LT(soap->taliron750_opensession(uid, code, QStringLiteral("x"), kSmsCode), 0);
        EXPECT_LT(soap->taliron750_closesession(uid, code, QStringLiteral("x")), 0);
        const auto write =
            soap->taliron750_write(uid, code, QStringLiteral("x"), QStringLiteral("0001.ref"),
                                   base64Cp1251(QStringLiteral("text")));
        EXPECT_LT(write.result, 0);
        EXPECT_LT(soap->taliron750_readcount(uid, code), 0);
        // The three operations that return data must each give a negative result and empty data,
        // not just the negative code.
        for (const auto &data :
             {soap->taliron750_listforread(uid, code), soap->taliron750_read(uid, code, 1),
              soap->taliron750_readmail(uid, code)}) {
            EXPECT_LT(data.result, 0);
            EXPECT_TRUE(data.data.isEmpty());
        }
        EXPECT_LT(soap->taliron750_confirmreading(uid, code, 1), 0);
    }
    // Nothing was handed out or stored by the refused calls.
    EXPECT_EQ(soap->taliron750_readcount(kClientA, kPassA), 1);
    // The letter queued above is still counted in the simulator's state, so the refused readmail
    // calls did not take it.
    EXPECT_EQ(sim->state().value(QStringLiteral("letters")).toInt(), 1);
    // The accepted writes in NoticesAndTextFilesAndCertificates land in this staff array, so an
    // empty array means no refused write was stored.
    EXPECT_TRUE(sim->state().value(QStringLiteral("staff")).toArray().isEmpty());
    // kPassB was sent as client A's password in the first pair, so this shows that a rejected
    // password also stays out of the simulator's log.
    EXPECT_FALSE(sim->log().contains(kPassB)); // the password is not logged
}

// Covers who may open a session, how many wrong codes it tolerates, and that a session killed by
// wrong codes cannot carry a payment.
TEST_F(TransportTest, ConfirmationSessionRules)
{
    // The code goes to the log as the SMS, with the decoded description.
    const auto session = soap->taliron750_requestsession(
        kClientA, kPassA, QStringLiteral("3.0.0.1"), QStringLiteral("x.x.x.x"),
        base64Cp1251(QStringLiteral("No 17 - 05.03.2024 - 150.00")));
    // ASSERT, because every later step uses this session ID.
    ASSERT_EQ(session.result, 0);
    EXPECT_FALSE(session.sessionID.isEmpty());
    // Gives the simulator 100 ms to write the SMS line to its log before the log is searched.
    QThread::msleep(100);
    EXPECT_TRUE(
        sim->log().contains(QStringLiteral("code 424242 for \"No 17 - 05.03.2024 - 150.00\"")));

    // Another client cannot open it, even with the right code.
    EXPECT_NE(soap->taliron750_opensession(kClientB, kPassB, session.sessionID, kSmsCode), 0);
    // Two wrong codes, then the right one: opened.
    EXPECT_NE(
        soap->taliron750_opensession(kClientA, kPassA, session.sessionID, QStringLiteral("000000")),
        0);
    // Two wrong codes leave the session usable, and the right code on the third try opens it.
    // Contrast this with the three wrong codes below.
    EXPECT_NE(
        soap->taliron750_opensession(kClientA, kPassA, session.sessionID, QStringLiteral("111111")),
        0);
    EXPECT_EQ(soap->taliron750_opensession(kClientA, kPassA, session.sessionID, kSmsCode), 0);

    // Three wrong codes kill a session: the right code is refused afterwards.
    const auto second = soap->taliron750_requestsession(kClientA, kPassA, {}, {}, {});
    // Three wrong codes in a row. After them the right code is refused, and so is a payment
    // written under that session ID.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(soap->taliron750_opensession(kClientA, kPassA, second.sessionID,
                                               QStringLiteral("999999")),
                  0);
    EXPECT_NE(soap->taliron750_opensession(kClientA, kPassA, second.sessionID, kSmsCode), 0);
    const auto refused =
        soap->taliron750_write(kClientA, kPassA, second.sessionID, QStringLiteral("0001.dead"),
                               base64Cp1251(paymentMessage({})));
    EXPECT_NE(refused.result, 0);
}

// A payment needs a session that is both requested and opened, and each opened session accepts
// exactly one payment document.
TEST_F(TransportTest, PaymentsNeedAnOpenedSessionThatConfirmsOneMessage)
{
    const QString text = base64Cp1251(paymentMessage({}));
    // No session ("x"), and a session whose code was never given.
    auto write = soap->taliron750_write(kClientA, kPassA, QStringLiteral("x"),
                                        QStringLiteral("0001.a"), text);
    // Even a refused write carries a reply text explaining the refusal.
    EXPECT_NE(write.result, 0);
    EXPECT_FALSE(write.reply.isEmpty());
    const auto unopened = soap->taliron750_requestsession(kClientA, kPassA, {}, {}, {});
    write = soap->taliron750_write(kClientA, kPassA, unopened.sessionID, QStringLiteral("0001.a"),
                                   text);
    EXPECT_NE(write.result, 0);
    // Both refusals left the starting balance of 1000.00 untouched.
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 1000.0);

    // One opened session confirms one document, not a second one.
    const QString session = openedSession();
    // The first document under the opened session is accepted.
    EXPECT_EQ(
        soap->taliron750_write(kClientA, kPassA, session, QStringLiteral("0001.a"), text).result,
        0);
    // A second document under the same session is refused, although its reference is different.
    EXPECT_NE(
        soap->taliron750_write(kClientA, kPassA, session, QStringLiteral("0001.b"), text).result,
        0);
    // Only one payment of 150.00 was booked: 1000.00 - 150.00 = 850.00.
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0);

    // Messages that move no money need no session.
    write = soap->taliron750_write(
        kClientA, kPassA, QStringLiteral("x"), QString(),
        base64Cp1251(QStringLiteral("YZYZ\r\nSUBJECT: MSG\r\n\r\nДобрый день\r\nNNNN\r\n")));
    // A MSG message with an empty reference and the placeholder session "x" is accepted, because
    // it moves no money.
    EXPECT_EQ(write.result, 0);
}

// A simulator of its own with a one-second session lifetime. The test checks expiry for an opened
// session and for a requested one that was never opened.
TEST(TransportSessionExpiry, ASessionDiesAfterItsLifetime)
{
    SimOptions options;
    options.sessionSeconds = 1;
    BankSimProcess sim(options);
    ASSERT_NE(sim.port(), 0);
    taliron750Soap soap{QUrl(sim.endpoint())};
    soap.setTimeoutMs(10000);
    const auto session = soap.taliron750_requestsession(kClientA, kPassA, {}, {}, {});
    ASSERT_EQ(soap.taliron750_opensession(kClientA, kPassA, session.sessionID, kSmsCode), 0);
    // 2100 ms is more than twice the 1 s lifetime, so the opened session has certainly lapsed
    // before the write.
    QThread::msleep(2100);
    const auto write =
        soap.taliron750_write(kClientA, kPassA, session.sessionID, QStringLiteral("0001.late"),
                              base64Cp1251(paymentMessage({})));
    EXPECT_NE(write.result, 0);
    // This session is requested and then left unopened past its lifetime. Opening it afterwards,
    // even with the right code, is refused.
    const auto late = soap.taliron750_requestsession(kClientA, kPassA, {}, {}, {});
    QThread::msleep(2100);
    EXPECT_NE(soap.taliron750_opensession(kClientA, kPassA, late.sessionID, kSmsCode), 0);
    // Neither expired session moved any money.
    EXPECT_DOUBLE_EQ(sim.balance(kRubA), 1000.0);
}

TEST_F(TransportTest, AcceptedPaymentIsExecutedWithRepliesAndBalances)
{
    // sendPayment uses the default PaymentFields. The balances below show that this is a 150.00
    // payment from kRubA to kRubB.
    const auto write = sendPayment(QStringLiteral("0001.pay1"));
    ASSERT_EQ(write.result, 0) << write.reply.toStdString();
    EXPECT_FALSE(write.reply.isEmpty());

    // Debited at the payer, credited at the other client of the bank.
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0);
    // Client B's account ends at 150.00, so the whole amount reached the other client at the same
    // bank.
    EXPECT_DOUBLE_EQ(sim->balance(kRubB), 150.0);

    const QStringList replies = receiveAll();
    // Two replies are expected: the acceptance first, then the execution report.
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(subjectOf(replies[0]), QStringLiteral("re.doc"));
    // The acceptance reply repeats the reference as uid and the write's reply text as re.
    EXPECT_TRUE(
        replies[0].contains(QStringLiteral("<rec uid=\"0001.pay1\" re=\"%1\">").arg(write.reply)));
    EXPECT_EQ(subjectOf(replies[1]), QStringLiteral("re.doc"));
    // Cuts the execution reply from its "<re>" tag onward, so the XML reader sees only that
    // fragment and not the envelope text before it.
    const QString executed = replies[1].mid(replies[1].indexOf(QStringLiteral("<re>")));
    // The + 5 is the length of "</re>", so the closing tag is kept and the fragment stays
    // well-formed.
    QXmlStreamReader xml(executed.left(executed.indexOf(QStringLiteral("</re>")) + 5));
    QString uid, status, icon, serverDate;
    // Walks every start element. uid and re come from rec, icon from data, and date from server.
    // If an element name repeats, the last one read wins.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("rec")) {
            uid = xml.attributes().value(QStringLiteral("uid")).toString();
            status = xml.attributes().value(QStringLiteral("re")).toString();
        } else if (xml.name() == QStringLiteral("data")) {
            icon = xml.attributes().value(QStringLiteral("icon")).toString();
        } else if (xml.name() == QStringLiteral("server")) {
            serverDate = xml.attributes().value(QStringLiteral("date")).toString();
        }
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(uid, QStringLiteral("0001.pay1"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("Проведен ")));
    EXPECT_EQ(icon, QStringLiteral("OK"));
    // The server date must parse as yyyyMMdd HH:mm:ss, for example "20240305 14:07:09".
    EXPECT_TRUE(QDateTime::fromString(serverDate, QStringLiteral("yyyyMMdd HH:mm:ss")).isValid())
        << serverDate.toStdString();

    // Confirmed messages are never listed again.
    EXPECT_EQ(soap->taliron750_readcount(kClientA, kPassA), 0);
    // The listing is empty as well as the count.
    EXPECT_EQ(soap->taliron750_listforread(kClientA, kPassA).result, 0);
    // Reading by a fixed id after confirmation is refused for client A.
    EXPECT_NE(soap->taliron750_read(kClientA, kPassA, 1).result, 0);
    // The other client sees nothing of client A's queue.
    EXPECT_NE(soap->taliron750_read(kClientB, kPassB, 2).result, 0);
}

// The Beneficiary line quotes a second account after a "BeneficiaryAccount:" text. The balances
// show that the bank took only the line that begins with that key.
TEST_F(TransportTest, AnAccountQuotedInTheNameDoesNotRedirectThePayment)
{
    // The program's own layout: every key begins its line, the name comes
    // first and holds another account after the beneficiary's key.
    const QString message =
        QStringLiteral("YZYZ\r\n;TALIRON DATA RECORD\r\nSUBJECT: PAYMENT.RUR\r\n"
                       ":: ПЛАТЕЖНОЕ ПОРУЧЕНИЕ No.17\r\nDocumentID: 1\r\n\r\n"
                       "DocNumber:           17\r\nTheDate:             05.03.2024\r\n"
                       "Amount:              150.00\r\n"
                       "Originator:          OOO Alpha\r\n"
                       "OriginatorAccount:   %1\r\n"
                       "Beneficiary:         OOO Beta BeneficiaryAccount: 40817810000000000999\r\n"
                       "BeneficiaryAccount:  %2\r\n"
                       "BeneficiaryBankBIC:  %3\r\n"
                       "Details:             оплата по счету 5\r\n\r\nNNNN\r\n")
            .arg(kRubA, kRubB, kBic);
    const QString session = openedSession();
    const auto write = soap->taliron750_write(kClientA, kPassA, session,
                                              QStringLiteral("0001.quoted"), base64Cp1251(message));
    soap->taliron750_closesession(kClientA, kPassA, session);
    // The money must still reach kRubB, not the account quoted inside the beneficiary's name.
    ASSERT_EQ(write.result, 0) << write.reply.toStdString();
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0);
    EXPECT_DOUBLE_EQ(sim->balance(kRubB), 150.0);
}

// A second write under a reference the bank has already accepted gets the same result, reply and
// refID back and books nothing more.
TEST_F(TransportTest, RepeatedWriteOfAnAcceptedReferenceBooksNothingTwice)
{
    const auto first = sendPayment(QStringLiteral("0001.same"));
    ASSERT_EQ(first.result, 0);
    const auto again = sendPayment(QStringLiteral("0001.same"));
    EXPECT_EQ(again.result, first.result);
    EXPECT_EQ(again.reply, first.reply);
    EXPECT_EQ(again.refID, first.refID);
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0);
    // The simulator's state for client A holds a single stored payment.
    EXPECT_EQ(sim->state(kClientA).value(QStringLiteral("payments")).toArray().size(), 1);
}

TEST_F(TransportTest, DocumentsThatFailTheChecksAreRefusedWithAReason)
{
    // what names the case for SCOPED_TRACE; fields differ from the default payment in one field.
    struct Case
    {
        const char *what;
        PaymentFields fields;
    };
    PaymentFields foreignPayer, zero, negative, badKey, otherBankKey, tooMuch, noBic;
    foreignPayer.payer = kRubB;
    zero.amount = QStringLiteral("0.00");
    negative.amount = QStringLiteral("-5.00");
    badKey.beneficiary = QStringLiteral("40702810000000000002");
    otherBankKey.bic = QStringLiteral("044525225"); // the account's key is right only at our bank
    tooMuch.amount = QStringLiteral("1000.01");
    noBic.bic = QString();
    const Case cases[] = {{"payer account of another client", foreignPayer},
                          {"zero amount", zero},
                          {"negative amount", negative},
                          {"wrong account key", badKey},
                          {"key of another bank", otherBankKey},
                          {"more than the balance", tooMuch},
                          {"no beneficiary BIC", noBic}};
    // n is incremented before use, so the references run "0001.bad1" to "0001.bad7", one per case.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own session through sendPayment, so a refusal cannot come from
        // reusing a spent session.
        const auto write = sendPayment(QStringLiteral("0001.bad%1").arg(++n), c.fields);
        EXPECT_NE(write.result, 0);
        EXPECT_FALSE(write.reply.isEmpty());
    }
    // No refused document moved money, and no replies were queued for any of them, so the read
    // count stays 0.
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 1000.0);
    EXPECT_EQ(soap->taliron750_readcount(kClientA, kPassA), 0);
    // A refusal is not remembered: the corrected document goes through under the same reference.
    EXPECT_EQ(sendPayment(QStringLiteral("0001.bad1")).result, 0);
}

TEST_F(TransportTest, StatementAndPaymentListOverThePeriod)
{
    ASSERT_EQ(sendPayment(QStringLiteral("0001.st1")).result, 0);
    // An incoming credit from an outside payer. Its details hold a '|', which is checked later to
    // arrive unchanged in the sync XML.
    sim->control(QStringLiteral("credit"),
                 {{QStringLiteral("account"), kRubA},
                  {QStringLiteral("amount"), 300.5},
                  {QStringLiteral("docnumber"), QStringLiteral("901")},
                  {QStringLiteral("payer_name"), QStringLiteral("ООО Гамма")},
                  {QStringLiteral("payer_account"), QStringLiteral("40702810900000002851")},
                  {QStringLiteral("payer_bic"), QStringLiteral("044030827")},
                  {QStringLiteral("details"), QStringLiteral("возврат | займа")}});
    // Drains the two replies to the payment, so the next receiveAll sees only the answers to the
    // requests below.
    receiveAll();
    // Today in dd.MM.yyyy is used as both ends of the period.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // %1 is the subject, %2 the account and %3 the date, which fills both Date1 and Date2.
    const QString request = QStringLiteral(
        "YZYZ\r\nSUBJECT: %1\r\n\r\nOriginator: %2\r\nDate1: %3\r\nDate2: %3\r\nNNNN\r\n");
    EXPECT_EQ(
        soap->taliron750_write(kClientA, kPassA, QStringLiteral("x"), QString(),
                               base64Cp1251(request.arg(QStringLiteral("STMTREQ"), kRubA, today)))
            .result,
        0);
    // The sync request is also accepted without a session, like the statement request.
    EXPECT_EQ(
        soap->taliron750_write(kClientA, kPassA, QStringLiteral("x"), QString(),
                               base64Cp1251(request.arg(QStringLiteral("SYNCREQ"), kRubA, today)))
            .result,
        0);
    // Another client's account is not shown.
    EXPECT_NE(
        soap->taliron750_write(kClientA, kPassA, QStringLiteral("x"), QString(),
                               base64Cp1251(request.arg(QStringLiteral("STMTREQ"), kRubB, today)))
            .result,
        0);
    // Only two messages are expected, because the request for client B's account was refused and
    // produced no answer.
    const QStringList messages = receiveAll();
    ASSERT_EQ(messages.size(), 2);

    // The statement as the workstation's envelope reader sees it.
    const TMetaParser statement = TMetaParser::fromText(messages[0]);
    EXPECT_TRUE(statement.EnvelopeFound());
    EXPECT_EQ(statement.EnvelopeSubject(), QStringLiteral("STATEMENT OF ACCOUNT"));
    EXPECT_EQ(statement.KeyValue(QStringLiteral("ACCOUNT:")), kRubA);
    // The outgoing balance is 1150.50, the worked sum above.
    EXPECT_EQ(statement.KeyValue(QStringLiteral("Исходящий остаток на")),
              today + QStringLiteral(": 1150.50"));
    EXPECT_EQ(statement.KeyValue(QStringLiteral("Дата:")), today + QStringLiteral(" - ") + today);
    // CREATED must be eight digits, a space and HH:MM.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8} \\d\\d:\\d\\d$"))
                    .match(statement.KeyValue(QStringLiteral("CREATED:")))
                    .hasMatch());
    EXPECT_TRUE(statement.EnvelopeText().contains(QStringLiteral("ООО Гамма")));
    EXPECT_EQ(TMetaParser::fromText(messages[1]).EnvelopeSubject(), QStringLiteral("SYNC"));

    // The sync answer is checked both by subject and as XML.
    const QString sync = messages[1];
    EXPECT_EQ(subjectOf(sync), QStringLiteral("SYNC"));
    QString xmlText;
    // The XML is rebuilt from the lines that start with '<' after trimming. They are joined with
    // nothing between them.
    for (const QString &line : sync.split(QStringLiteral("\r\n"))) {
        if (line.trimmed().startsWith(QLatin1Char('<')))
            xmlText += line.trimmed();
    }
    QXmlStreamReader xml(xmlText);
    QStringList entries;
    QString listAccount;
    // depth 1 is the list's root, which carries the account. Each depth-2 element is one entry,
    // turned into "ref/serverID>0/tlserverID>0".
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // depth is decremented on end elements before the continue, so it stays in step with the
        // nesting.
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const auto a = xml.attributes();
        if (depth == 1)
            listAccount = a.value(QStringLiteral("account")).toString();
        else if (depth == 2)
            entries.append(
                QStringLiteral("%1/%2/%3")
                    .arg(a.value(QStringLiteral("ref")).toString(),
                         QString::number(a.value(QStringLiteral("serverID")).toInt() > 0),
                         QString::number(a.value(QStringLiteral("tlserverID")).toInt() > 0)));
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(listAccount, kRubA);
    // The payment entry comes first as "0001.st1/1/1". The incoming credit has no reference, so
    // its entry is "/1/1". Both entries carry positive server ids.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("0001.st1/1/1"), QStringLiteral("/1/1")}));
    // The '|' in the credit's details survives as element text.
    EXPECT_TRUE(xmlText.contains(QStringLiteral("<details>возврат | займа</details>")));
}

// With executeDelayMs -1, payments wait until the test sends the execute control, which lets a
// stop-payment reach one that is not yet executed.
TEST(TransportStopPayment, WithdrawsOnlyANotYetExecutedPayment)
{
    SimOptions options;
    options.executeDelayMs = -1; // executed only on request
    BankSimProcess sim(options);
    ASSERT_NE(sim.port(), 0);
    taliron750Soap soap{QUrl(sim.endpoint())};
    soap.setTimeoutMs(10000);
    // Requests and opens a new session for each write and never closes it. Each session confirms
    // only one document.
    auto confirmedWrite = [&](const QString &reference, const QString &text) {
        const auto session = soap.taliron750_requestsession(kClientA, kPassA, {}, {}, {});
        EXPECT_EQ(soap.taliron750_opensession(kClientA, kPassA, session.sessionID, kSmsCode), 0);
        return soap.taliron750_write(kClientA, kPassA, session.sessionID, reference,
                                     base64Cp1251(text));
    };
    // The stop-payment names the document by number, amount and payer account on lines prefixed
    // with "> ".
    const QString stop =
        QStringLiteral("YZYZ\r\nSUBJECT: STOPPAYMENT\r\n\r\nОтзыв документа\r\n"
                       "> DocNumber: 17\r\n> Amount: 150.00\r\n> OriginatorAccount: %1\r\nNNNN\r\n")
            .arg(kRubA);
    ASSERT_EQ(confirmedWrite(QStringLiteral("0001.p1"), paymentMessage({})).result, 0);
    // Without confirmation the stop-payment is refused, too.
    EXPECT_NE(
        soap.taliron750_write(kClientA, kPassA, QStringLiteral("x"), QString(), base64Cp1251(stop))
            .result,
        0);
    // A confirmed stop-payment for document 17 is accepted.
    EXPECT_EQ(confirmedWrite(QString(), stop).result, 0);
    // A second stop for the same document is refused, because it is already withdrawn.
    EXPECT_NE(confirmedWrite(QString(), stop).result, 0); // already withdrawn
    sim.control(QStringLiteral("execute"), {});
    // After execute, the balance is still 1000.00, so the withdrawn payment was never booked.
    EXPECT_DOUBLE_EQ(sim.balance(kRubA), 1000.0);

    PaymentFields second;
    second.number = QStringLiteral("18");
    ASSERT_EQ(confirmedWrite(QStringLiteral("0001.p2"), paymentMessage(second)).result, 0);
    // Execution now reports one executed document, payment 18.
    EXPECT_EQ(sim.control(QStringLiteral("execute"), {}).value(QStringLiteral("executed")).toInt(),
              1);
    QString stopSecond = stop;
    stopSecond.replace(QStringLiteral("DocNumber: 17"), QStringLiteral("DocNumber: 18"));
    // A stop-payment for document 18 after its execution is refused with a reason, and the balance
    // shows the 150.00 was booked.
    const auto late = confirmedWrite(QString(), stopSecond);
    EXPECT_NE(late.result, 0);
    EXPECT_FALSE(late.reply.isEmpty());
    EXPECT_DOUBLE_EQ(sim.balance(kRubA), 850.0);
}

// Letters come one per readmail call. The data is base64 scrambled with the client's password, and
// inside it is a mail element whose text is base64 cp1251.
TEST_F(TransportTest, BankLettersOneAtATimeScrambledWithTheNetpass)
{
    sim->control(QStringLiteral("letter"),
                 {{QStringLiteral("netuid"), kClientA},
                  {QStringLiteral("text"), QStringLiteral("Уважаемый клиент!\nПервое")}});
    sim->control(QStringLiteral("letter"), {{QStringLiteral("netuid"), kClientA},
                                            {QStringLiteral("text"), QStringLiteral("Второе")}});
    QStringList letters;
    // Two letters are queued, so the third call is expected to find none and break. An early break
    // leaves the list short and fails the comparison below.
    for (int i = 0; i < 3; ++i) {
        const auto mail = soap->taliron750_readmail(kClientA, kPassA);
        if (mail.result < 1) {
            EXPECT_TRUE(mail.data.isEmpty());
            break;
        }
        // Unscrambling with another client's password must not reveal the mail XML.
        EXPECT_FALSE(UnscrambleFromBase64(mail.data, kPassB).contains(QStringLiteral("<mail")));
        QXmlStreamReader xml(UnscrambleFromBase64(mail.data, kPassA));
        QString id, date, text;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QStringLiteral("mail"))
                id = xml.attributes().value(QStringLiteral("id")).toString();
            else if (xml.name() == QStringLiteral("date"))
                date = xml.readElementText();
            else if (xml.name() == QStringLiteral("text"))
                text = fromBase64Cp1251(xml.readElementText());
        }
        EXPECT_FALSE(xml.hasError());
        EXPECT_FALSE(id.isEmpty());
        EXPECT_FALSE(date.isEmpty());
        letters.append(text);
    }
    EXPECT_EQ(letters,
              (QStringList{QStringLiteral("Уважаемый клиент!\nПервое"), QStringLiteral("Второе")}));
    // Client B has no letters, so its result is 0.
    EXPECT_EQ(soap->taliron750_readmail(kClientB, kPassB).result, 0);
}

TEST_F(TransportTest, NoticesAndTextFilesAndCertificates)
{
    // A notice queued by the bank reaches the client as a MSG message.
    sim->control(QStringLiteral("notice"),
                 {{QStringLiteral("netuid"), kClientA},
                  {QStringLiteral("text"), QStringLiteral("Банк закрыт 8 марта")}});
    // A plain text with no envelope and no reference is accepted without a session.
    auto write = soap->taliron750_write(kClientA, kPassA, QStringLiteral("x"), QString(),
                                        base64Cp1251(QStringLiteral("plain text file\r\n")));
    EXPECT_EQ(write.result, 0);
    // A V138.SPD certificate message with a reference is answered with a re.xml reply carrying
    // that uid.
    write = soap->taliron750_write(
        kClientA, kPassA, QStringLiteral("x"), QStringLiteral("0001.cert"),
        base64Cp1251(QStringLiteral("YZYZ\r\nSUBJECT: V138.SPD\r\n\r\n<spd/>\r\nNNNN\r\n")));
    EXPECT_EQ(write.result, 0);
    const QStringList messages = receiveAll();
    ASSERT_EQ(messages.size(), 2);
    // The notice comes first and the certificate reply second.
    EXPECT_EQ(subjectOf(messages[0]), QStringLiteral("MSG"));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Банк закрыт 8 марта")));
    EXPECT_EQ(subjectOf(messages[1]), QStringLiteral("re.xml"));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("uid=\"0001.cert\"")));
    // Both accepted writes are stored for client A, and the plain text is stored first as
    // FILE-TXT.
    const QJsonArray staff = sim->state(kClientA).value(QStringLiteral("staff")).toArray();
    ASSERT_EQ(staff.size(), 2);
    EXPECT_EQ(staff[0].toObject().value(QStringLiteral("kind")).toString(),
              QStringLiteral("FILE-TXT"));
}

// Web statements are available only for a uid registered by a key message. Each request and answer
// is scrambled with the net value sent in that message.
TEST_F(TransportTest, InternetBankForARegisteredAccessKey)
{
    const QString uid = QStringLiteral("UID0123456789abcdefghijklmnopqrstuvABCDE");
    const QString net = QStringLiteral("NET0123456789abcdefghijklmnopqrstuvABCDE");
    const QString request =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?><taliron><stmtreq account=\"%1\" "
            "date1=\"%2\" date2=\"%2\"  /></taliron>")
            .arg(kRubA, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // One scrambled request for today is reused by all four statement formats below.
    const QString srequest = ScrambleToBase64(request, net);
    // Before the key is registered: nothing.
    auto page = soap->taliron6_vrl_webhelo(uid, QString(), QString());
    // An unregistered uid gets a negative result and no page.
    EXPECT_LT(page.result, 0);
    EXPECT_TRUE(page.data.isEmpty());

    const QString key =
        QStringLiteral(
            "YZYZ\r\n;TALIRON7 DATA RECORD\r\nSUBJECT: vireline.orange\r\n::vireline.orange\r\n\r\n"
            "<?xml version=\"1.0\" encoding=\"windows-1251\" ?> \r\n"
            "<orange uid=\"%1\" cnum=\"0001\" net=\"%2\" version=\"tl.6\">\r\n\r\n"
            "<pub len=\"4\" crc=\"X\">\r  0102030A\r</pub>\r\n\r\n</orange>\r\n\r\nNNNN")
            .arg(uid, net);
    // Registering the key is a plain write with the placeholder session, with no confirmation
    // needed.
    ASSERT_EQ(
        soap->taliron750_write(kClientA, kPassA, QStringLiteral("x"), QString(), base64Cp1251(key))
            .result,
        0);
    // A payment is sent so the pages have a 150.00 debit to show.
    ASSERT_EQ(sendPayment(QStringLiteral("0001.web")).result, 0);

    page = soap->taliron6_vrl_webhelo(uid, QString(), QString());
    EXPECT_EQ(page.result, 0);
    const QString helo = UnscrambleFromBase64(page.data, net);
    // The greeting page shows kRubA with its balance of 850.00.
    EXPECT_TRUE(helo.contains(kRubA) && helo.contains(QStringLiteral("850.00")))
        << helo.toStdString();

    const QString statementPage =
        UnscrambleFromBase64(soap->taliron6_vrl_webstatement(uid, {}, srequest).data, net);
    EXPECT_TRUE(statementPage.contains(QStringLiteral("<html")) &&
                statementPage.contains(QStringLiteral("150.00")));
    const QString text =
        UnscrambleFromBase64(soap->taliron6_vrl_txtstatement(uid, {}, srequest).data, net);
    // In the text statement the debit appears as -150.00.
    EXPECT_TRUE(text.contains(QStringLiteral("-150.00")));
    const QString sheet =
        UnscrambleFromBase64(soap->taliron6_vrl_xmlstatement(uid, {}, srequest).data, net);
    QXmlStreamReader sheetXml(sheet);
    // Reads to the end, so hasError covers the whole document.
    while (!sheetXml.atEnd())
        sheetXml.readNext();
    EXPECT_FALSE(sheetXml.hasError()) << sheetXml.errorString().toStdString();
    const QString oneC =
        UnscrambleFromBase64(soap->taliron6_vrl_1cstatement(uid, {}, srequest).data, net);
    // Empty lines are dropped, so the first and last checks look at real content.
    const QStringList lines = oneC.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("1CClientBankExchange"));
    EXPECT_EQ(lines.last(), QStringLiteral("КонецФайла"));
    EXPECT_TRUE(lines.contains(QStringLiteral("КонечныйОстаток=850.00")));
    // Every document section that is opened is also closed, so the start and end marker counts
    // match.
    EXPECT_EQ(lines.count(QStringLiteral("СекцияДокумент=Платежное поручение")),
              lines.count(QStringLiteral("КонецДокумента")));

    // Another client's account through this key: nothing.
    const QString foreign = ScrambleToBase64(QString(request).replace(kRubA, kRubB), net);
    // A request for client B's account through client A's key returns no data.
    EXPECT_TRUE(soap->taliron6_vrl_webstatement(uid, {}, foreign).data.isEmpty());
}

// Each fault mode is armed on the simulator for one Ver call. The error text must contain the
// expected part, the call must end within four seconds, and the next call must succeed.
TEST_F(TransportTest, EveryInjectedFaultReachesTheCallerAsAnError)
{
    // 1500 ms is below the simulator's 4000 ms delay, so the "delay" case ends by the client's own
    // timeout with "no answer".
    soap->setTimeoutMs(1500);
    struct Case
    {
        const char *mode;
        const char *expected; // part of the error text
    };
    const Case cases[] = {{"http500", "Internal Server Error"},
                          {"soapfault", "SOAP fault"},
                          {"malformed", "malformed answer"},
                          {"delay", "no answer"},
                          {"close", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        sim->control(QStringLiteral("fault"),
                     {{QStringLiteral("operation"), QStringLiteral("Ver")},
                      {QStringLiteral("mode"), QString::fromLatin1(c.mode)},
                      {QStringLiteral("delay_ms"), 4000}});
        QElapsedTimer timer;
        timer.start();
        try {
            soap->Ver();
            ADD_FAILURE() << "no error";
        } catch (const TransportError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.expected)))
                << error.message().toStdString();
        }
        // The error came before the injected 4000 ms delay could elapse.
        EXPECT_LT(timer.elapsed(), 4000);
        // The fault was for one call only, so the following call succeeds.
        EXPECT_FALSE(soap->Ver().isEmpty()); // the fault was for one call only
    }
}

TEST_F(TransportTest, AWriteWhoseAnswerIsLostCanBeSentAgain)
{
    // The connection is closed on the write's answer, after the bank has already processed the
    // write.
    sim->control(QStringLiteral("fault"),
                 {{QStringLiteral("operation"), QStringLiteral("taliron750_write")},
                  {QStringLiteral("mode"), QStringLiteral("close")}});
    // The caller sees only an error. Its session is left unclosed because sendPayment stops at the
    // throw.
    EXPECT_THROW(sendPayment(QStringLiteral("0001.lost")), TransportError);
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0); // the bank did accept it
    // Resending under the same reference is accepted without a second debit, so the balance stays
    // at 850.00.
    const auto again = sendPayment(QStringLiteral("0001.lost"));
    EXPECT_EQ(again.result, 0);
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0);
    EXPECT_EQ(receiveAll().size(), 2); // accepted and executed, once each
}

TEST_F(TransportTest, StateSurvivesARestart)
{
    ASSERT_EQ(sendPayment(QStringLiteral("0001.keep")).result, 0);
    // The same simulator object is stopped and started again, and the client is rebuilt from the
    // endpoint read after the restart.
    sim->stop();
    sim->start();
    soap = std::make_unique<taliron750Soap>(QUrl(sim->endpoint()));
    soap->setTimeoutMs(10000);
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0);
    // Both unread replies to the payment outlived the restart.
    EXPECT_EQ(soap->taliron750_readcount(kClientA, kPassA), 2);
    // The accepted reference is still known after the restart, so the resend books nothing.
    EXPECT_EQ(sendPayment(QStringLiteral("0001.keep")).result, 0);
    EXPECT_DOUBLE_EQ(sim->balance(kRubA), 850.0);
}

TEST_F(TransportTest, ProxyFromTheServiceDescription)
{
    // With true, the proxy is built from the service description. Its endpoint and namespace must
    // match what the simulator serves.
    auto proxy = CreateServiceProxy(true, sim->endpoint() + QStringLiteral("?wsdl"));
    EXPECT_EQ(proxy->endpoint(), QUrl(sim->endpoint()));
    EXPECT_EQ(proxy->serviceNamespace(), TransportNamespace());
    EXPECT_FALSE(proxy->Ver().isEmpty());
    // With false, the URL is used directly as the endpoint.
    auto direct = CreateServiceProxy(false, sim->endpoint());
    EXPECT_EQ(direct->taliron750_readcount(kClientA, kPassA), 0);
    // A description URL that the simulator does not serve makes CreateServiceProxy throw.
    EXPECT_THROW(CreateServiceProxy(true, sim->base() + QStringLiteral("/nothing?wsdl")),
                 TransportError);
}

TEST(TransportUnreachable, ARefusedConnectionIsAnError)
{
    // A port that was free a moment ago: nothing listens there any more.
    quint16 port = 0;
    {
        // The simulator lives only inside this block. Its port is kept after the process is gone.
        BankSimProcess sim;
        port = sim.port();
    }
    taliron750Soap soap{
        QUrl(QStringLiteral("http://127.0.0.1:%1/taliron750/taliron750.asmx").arg(port))};
    // A refused connection must throw TransportError.
    soap.setTimeoutMs(5000);
    EXPECT_THROW(soap.Ver(), TransportError);
    // A URL with an empty host must also throw TransportError.
    taliron750Soap noHost{QUrl(QStringLiteral("http:///taliron750/taliron750.asmx"))};
    EXPECT_THROW(noHost.Ver(), TransportError);
}

// The envelope of a call is the one the XML writer makes of it, whether its
// values are written at once (plain text, a base64 message) or escaped.
TEST(TransportEnvelope, SameBytesAsTheXmlWriter)
{
    // Builds the expected bytes with QXmlStreamWriter: the soap prefix, Envelope, Body, then the
    // operation element with ns as its default namespace and one text element per parameter.
    // writeEndDocument closes every open element.
    const auto reference = [](const QString &ns, const QString &operation,
                              const QList<QPair<QString, QString>> &params) {
        QByteArray body;
        QXmlStreamWriter w(&body);
        w.writeStartDocument();
        w.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                         QStringLiteral("soap"));
        w.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                            QStringLiteral("Envelope"));
        w.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                            QStringLiteral("Body"));
        w.writeStartElement(operation);
        w.writeDefaultNamespace(ns);
        for (const auto &param : params)
            w.writeTextElement(param.first, param.second);
        w.writeEndDocument();
        return body;
    };
    const QString ns = QStringLiteral("http://bank.example/taliron750/");
    // 3000 bytes give 4000 base64 characters, none of which need escaping in XML.
    const QString base64 = QString::fromLatin1(QByteArray(3000, '\xC0').toBase64());
    // The cases are no parameters, an empty value beside a long base64 one, XML special
    // characters, CR LF with a tab, and assorted punctuation.
    QList<QList<QPair<QString, QString>>> cases = {
        {},
        {{QStringLiteral("netuid"), QStringLiteral("client 7")},
         {QStringLiteral("reference"), QString()},
         {QStringLiteral("data"), base64}},
        {{QStringLiteral("text"), QStringLiteral("a < b & \"c\" > d")}},
        {{QStringLiteral("text"), QStringLiteral("Платеж\r\nстрока\tвторая")}},
        {{QStringLiteral("text"), QStringLiteral("'apostrophe' ~!@#$%^*()_+=")}},
    };
    // One character the envelope cannot carry as it is, at the start, in the
    // middle and at the end of a long value, among plain ones.
    for (const QChar odd :
         {u'<', u'>', u'&', u'"', u'\t', u'\x1f', u'\x7f', u'\x80', u'Ж', u'\u20ac', u'\uffff'}) {
        // Positions 0, 17 and 38 are the first, a middle and the last character of the
        // 39-character value. This adds 33 cases for the 11 characters.
        for (const qsizetype at : {0, 17, 38}) {
            QString value = base64.left(39);
            value[at] = odd;
            cases.append({{QStringLiteral("data"), value}});
        }
    }
    // Every case is checked under two operation names and must match the writer byte for byte.
    for (const auto &params : cases) {
        for (const QString &operation : {QStringLiteral("Ver"), QStringLiteral("taliron750_write")})
            EXPECT_EQ(SoapEnvelope(ns, operation, params), reference(ns, operation, params))
                << operation.toStdString() << " " << params.size();
    }
    // A namespace containing '&' must be escaped in the attribute exactly as the writer escapes
    // it.
    EXPECT_EQ(SoapEnvelope(QStringLiteral("urn:a&b"), QStringLiteral("Ver"), {}),
              reference(QStringLiteral("urn:a&b"), QStringLiteral("Ver"), {}));
}
