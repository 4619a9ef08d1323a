// Processing of received messages over a real installation database.
#include "common/TestInstallation.h"

#include "data/Codepage.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/DocumentRules.h"
#include "exchange/InboxProcessing.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString kAccount = QStringLiteral("40702810600000000001");
const QString kOther = QStringLiteral("40702810900000000002");

// Notices as a window would get them, kept for the test to look at.
struct RecordingNotices : InboxNotices
{
    QStringList notices, errors, log;
    // Whether the database had its changes committed when a notice came.
    QList<bool> committedAtNotice;

    void BankNotice(const QString &caption, const QString &text) override
    {
        notices.append(caption + QLatin1Char('\n') + text);
        committedAtNotice.append(!Database::current().inTransaction());
    }
    void ProcessingError(const QString &text) override { errors.append(text); }
    void Log(const QString &line) override { log.append(line); }
};

QString envelope(const QString &subject, const QStringList &body)
{
    QStringList lines{QStringLiteral("YZYZ"), QStringLiteral(";TALIRON7 DATA RECORD"),
                      QStringLiteral("SUBJECT: ") + subject, QStringLiteral(":: ТЕСТ"), QString()};
    lines += body;
    lines += QString();
    lines += QStringLiteral("NNNN");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

struct InboxTest : ::testing::Test
{
    TestInstallation installation;
    RecordingNotices notices;
    qint64 accountId = 0;
    qint64 otherId = 0;

    void SetUp() override
    {
        accountId = addAccount(kAccount);
        otherId = addAccount(kOther);
    }

    static qint64 addAccount(const QString &number)
    {
        TableRecord row(QStringLiteral("Accounts"));
        row.setValue(QStringLiteral("Designation"), number);
        row.setValue(QStringLiteral("Balance"), 1.0);
        return row.insert();
    }

    qint64 addDocument(qint64 account, const QString &status = QStringLiteral("Отправлен"))
    {
        TableRecord row(QStringLiteral("Documents"));
        row.setValue(QStringLiteral("AccountID"), account);
        row.setValue(QStringLiteral("DocClass"), 101);
        row.setValue(QStringLiteral("DocNumber"), 17);
        row.setValue(QStringLiteral("Amount"), 150.0);
        row.setValue(QStringLiteral("Status"), status);
        return row.insert();
    }

    static QString reference(qint64 rowId, int dataTab)
    {
        return DocumentReference(rowId, dataTab);
    }

    QList<ProcessedMessage> process(const QStringList &messages)
    {
        for (const QString &message : messages)
            AddInBoxMessage(message);
        return ProcessInBox(notices).messages;
    }

    static QVariant value(const QString &sql) { return OpenQuery(sql)->value(0); }
    static qint64 count(const QString &sql) { return ScalarInt(sql); }
};

QString statement(const QString &account, const QString &closingLine)
{
    QStringList body{QStringLiteral("ACCOUNT: ") + account,
                     QStringLiteral("CREATED: 20240131 18:05"),
                     QStringLiteral("Дата: 01.01.2024 - 31.01.2024")};
    if (!closingLine.isEmpty())
        body.append(closingLine);
    return envelope(QStringLiteral("STATEMENT OF ACCOUNT"), body);
}

TEST_F(InboxTest, StatementsStoreTheirClosingBalance)
{
    struct Case
    {
        const char *name;
        QString closing;
        QVariant balance;
        QVariant balanceDate;
    };
    const QList<Case> cases{
        {"date, colon, amount", QStringLiteral("Исходящий остаток на 31.01.2024: 1411234.56"),
         1411234.56, QStringLiteral("2024-01-31 00:00:00")},
        {"blank before the colon, thousands blanks",
         QStringLiteral("Исходящий остаток на 30.01.2024 : 1 234.50"), 1234.5,
         QStringLiteral("2024-01-30 00:00:00")},
        {"inside a drawn table", QStringLiteral("|Исходящий остаток на 29.01.2024: -15.00 |"),
         -15.0, QStringLiteral("2024-01-29 00:00:00")},
        {"no closing line", QString(), 0.0, QVariant()},
        {"unreadable amount and date", QStringLiteral("Исходящий остаток на вчера: много"), 0.0,
         QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto done = process({statement(kAccount, c.closing)});
        ASSERT_EQ(done.size(), 1);
        EXPECT_EQ(done[0].subject, QStringLiteral("STATEMENT OF ACCOUNT"));
        EXPECT_EQ(done[0].result,
                  QStringLiteral("statement %1 balance %2")
                      .arg(kAccount, QString::number(c.balance.toDouble(), 'f', 2)));
        const auto account = OpenQuery(
            QStringLiteral("SELECT Balance, BalanceDate FROM Accounts WHERE ID=%1").arg(accountId));
        EXPECT_DOUBLE_EQ(account->field(0).asFloat(), c.balance.toDouble());
        EXPECT_EQ(account->value(1), c.balanceDate);
        const auto stored = OpenQuery(QStringLiteral("SELECT Title, TheDate, Created, Statement "
                                                     "FROM Statements ORDER BY ID DESC"));
        EXPECT_EQ(stored->value(0).toString(), QStringLiteral("Выписка 01.01.2024 - 31.01.2024"));
        EXPECT_EQ(stored->value(1), c.balanceDate);
        EXPECT_EQ(stored->value(2).toString(), QStringLiteral("2024-01-31 18:05:00"));
        // The envelope text, every line filled to 144 columns.
        const QStringList lines = stored->value(3).toString().split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines[0].size(), 144);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral(";TALIRON7")));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), cases.size());
}

TEST_F(InboxTest, ABalanceNoAccountCanHaveIsNotStored)
{
    for (const char *closing : {"922337203685420.00", "1e308", "-1000000000000.00"}) {
        SCOPED_TRACE(closing);
        notices.log.clear();
        const auto done = process({statement(
            kAccount, QStringLiteral("Исходящий остаток на 31.01.2024: ") + QLatin1String(closing))});
        EXPECT_EQ(done[0].result, QStringLiteral("statement %1 balance refused").arg(kAccount));
        EXPECT_DOUBLE_EQ(
            value(QStringLiteral("SELECT Balance FROM Accounts WHERE ID=%1").arg(accountId)).toDouble(),
            1.0);
        ASSERT_EQ(notices.log.size(), 1);
        EXPECT_TRUE(notices.log[0].contains(QStringLiteral("не принят")));
    }
    // The statements themselves are kept.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Statements")), 3);
}

TEST_F(InboxTest, StatementOfAnUnknownAccountIsDroppedButMarked)
{
    const auto done = process(
        {statement(QStringLiteral("40702810000000000099"),
                   QStringLiteral("Исходящий остаток на 31.01.2024: 5.00"))});
    EXPECT_EQ(done[0].result, QStringLiteral("statement 40702810000000000099 unknown account"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Statements")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 1);
}

TEST_F(InboxTest, StatementThatCannotBeStoredIsShownAndTheBalanceStillSet)
{
    RefuseWrites(QStringLiteral("Statements"), QStringLiteral("INSERT"),
                 QStringLiteral("no room for statements"));
    const auto done =
        process({statement(kAccount, QStringLiteral("Исходящий остаток на 31.01.2024: 42.00"))});
    EXPECT_EQ(done[0].result, QStringLiteral("statement %1 balance 42.00").arg(kAccount));
    ASSERT_EQ(notices.errors.size(), 1);
    EXPECT_TRUE(notices.errors[0].contains(QStringLiteral("no room for statements")));
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT Balance FROM Accounts WHERE ID=%1").arg(accountId)).toDouble(),
        42.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 1);
}

TEST_F(InboxTest, RowsWithoutAKnownKindAreOnlyMarked)
{
    const auto done = process({QStringLiteral("просто текст без конверта"),
                               envelope(QStringLiteral("Statement of account"), {}),
                               envelope(QStringLiteral("RE.DOC"), {QStringLiteral("<re/>")})});
    ASSERT_EQ(done.size(), 3);
    EXPECT_EQ(done[0].result, QStringLiteral("skipped"));
    EXPECT_EQ(done[1].result, QStringLiteral("skipped")); // the subject is compared exactly
    EXPECT_EQ(done[2].result, QStringLiteral("skipped"));
    const auto rows = OpenQuery(QStringLiteral("SELECT Subject, Processed FROM InBox ORDER BY ID"));
    EXPECT_EQ(rows->value(0).toString(), QString());
    rows->next();
    EXPECT_EQ(rows->value(0).toString(), QStringLiteral("Statement of account"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed=0")), 0);
}

TEST_F(InboxTest, EmptyMessageIsMarkedWithAnEmptySubject)
{
    TableRecord row(QStringLiteral("InBox"));
    row.setValue(QStringLiteral("Subject"), QStringLiteral("old"));
    row.setValue(QStringLiteral("Message"), QString());
    row.insert();
    ProcessInBox(notices);
    // "update inbox set processed=true": the subject stays as it was.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 1);
}

TEST_F(InboxTest, NoticeIsShownAfterItsRowIsCommitted)
{
    process({envelope(QStringLiteral("MSG"), {QStringLiteral("Уважаемый клиент!"),
                                               QStringLiteral("Банк работает до 15:00.")}),
             envelope(QStringLiteral("!MESSAGE"), {QStringLiteral("Второе")})});
    ASSERT_EQ(notices.notices.size(), 2);
    EXPECT_TRUE(notices.notices[0].startsWith(QStringLiteral("Поступило сообщение из банка\n")));
    EXPECT_TRUE(notices.notices[0].contains(QStringLiteral("Банк работает до 15:00.")));
    EXPECT_EQ(notices.committedAtNotice, (QList<bool>{true, true}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 2);
}

// What the bank writes reaches a window or a terminal without control
// characters: an escape sequence, a bell, a C1 code; line breaks and tabs stay.
TEST_F(InboxTest, NoticeReachesTheUserWithoutControlCharacters)
{
    const QString esc(QChar(0x1B));
    process({envelope(QStringLiteral("MSG"),
                      {esc + QStringLiteral("]0;чужой заголовок") + QChar(0x07) + esc +
                           QStringLiteral("[2J") + esc + QStringLiteral("[31mВнимание") +
                           QChar(0x9B) + QStringLiteral("\tдо 15:00") + QChar(0x08)})});
    ASSERT_EQ(notices.notices.size(), 1);
    const QString shown = notices.notices[0];
    EXPECT_TRUE(shown.contains(QStringLiteral("]0;чужой заголовок[2J[31mВнимание\tдо 15:00")))
        << shown.toStdString();
    for (const QChar c : shown)
        EXPECT_TRUE(c == u'\n' || c == u'\r' || c == u'\t' || c.category() != QChar::Other_Control)
            << int(c.unicode());
}

QString reply(const QString &uid, const QString &status, const QString &dataAttrs,
              const QString &server = QStringLiteral("<server date=\"20240305 10:11:12\"/>"))
{
    return envelope(QStringLiteral("re.doc"),
                    {QStringLiteral("<re><rec uid=\"%1\" re=\"%2\"><data %3/>%4</rec></re>")
                         .arg(uid, status, dataAttrs, server)});
}

TEST_F(InboxTest, ReplySetsStatusColumnsAndHistory)
{
    const qint64 doc = addDocument(accountId);
    const QString ref = reference(doc, RefTabDocuments);
    const auto done = process(
        {reply(ref, QStringLiteral("Проведен 05.03.2024"),
               QStringLiteral("icon=\"OK\" color=\"3487029\" complydate=\"05.03.2024\"")),
         // Lines of XML split over the message as the bank may write them.
         envelope(QStringLiteral("re.xml"),
                  {QStringLiteral("<re>"), QStringLiteral("<rec uid=\"%1\" re=\"Исполнен\">").arg(ref),
                   QStringLiteral("<data receivedate=\"06.03.2024\"/></rec>"),
                   QStringLiteral("</re>")})});
    EXPECT_EQ(done[0].result, QStringLiteral("reply doc %1 Проведен 05.03.2024").arg(doc));
    const auto row = OpenQuery(QStringLiteral("SELECT Status, IconName, Color, complydate, "
                                              "receivedate FROM Documents WHERE ID=%1")
                                   .arg(doc));
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("Исполнен"));
    EXPECT_EQ(row->value(1).toString(), QStringLiteral("OK"));
    EXPECT_EQ(row->value(2).toLongLong(), 3487029);
    EXPECT_EQ(row->value(3).toString(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(row->value(4).toString(), QStringLiteral("06.03.2024"));
    // One history row: the second reply has no server element.
    const auto history = OpenQuery(
        QStringLiteral("SELECT DocumentID, Status, IconName, MessageDate FROM DocEvents"));
    ASSERT_EQ(history->recordCount(), 1);
    EXPECT_EQ(history->value(0).toLongLong(), doc);
    EXPECT_EQ(history->value(1).toString(), QStringLiteral("Проведен 05.03.2024"));
    EXPECT_EQ(history->value(2).toString(), QStringLiteral("OK"));
    EXPECT_EQ(history->value(3).toString(), QStringLiteral("2024-03-05 10:11:12"));
}

TEST_F(InboxTest, ReplyWithAnUnknownReferenceChangesNothingButTheHistory)
{
    const qint64 doc = addDocument(accountId);
    const auto done = process({reply(QStringLiteral("0001.nosuchreference"),
                                     QStringLiteral("Проведен"), QStringLiteral("icon=\"OK\""))});
    EXPECT_EQ(done[0].result, QStringLiteral("reply unknown reference 0001.nosuchreference"));
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Documents WHERE ID=%1").arg(doc)).toString(),
              QStringLiteral("Отправлен"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=0")), 1);
}

// A reply changes the status, colour, icon and the bank's own dates and
// marks; every other column is the client's. Each value is converted to its
// column's type, one that is not of it is skipped, and the status always
// applies (on a server database a wrong type would otherwise lose it).
TEST_F(InboxTest, ReplySetsOnlyTheColumnsARepliesIsFor)
{
    struct Case
    {
        const char *what;
        QString attrs;
        QStringList skipped; // named in the log
        QString color;       // afterwards
        QString iconName;
    };
    const QList<Case> cases{
        {"document columns",
         QStringLiteral("docnumber=\"abc\" AccountID=\"%1\" amount=\"5\" Sign=\"1\" "
                        "Direction=\"1\" DocClass=\"0\" ReadOnly=\"0\" Details=\"x\" "
                        "BeneficiaryAccount=\"40702810700000000666\" id=\"1\"")
             .arg(otherId),
         {QStringLiteral("docnumber"), QStringLiteral("AccountID"), QStringLiteral("amount"),
          QStringLiteral("Sign"), QStringLiteral("BeneficiaryAccount"), QStringLiteral("id")},
         QStringLiteral("7"), QStringLiteral("SENT")},
        {"no columns at all",
         QStringLiteral("xmlns:status=\"x\" nosuchcolumn=\"1\" status.x=\"2\""),
         {QStringLiteral("nosuchcolumn")}, QStringLiteral("7"), QStringLiteral("SENT")},
        {"values not of their type",
         QStringLiteral("color=\"красный\" evdate=\"вчера\" icon=\"OK\""),
         {QStringLiteral("color"), QStringLiteral("evdate")}, QStringLiteral("7"),
         QStringLiteral("OK")},
        {"a colour beyond any colour", QStringLiteral("color=\"99999999999\""),
         {QStringLiteral("color")}, QStringLiteral("7"), QStringLiteral("SENT")},
        {"the reply's own columns", QStringLiteral("color=\" 255 \" icon=\"REFUSED\" ev=\"x\""),
         {}, QStringLiteral("255"), QStringLiteral("REFUSED")},
    };
    const qint64 doc = addDocument(accountId);
    const QString ref = reference(doc, RefTabDocuments);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExecSQL(QStringLiteral("UPDATE Documents SET Status='Отправлен', Color=7, IconName='SENT', "
                               "Sign=-1, Direction=0, ReadOnly=1, TheDate=#03/05/2024# WHERE ID=%1")
                    .arg(doc));
        notices.log.clear();
        const auto done = process({reply(ref, QStringLiteral("Исполнен"), c.attrs)});
        EXPECT_EQ(done[0].result, QStringLiteral("reply doc %1 Исполнен").arg(doc));
        const auto row = OpenQuery(
            QStringLiteral("SELECT Status, DocNumber, AccountID, Amount, Sign, Direction, DocClass, "
                           "ReadOnly, Details, BeneficiaryAccount, Color, IconName FROM Documents "
                           "WHERE ID=%1")
                .arg(doc));
        EXPECT_EQ(row->value(0).toString(), QStringLiteral("Исполнен"));
        EXPECT_EQ(row->value(1).toLongLong(), 17);
        EXPECT_EQ(row->value(2).toLongLong(), accountId);
        EXPECT_DOUBLE_EQ(row->value(3).toDouble(), 150.0);
        EXPECT_DOUBLE_EQ(row->value(4).toDouble(), -1.0);
        EXPECT_EQ(row->value(5).toInt(), 0);
        EXPECT_EQ(row->value(6).toInt(), 101);
        EXPECT_NE(row->value(7).toInt(), 0);
        EXPECT_TRUE(row->value(8).isNull());
        EXPECT_TRUE(row->value(9).isNull());
        EXPECT_EQ(row->value(10).toString(), c.color);
        EXPECT_EQ(row->value(11).toString(), c.iconName);
        const QString log = notices.log.join(QLatin1Char('\n'));
        for (const QString &name : c.skipped)
            EXPECT_TRUE(log.contains(QStringLiteral("\"%1\"").arg(name))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("не применен"))) << log.toStdString();
        // The document's number still counts: the next order is not numbered 1.
        EXPECT_EQ(NextDocNumber(accountId, 101, QDate(2024, 3, 5)), 18);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
}

TEST_F(InboxTest, ReplyEvdateIsStoredAsADate)
{
    struct Case
    {
        QString text;
        QVariant stored;
    };
    const QList<Case> cases{
        {QStringLiteral("20240305 10:11:12"), QStringLiteral("2024-03-05 10:11:12")},
        {QStringLiteral("20240305"), QStringLiteral("2024-03-05 00:00:00")},
        {QStringLiteral("05.03.2024"), QStringLiteral("2024-03-05 00:00:00")},
        {QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05 00:00:00")},
        {QStringLiteral("2024-03-05T10:11:12"), QStringLiteral("2024-03-05 10:11:12")},
        // Not a date: the column keeps its value and the rest applies.
        {QStringLiteral("1); drop table Documents;--"), QStringLiteral("2000-01-01 00:00:00")},
        {QStringLiteral("31.02.2024"), QStringLiteral("2000-01-01 00:00:00")},
    };
    const qint64 doc = addDocument(accountId);
    const QString ref = reference(doc, RefTabDocuments);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ExecSQL(QStringLiteral("UPDATE Documents SET evdate=#01/01/2000# WHERE ID=%1").arg(doc));
        process({reply(ref, QStringLiteral("Принят"),
                       QStringLiteral("evdate=\"%1\" ev=\"x\"").arg(c.text.toHtmlEscaped()))});
        EXPECT_EQ(value(QStringLiteral("SELECT evdate FROM Documents WHERE ID=%1").arg(doc)),
                  c.stored);
        EXPECT_EQ(value(QStringLiteral("SELECT ev FROM Documents WHERE ID=%1").arg(doc)).toString(),
                  QStringLiteral("x"));
    }
}

TEST_F(InboxTest, ReplyAboutACertificateLeavesThePaymentWithTheSameId)
{
    const qint64 doc = addDocument(accountId);
    TableRecord certificate(QStringLiteral("v138_svo"));
    certificate.setValue(QStringLiteral("ID"), doc); // the same ID as the payment
    certificate.setValue(QStringLiteral("Status"), QStringLiteral("На отправку"));
    certificate.insert();
    const QString ref = reference(doc, RefTabV138Svo);
    const auto done = process({reply(ref, QStringLiteral("Справка принята банком"),
                                     QStringLiteral("icon=\"OK\" receivedate=\"05.03.2024\""))});
    EXPECT_EQ(done[0].result,
              QStringLiteral("reply v138_svo %1 Справка принята банком").arg(doc));
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM v138_svo WHERE ID=%1").arg(doc)).toString(),
              QStringLiteral("Справка принята банком"));
    EXPECT_EQ(value(QStringLiteral("SELECT IconName FROM v138_svo WHERE ID=%1").arg(doc)).toString(),
              QStringLiteral("OK"));
    const auto payment = OpenQuery(
        QStringLiteral("SELECT Status, IconName, receivedate FROM Documents WHERE ID=%1").arg(doc));
    EXPECT_EQ(payment->value(0).toString(), QStringLiteral("Отправлен"));
    EXPECT_TRUE(payment->value(1).isNull());
    EXPECT_TRUE(payment->value(2).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocEvents")), 0);
}

TEST_F(InboxTest, BrokenRepliesEndQuietly)
{
    const qint64 doc = addDocument(accountId);
    const QString ref = reference(doc, RefTabDocuments);
    const auto done = process(
        {envelope(QStringLiteral("re.doc"), {QStringLiteral("<re><rec uid=\"%1\" re=\"x\"></re>")
                                                 .arg(ref)}),
         envelope(QStringLiteral("re.doc"), {QStringLiteral("no xml here")}),
         envelope(QStringLiteral("re.doc"), {QStringLiteral("<re><other/></re>")})});
    EXPECT_EQ(done[0].result, QStringLiteral("reply unreadable"));
    EXPECT_EQ(done[1].result, QStringLiteral("reply without <re>"));
    EXPECT_EQ(done[2].result, QStringLiteral("reply without rec"));
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Documents WHERE ID=%1").arg(doc)).toString(),
              QStringLiteral("Отправлен"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0")), 3);
}

QString entry(qint64 serverId, qint64 tlServerId, const QString &paymentAttrs,
              const QString &payer, const QString &payee, const QString &extra = {})
{
    return QStringLiteral("<document serverID=\"%1\" tlserverID=\"%2\"%3>"
                          "<payment %4><sender><name>Плательщик</name><inn>7701234567</inn>"
                          "<kpp>770101001</kpp><account>%5</account><bic>044525999</bic>"
                          "<bankname>Bank Test</bankname><bankcab>30101810400000000999</bankcab>"
                          "</sender><beneficiary><name>Получатель</name><inn>7702345678</inn>"
                          "<kpp>770201001</kpp><account>%6</account><bic>044525999</bic>"
                          "<bankname>Bank Test</bankname><bankcab>30101810400000000999</bankcab>"
                          "</beneficiary><details>Оплата по счету 5</details>"
                          "<tax><taxdrawerstatus>01</taxdrawerstatus><cbc>18210102010011000110</cbc>"
                          "<oktmo>45000000</oktmo><taxreason>ТП</taxreason>"
                          "<taxperiod>МС.03.2024</taxperiod><taxdocnumber>0</taxdocnumber>"
                          "<taxdocdate>0</taxdocdate><taxpaytkind>0</taxpaytkind><uin>0</uin>"
                          "</tax></payment></document>")
        .arg(serverId)
        .arg(tlServerId)
        .arg(extra, paymentAttrs, payer, payee);
}

QString paymentList(const QString &account, const QStringList &entries)
{
    QStringList body{QStringLiteral("<payments account=\"%1\">").arg(account)};
    body += entries;
    body.append(QStringLiteral("</payments>"));
    return envelope(QStringLiteral("SYNC"), body);
}

const QString kGoodPayment = QStringLiteral(
    "docnumber=\"17\" docdate=\"20240305\" amount=\"150.00\" priority=\"5\" thedate=\"06.03.2024\"");

TEST_F(InboxTest, PaymentListCreatesDocumentsByExecution)
{
    const auto done = process({paymentList(
        kAccount, {entry(101, 0, kGoodPayment, kAccount, kOther),
                   entry(102, 700102, kGoodPayment, kOther, kAccount)})});
    EXPECT_EQ(done[0].result, QStringLiteral("payments 2 new 0 updated"));
    const auto rows = OpenQuery(QStringLiteral(
        "SELECT ReferenceID, Status, Direction, IconName, Color, Sign, ReadOnly, Caption, "
        "AccountID, DocNumber, TheDate, Amount, Queue, Details, Stp, F104, F110, Uin, "
        "ComplyDate, OriginatorBankCA FROM Documents ORDER BY ID"));
    ASSERT_EQ(rows->recordCount(), 2);
    // Not executed yet: no date in the status, no icon; a debit received
    // from the bank (direction 1).
    EXPECT_EQ(rows->value(0).toString(), QStringLiteral("101"));
    EXPECT_EQ(rows->value(1).toString(), QStringLiteral("Проведен"));
    EXPECT_EQ(rows->value(2).toInt(), 1);
    EXPECT_EQ(rows->value(3).toString(), QString());
    EXPECT_EQ(rows->value(4).toLongLong(), 3487029);
    EXPECT_DOUBLE_EQ(rows->value(5).toDouble(), -1.0);
    EXPECT_EQ(rows->value(6).toInt(), 1);
    EXPECT_EQ(rows->value(7).toString(), QStringLiteral("ПЛАТЕЖНЫЙ ДОКУМЕНТ"));
    EXPECT_EQ(rows->value(8).toLongLong(), accountId);
    EXPECT_EQ(rows->value(9).toLongLong(), 17);
    EXPECT_EQ(rows->value(10).toString(), QStringLiteral("2024-03-05 00:00:00"));
    EXPECT_DOUBLE_EQ(rows->value(11).toDouble(), 150.0);
    EXPECT_EQ(rows->value(12).toInt(), 5);
    EXPECT_EQ(rows->value(13).toString(), QStringLiteral("Оплата по счету 5"));
    EXPECT_EQ(rows->value(14).toString(), QStringLiteral("01"));
    EXPECT_EQ(rows->value(15).toString(), QStringLiteral("18210102010011000110"));
    EXPECT_EQ(rows->value(16).toString(), QStringLiteral("0"));
    EXPECT_EQ(rows->value(17).toString(), QStringLiteral("0"));
    EXPECT_EQ(rows->value(18).toString(), QStringLiteral("06.03.2024"));
    EXPECT_EQ(rows->value(19).toString(), QStringLiteral("30101810400000000999"));
    rows->next();
    // Executed: the date in the status, the icon "OK"; a credit, received
    // like every payment the workstation did not prepare.
    EXPECT_EQ(rows->value(1).toString(), QStringLiteral("Проведен 06.03.2024"));
    EXPECT_EQ(rows->value(2).toInt(), 1);
    EXPECT_EQ(rows->value(3).toString(), QStringLiteral("OK"));
    EXPECT_EQ(rows->value(4).toLongLong(), 9145227);
    EXPECT_DOUBLE_EQ(rows->value(5).toDouble(), 1.0);
}

TEST_F(InboxTest, SecondListUpdatesTheSameDocument)
{
    process({paymentList(kAccount, {entry(101, 0, kGoodPayment, kAccount, kOther)})});
    const auto done =
        process({paymentList(kAccount, {entry(101, 700101, kGoodPayment, kAccount, kOther)})});
    EXPECT_EQ(done[0].result, QStringLiteral("payments 0 new 1 updated"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT IconName FROM Documents")).toString(),
              QStringLiteral("OK"));
}

TEST_F(InboxTest, OwnPaymentIsFoundByItsReferenceAndCompleted)
{
    const qint64 doc = addDocument(accountId);
    const QString ref = reference(doc, RefTabDocuments);
    // A certificate whose reference the bank might confuse is never touched.
    const auto done = process({paymentList(
        kAccount,
        {entry(55, 700055, kGoodPayment, kAccount, kOther, QStringLiteral(" ref=\"%1\"").arg(ref))})});
    EXPECT_EQ(done[0].result, QStringLiteral("payments 0 new 1 updated"));
    const auto row = OpenQuery(
        QStringLiteral("SELECT ReferenceID, IconName, Originator FROM Documents WHERE ID=%1").arg(doc));
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("55"));
    EXPECT_EQ(row->value(1).toString(), QStringLiteral("OK"));
    EXPECT_EQ(row->value(2).toString(), QStringLiteral("Плательщик"));
}

TEST_F(InboxTest, TransferBetweenOwnAccountsIsOneDocumentInEach)
{
    process({paymentList(kAccount, {entry(77, 700077, kGoodPayment, kAccount, kOther)}),
             paymentList(kOther, {entry(77, 700077, kGoodPayment, kAccount, kOther)})});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE AccountID=%1 AND Sign<0")
                        .arg(accountId)),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE AccountID=%1 AND Sign>0")
                        .arg(otherId)),
              1);
}

// A list names one account: a reference of a document kept on another
// account (the bank's other leg of a currency order, a wrong list) never
// moves or changes that document; the entry is a payment of the list's own.
TEST_F(InboxTest, ListOfOneAccountNeverTouchesAnotherAccountsDocument)
{
    const qint64 transfer = addDocument(otherId, QStringLiteral("На отправку"));
    ExecSQL(QStringLiteral("UPDATE Documents SET Amount=3350, ReadOnly=0 WHERE ID=%1").arg(transfer));
    const QString ref = reference(transfer, RefTabDocuments);
    const auto done = process({paymentList(
        kAccount, {entry(60, 700060,
                         QStringLiteral("docnumber=\"17\" docdate=\"20240305\" amount=\"1.00\""),
                         kAccount, kOther, QStringLiteral(" ref=\"%1\"").arg(ref))})});
    EXPECT_EQ(done[0].result, QStringLiteral("payments 1 new 0 updated"));
    const auto kept = OpenQuery(
        QStringLiteral("SELECT AccountID, Amount, Status, ReadOnly, ReferenceID FROM Documents "
                       "WHERE ID=%1")
            .arg(transfer));
    EXPECT_EQ(kept->value(0).toLongLong(), otherId);
    EXPECT_DOUBLE_EQ(kept->value(1).toDouble(), 3350.0);
    EXPECT_EQ(kept->value(2).toString(), QStringLiteral("На отправку"));
    EXPECT_EQ(kept->value(3).toInt(), 0);
    EXPECT_TRUE(kept->value(4).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE AccountID=%1 AND "
                                   "ReferenceID='60' AND Amount=1")
                        .arg(accountId)),
              1);
    // Handed the document directly, the writer still leaves it where it is.
    TMetaDocument record;
    record.SourceAccount = kAccount;
    record.ServerID = 62;
    record.Amount = 2.0;
    const qint64 written = WritePaymentDocument(transfer, accountId, record);
    EXPECT_NE(written, transfer);
    EXPECT_EQ(value(QStringLiteral("SELECT AccountID FROM Documents WHERE ID=%1").arg(transfer))
                  .toLongLong(),
              otherId);
    // The same list for the document's own account completes it.
    process({paymentList(kOther, {entry(61, 700061, kGoodPayment, kOther, kAccount,
                                        QStringLiteral(" ref=\"%1\"").arg(ref))})});
    EXPECT_EQ(value(QStringLiteral("SELECT ReferenceID FROM Documents WHERE ID=%1").arg(transfer))
                  .toString(),
              QStringLiteral("61"));
}

// A payment the bank lists that the workstation did not prepare (a credit
// from another client, a debit made elsewhere) is received: the filter of
// incoming documents shows it, and its number never counts in the client's
// numbering. The client's own order keeps its place there after the list.
TEST_F(InboxTest, PaymentsOfTheBanksListAreReceivedAndKeepOutOfTheNumbering)
{
    const qint64 own = addDocument(accountId, QStringLiteral("Отправлен"));
    ExecSQL(QStringLiteral("UPDATE Documents SET DocNumber=106, TheDate=#03/05/2024# WHERE ID=%1")
                .arg(own));
    const QString ref = reference(own, RefTabDocuments);
    const auto credit = [](int number) {
        return QStringLiteral("docnumber=\"%1\" docdate=\"20240305\" amount=\"77.50\"")
            .arg(number);
    };
    process({paymentList(kAccount,
                         {entry(70, 700070, credit(777), kOther, kAccount),
                          entry(71, 0, credit(999), kAccount, kOther),
                          entry(72, 0, credit(106), kAccount, kOther,
                                QStringLiteral(" ref=\"%1\"").arg(ref))})});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE Direction=1 AND "
                                   "ReferenceID IN ('70','71')")),
              2);
    EXPECT_EQ(value(QStringLiteral("SELECT Direction FROM Documents WHERE ID=%1").arg(own)).toInt(),
              0);
    EXPECT_EQ(NextDocNumber(accountId, 101, QDate(2024, 3, 5)), 107);
}

TEST_F(InboxTest, UnreadableEntrySkipsOnlyItself)
{
    const QList<QString> bad{
        QStringLiteral("docnumber=\"\" docdate=\"20240305\" amount=\"1\" priority=\"5\""),
        QStringLiteral("docnumber=\"1\" docdate=\"35.13.2024\" amount=\"1\" priority=\"5\""),
        QStringLiteral("docnumber=\"1\" docdate=\"20240305\" amount=\"1,5\" priority=\"5\""),
        QStringLiteral("docnumber=\"1\" docdate=\"20240305\" amount=\"1\" priority=\"пятая\""),
        QStringLiteral("docnumber=\"1\" docdate=\"20240305\" amount=\"1\" thedate=\"завтра\""),
        // Numbers beyond anything real.
        QStringLiteral("docnumber=\"1\" docdate=\"20240305\" amount=\"1e308\" priority=\"5\""),
        QStringLiteral("docnumber=\"1\" docdate=\"20240305\" amount=\"922337203685420\""),
        QStringLiteral("docnumber=\"1\" docdate=\"20240305\" amount=\"-5.00\""),
        QStringLiteral("docnumber=\"99999999999\" docdate=\"20240305\" amount=\"1\""),
        QStringLiteral("docnumber=\"-3\" docdate=\"20240305\" amount=\"1\""),
        QStringLiteral("docnumber=\"1\" docdate=\"20240305\" amount=\"1\" priority=\"4294967301\""),
    };
    for (const QString &attrs : bad) {
        SCOPED_TRACE(attrs.toStdString());
        ExecSQL(QStringLiteral("DELETE FROM Documents"));
        notices.log.clear();
        const auto done = process({paymentList(
            kAccount, {entry(1, 0, kGoodPayment, kAccount, kOther),
                       entry(2, 0, attrs, kAccount, kOther),
                       entry(3, 700003, kGoodPayment, kOther, kAccount)})});
        EXPECT_EQ(done[0].result, QStringLiteral("payments 2 new 0 updated 1 skipped"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE ReferenceID IN "
                                       "('1','3')")),
                  2);
        ASSERT_EQ(notices.log.size(), 1);
        EXPECT_TRUE(notices.log[0].contains(QStringLiteral("запись 2 пропущена")));
    }
}

TEST_F(InboxTest, ListOfAnUnknownAccountWritesNothing)
{
    const qint64 doc = addDocument(accountId);
    const QString ref = reference(doc, RefTabDocuments);
    const auto done = process({paymentList(
        QStringLiteral("40702810000000000099"),
        {entry(5, 7, kGoodPayment, kAccount, kOther, QStringLiteral(" ref=\"%1\"").arg(ref))})});
    EXPECT_EQ(done[0].result, QStringLiteral("payments 40702810000000000099 unknown account"));
    EXPECT_EQ(value(QStringLiteral("SELECT AccountID FROM Documents WHERE ID=%1").arg(doc)).toLongLong(),
              accountId);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
}

TEST_F(InboxTest, RowAndItsChangesCommitTogether)
{
    const QString s = statement(kAccount, QStringLiteral("Исходящий остаток на 31.01.2024: 7.00"));
    AddInBoxMessage(s);
    const qint64 second = AddInBoxMessage(s);
    // The processed mark of the second row fails, as a full disk would.
    RefuseWrites(QStringLiteral("InBox"), QStringLiteral("UPDATE"), QStringLiteral("disk full"),
                 QStringLiteral("new.ID=%1").arg(second));
    EXPECT_THROW(ProcessInBox(notices), DbError);
    EXPECT_FALSE(Database::current().inTransaction());
    const qint64 statementsAfterFailure = count(QStringLiteral("SELECT COUNT(*) FROM Statements"));
    const qint64 markedAfterFailure =
        count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed<>0"));
    // Whatever was committed is exactly what was marked.
    EXPECT_EQ(statementsAfterFailure, markedAfterFailure);
    EXPECT_LT(markedAfterFailure, 2);

    AllowWrites(QStringLiteral("InBox"));
    ProcessInBox(notices);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Statements")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed=0")), 0);
}

QString messageFile(const QString &name)
{
    QFile file(testDataPath(QStringLiteral("messages/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return fromCp1251(file.readAll());
}

// The bank's own messages, as the simulator sends them.
TEST_F(InboxTest, MessagesOfTheBank)
{
    struct Case
    {
        QString file;
        QString result; // %1: the document the message's reference names
        QString icon;   // of that document afterwards; empty: not looked at
    };
    const QList<Case> cases{
        {QStringLiteral("bank-reply-accepted.txt"), QStringLiteral("reply doc %1 Принят банком"),
         QStringLiteral("INPROGRESS")},
        {QStringLiteral("bank-reply-refused.txt"),
         QStringLiteral("reply doc %1 Отказано банком: нет подписи"), QStringLiteral("REFUSED")},
        {QStringLiteral("bank-reply-executed.txt"),
         QStringLiteral("reply doc %1 Проведен 13.12.2026"), QStringLiteral("OK")},
        {QStringLiteral("bank-statement.txt"),
         QStringLiteral("statement 40702810600000000001 balance 927.50"), QString()},
        {QStringLiteral("bank-sync.txt"), QStringLiteral("payments 1 new 1 updated"),
         QStringLiteral("OK")},
        {QStringLiteral("bank-sync-bad-entry.txt"),
         QStringLiteral("payments 1 new 1 updated 1 skipped"), QStringLiteral("OK")},
        {QStringLiteral("bank-notice.txt"), QStringLiteral("notice"), QString()},
    };
    static const QRegularExpression uid(QStringLiteral("(?:uid|ref)=\"([^\"]+)\""));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ExecSQL(QStringLiteral("DELETE FROM Documents"));
        ExecSQL(QStringLiteral("DELETE FROM refs"));
        const QString text = messageFile(c.file);
        ASSERT_FALSE(text.isEmpty());
        // The document the bank's reference names.
        const qint64 doc = addDocument(accountId);
        const QString ref = uid.match(text).captured(1);
        if (!ref.isEmpty())
            ExecSQL(QStringLiteral("INSERT INTO refs (referenceID, datatab, dataid, p) VALUES "
                                   "('%1', 1, %2, 7)")
                        .arg(ref)
                        .arg(doc));
        const auto done = process({text});
        ASSERT_EQ(done.size(), 1);
        EXPECT_EQ(done[0].result,
                  c.result.contains(QStringLiteral("%1")) ? c.result.arg(doc) : c.result);
        if (!c.icon.isEmpty()) {
            EXPECT_EQ(value(QStringLiteral("SELECT IconName FROM Documents WHERE ID=%1").arg(doc))
                          .toString(),
                      c.icon);
        }
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Balance FROM Accounts WHERE ID=%1").arg(accountId))
                  .toDouble(),
              927.5);
    EXPECT_EQ(notices.notices.size(), 1);
}

TEST(BankDateTime, Forms)
{
    EXPECT_EQ(ParseBankDateTime(QStringLiteral("20240305 10:11:12")),
              QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
    EXPECT_EQ(ParseBankDateTime(QStringLiteral("05.03.2024 10:11")),
              QDateTime(QDate(2024, 3, 5), QTime(10, 11)));
    EXPECT_EQ(ParseBankDateTime(QStringLiteral("2024-03-05 10:11:12")),
              QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
    for (const char *bad : {"", "2024", "20241305", "20240305x", "5.3.2024", "yesterday"})
        EXPECT_FALSE(ParseBankDateTime(QString::fromLatin1(bad)).isValid()) << bad;
}

} // namespace
