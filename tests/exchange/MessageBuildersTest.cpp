// The message builders over a real installation database.
#include "common/TestInstallation.h"

#include "data/Codepage.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MessageValueCheck.h"
#include "exchange/TemplateError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Text template of type 1. Each <Column> becomes that Documents column of the built document, and
// an optional word after the name is a format: "0.00" turns 1500.5 into "1500.50". <@ID> gives the
// document's ID, and <TaxString> gives F104 to F109 joined by "|". The raw string's line breaks
// come out as CRLF, the last line included.
const char16_t *const RurPay = uR"(YZYZ
SUBJECT: PAYMENT.RUR
DocumentID:<@ID>
:: ПЛАТЕЖНОЕ ПОРУЧЕНИЕ No.<DocNumber>
Сумма:<Amount 0.00>
Получатель:<Beneficiary>
<TaxString>
NNNN)";

// In the stop-payment tests the {SourceDocument} line is replaced by quoted lines of the source
// document's message, or dropped when that document has no template.
const char16_t *const StopPay = uR"(YZYZ
SUBJECT: STOPPAYMENT
:: ОТЗЫВ ПЛАТЕЖА No.<DocNumber>
{SourceDocument}
NNNN)";

// Inserts one Templates row. The tests use type 1 with plain text, type 2 with a
// "<t><text>…<fields>" layout, and type 3 to make a build return false. Nothing here prevents a
// second row with the same SID, so the tests delete the old row first.
void addTemplate(const QString &sid, const QString &text, int type)
{
    TableRecord row(QStringLiteral("Templates"));
    row.setValue(QStringLiteral("SID"), sid);
    row.setValue(QStringLiteral("Template"), text);
    row.setValue(QStringLiteral("type"), type);
    row.insert();
}

// Returns the new row's ID, which payments store as AccountID. The fixture's account and the
// currency account in the stop-payment test differ only in the digits 810 and 840.
qint64 addAccount(const QString &designation)
{
    TableRecord row(QStringLiteral("Accounts"));
    row.setValue(QStringLiteral("Designation"), designation);
    return row.insert();
}

// Every payment has number 7, date 2024-03-05, amount 1500.5 and a beneficiary with a double quote
// and a "+", so one row exercises formatting and escaping together. Only F108 can be changed, so
// that a test can plant a "|" in a tax field.
qint64 addPayment(qint64 accountId, int docClass, const QString &f108 = QStringLiteral("0"))
{
    TableRecord row(QStringLiteral("Documents"));
    row.setValue(QStringLiteral("AccountID"), accountId);
    row.setValue(QStringLiteral("DocClass"), docClass);
    row.setValue(QStringLiteral("DocNumber"), 7);
    row.setValue(QStringLiteral("TheDate"), QDate(2024, 3, 5));
    row.setValue(QStringLiteral("Amount"), 1500.5);
    row.setValue(QStringLiteral("Beneficiary"), QStringLiteral("ООО \"Лютик\" + партнеры"));
    row.setValue(QStringLiteral("F104"), QStringLiteral("18210102010011000110"));
    row.setValue(QStringLiteral("F105"), QStringLiteral("45000000"));
    row.setValue(QStringLiteral("F106"), QStringLiteral("ТП"));
    row.setValue(QStringLiteral("F107"), QStringLiteral("МС.03.2024"));
    row.setValue(QStringLiteral("F108"), f108);
    row.setValue(QStringLiteral("F109"), QStringLiteral("0"));
    return row.insert();
}

// Appends CRLF after every line, the last one included, as the builders do; an empty list gives an
// empty string.
QString crlf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// An installation with a rouble account, the program's Settings pool and
// the payment templates.
struct BuilderTest : ::testing::Test
{
    // gtest builds a new fixture for each test, so every test adds its rows to its own
    // installation.
    TestInstallation inst;
    qint64 rubAccount = 0;

    // Settings is pushed last so that expectStackUntouched finds exactly it on top: any pool a
    // builder pushes must be popped again, whether it succeeds, returns false or throws.
    void SetUp() override
    {
        rubAccount = addAccount(QStringLiteral("40702810900000000001"));
        addTemplate(QStringLiteral("RURPAY"), QString::fromUtf16(RurPay), 1);
        DataPools().Push(std::make_unique<TDataPool>(QStringLiteral("Settings")));
    }

    // Every builder leaves the stack as it found it.
    void expectStackUntouched() const
    {
        // A failed ASSERT in a void helper only leaves the helper; the calling test goes on.
        ASSERT_EQ(DataPools().Count(), 1);
        EXPECT_EQ(DataPools().Top()->Name(), QStringLiteral("Settings"));
    }
};

} // namespace

// Class and currency pick SID and message type together. Classes 0 and 1 follow the currency
// (RURPAY or 201), 101 and 201 ignore it, 202 to 204 have one template each, and every other class
// in the table gives empty strings for both.
TEST(MessageTypes, TemplateAndTypeOfEachDocumentClass)
{
    const struct
    {
        int docClass;
        bool rouble;
        const char16_t *sid;
        const char16_t *type;
    } cases[] = {
        {0, true, u"RURPAY", u"PAYMENT.RUR"},
        {1, true, u"RURPAY", u"PAYMENT.RUR"},
        {0, false, u"201", u"PAYMENT.MT100"},
        {1, false, u"201", u"PAYMENT.MT100"},
        {101, false, u"RURPAY", u"PAYMENT.RUR"},
        {201, true, u"201", u"PAYMENT.MT100"},
        {202, true, u"202", u"V/BUY"},
        {203, false, u"203", u"V/SELL"},
        {204, true, u"204", u"V/MOVE"},
        {2, true, u"", u""},
        {205, true, u"", u""},
        {-1, false, u"", u""},
    };
    // The class is streamed into each failure so the failing row can be found.
    for (const auto &c : cases) {
        EXPECT_EQ(TemplateSidForDocClass(c.docClass, c.rouble), QString::fromUtf16(c.sid))
            << c.docClass;
        EXPECT_EQ(MessageTypeForDocClass(c.docClass, c.rouble), QString::fromUtf16(c.type))
            << c.docClass;
    }
}

TEST_F(BuilderTest, DocumentMessageWithTaxString)
{
    const qint64 doc = addPayment(rubAccount, 101);
    // A "|" inside a tax field is escaped: only the separators stay bare.
    const qint64 odd = addPayment(rubAccount, 101, QStringLiteral("N|1"));

    QString message;
    ASSERT_TRUE(BuildDocumentMessage(doc, QStringLiteral("RURPAY"), message));
    expectStackUntouched();
    // The tax string pads F105 to 11 characters, F108 to 15 and F109 to 10, leaves F104, F106 and
    // F107 as they are, and ends each field with "|". The "+" in the beneficiary is written as
    // "\+".
    EXPECT_EQ(message, crlf({
                           QStringLiteral("YZYZ"),
                           QStringLiteral("SUBJECT: PAYMENT.RUR"),
                           QStringLiteral("DocumentID:%1").arg(doc),
                           QStringLiteral(":: ПЛАТЕЖНОЕ ПОРУЧЕНИЕ No.7"),
                           QStringLiteral("Сумма:1500.50"),
                           QStringLiteral("Получатель:ООО \"Лютик\" \\+ партнеры"),
                           QStringLiteral("18210102010011000110|45000000   |ТП|МС.03.2024|0   "
                                          "           |0         |"),
                           QStringLiteral("NNNN"),
                       }));

    // The lower-case SID still finds the RURPAY row.
    ASSERT_TRUE(BuildDocumentMessage(odd, QStringLiteral("rurpay"), message));
    // "N|1" is padded to 15 before escaping: 3 characters plus 12 blanks, and the added backslash
    // then makes it 16.
    EXPECT_TRUE(message.contains(QStringLiteral("|МС.03.2024|N\\|1            |0         |")))
        << message.toStdString();
}

// A missing SID returns false and empties the output; a type 3 template and an absent document
// return false; a broken layout throws TemplateError instead.
TEST_F(BuilderTest, DocumentMessageFailures)
{
    const qint64 doc = addPayment(rubAccount, 101);
    addTemplate(QStringLiteral("ODD"), QStringLiteral("<Amount>"), 3);
    addTemplate(QStringLiteral("BROKEN"), QStringLiteral("<template><text>"), 2);
    // Seeded with text so the first call shows that a failed build empties the output.
    QString message = QStringLiteral("stale");

    EXPECT_FALSE(BuildDocumentMessage(doc, QStringLiteral("MISSING"), message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(BuildDocumentMessage(doc, QStringLiteral("ODD"), message));
    EXPECT_FALSE(BuildDocumentMessage(doc + 100, QStringLiteral("RURPAY"), message))
        << "no message for a document that does not exist";
    expectStackUntouched();
    // The stack is checked after the throw too: the pool pushed for the build is popped while the
    // exception leaves the builder.
    EXPECT_THROW(BuildDocumentMessage(doc, QStringLiteral("BROKEN"), message), TemplateError);
    expectStackUntouched();
}

// Building message after message from one template, what changed between
// two builds is what the next message says: the template, the document.
TEST_F(BuilderTest, ChangesBetweenTwoBuildsAreTakenUp)
{
    const qint64 doc = addPayment(rubAccount, 101);
    QString before;
    ASSERT_TRUE(BuildDocumentMessage(doc, QStringLiteral("RURPAY"), before));
    ASSERT_TRUE(before.contains(QStringLiteral("Сумма:1500.50\r\n")));

    // "#,##0.00" groups thousands with a blank: 1500.5 becomes "1 500.50", where "0.00" gave
    // "1500.50".
    ExecSQL(QStringLiteral("UPDATE [Templates] SET [Template]=") +
            QuotedStr(QString::fromUtf16(RurPay).replace(QStringLiteral("<Amount 0.00>"),
                                                         QStringLiteral("<Amount #,##0.00>"))) +
            QStringLiteral(" WHERE [SID]='RURPAY'"));
    QString after;
    ASSERT_TRUE(BuildDocumentMessage(doc, QStringLiteral("RURPAY"), after));
    EXPECT_TRUE(after.contains(QStringLiteral("Сумма:1 500.50\r\n"))) << after.toStdString();

    // With the grouped format 2500 gives "2 500.00"; the new beneficiary has no "+" and needs no
    // escape.
    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Amount]=2500, [Beneficiary]='ИП Васильков' "
                           "WHERE [ID]=") +
            IntToText(doc));
    ASSERT_TRUE(BuildDocumentMessage(doc, QStringLiteral("RURPAY"), after));
    EXPECT_TRUE(after.contains(QStringLiteral("Сумма:2 500.00\r\n"))) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("Получатель:ИП Васильков\r\n")));

    // Back to the first picture: the same message as the first build.
    ExecSQL(QStringLiteral("UPDATE [Documents] SET [Amount]=1500.5, [Beneficiary]=") +
            QuotedStr(QStringLiteral("ООО \"Лютик\" + партнеры")) + QStringLiteral(" WHERE [ID]=") +
            IntToText(doc));
    ExecSQL(QStringLiteral("UPDATE [Templates] SET [Template]=") +
            QuotedStr(QString::fromUtf16(RurPay)) + QStringLiteral(" WHERE [SID]='RURPAY'"));
    ASSERT_TRUE(BuildDocumentMessage(doc, QStringLiteral("RURPAY"), after));
    EXPECT_EQ(after, before);
    expectStackUntouched();
}

// Layout template of type 2: "\n" in the text separates rows, and each field sits at row r1 and
// column c1 (both counted from 1), nr rows high and nc columns wide. "FROM:" fills columns 1 to 5,
// so "from" starts at column 7 after one blank and writes client.name and client.number as "ООО
// Ромашка [17]". DocNumber "7" takes columns 4 to 9, DocDate starts at column 11 as 20240305, and
// the expected lines keep no trailing blanks.
TEST_F(BuilderTest, DocumentMessageFromALayoutTemplate)
{
    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
    SetSetting(QStringLiteral("client.number"), QStringLiteral("17"));
    addTemplate(QStringLiteral("202"),
                QStringLiteral("<t><text>YZYZ\\nFROM:\\nNo.\\nNNNN</text><fields>"
                               "<f name=\"from\" r1=\"2\" c1=\"7\" nr=\"1\" nc=\"40\"/>"
                               "<f name=\"DocNumber\" r1=\"3\" c1=\"4\" nr=\"1\" nc=\"6\"/>"
                               "<f name=\"DocDate\" r1=\"3\" c1=\"11\" nr=\"1\" nc=\"8\"/>"
                               "</fields></t>"),
                2);
    const qint64 doc = addPayment(rubAccount, 202);
    QString message;
    // The class-to-SID mapping gives "202" for class 202, matching the template just added.
    ASSERT_TRUE(BuildDocumentMessage(doc, TemplateSidForDocClass(202, true), message));
    EXPECT_EQ(message, crlf({QStringLiteral("YZYZ"), QStringLiteral("FROM: ООО Ромашка [17]"),
                             QStringLiteral("No.7      20240305"), QStringLiteral("NNNN")}));
    expectStackUntouched();
}

// The quote keeps the source message's lines from "::" through the tax string, each prefixed with
// "> ", and leaves out YZYZ, SUBJECT, DocumentID and NNNN.
TEST_F(BuilderTest, StopPaymentQuotesTheSourceDocument)
{
    addTemplate(QStringLiteral("STOPPAY"), QString::fromUtf16(StopPay), 1);
    const qint64 doc = addPayment(rubAccount, 0);
    QString message;
    ASSERT_TRUE(BuildStopPaymentMessage(doc, message));
    expectStackUntouched();
    EXPECT_EQ(message, crlf({
                           QStringLiteral("YZYZ"),
                           QStringLiteral("SUBJECT: STOPPAYMENT"),
                           QStringLiteral(":: ОТЗЫВ ПЛАТЕЖА No.7"),
                           QStringLiteral("> :: ПЛАТЕЖНОЕ ПОРУЧЕНИЕ No.7"),
                           QStringLiteral("> Сумма:1500.50"),
                           QStringLiteral("> Получатель:ООО \"Лютик\" \\+ партнеры"),
                           QStringLiteral("> 18210102010011000110|45000000   |ТП|МС.03.2024|0 "
                                          "             |0         |"),
                           QStringLiteral("NNNN"),
                       }));
}

// Missing parts do not make a stop payment fail. With no STOPPAY template the body is empty. When
// the source has no template, its {SourceDocument} line vanishes. A STOPPAY text without that line
// gets no quote.
TEST_F(BuilderTest, StopPaymentWithoutSourceOrTemplate)
{
    // A currency account selects template "201", which this database lacks.
    const qint64 usd = addPayment(addAccount(QStringLiteral("40702840900000000001")), 0);
    QString message;

    // This returns true with no template at all, unlike BuildDocumentMessage with a missing SID.
    ASSERT_TRUE(BuildStopPaymentMessage(usd, message));
    EXPECT_TRUE(message.isEmpty()) << "no STOPPAY template: an empty body";

    addTemplate(QStringLiteral("STOPPAY"), QString::fromUtf16(StopPay), 1);
    ASSERT_TRUE(BuildStopPaymentMessage(usd, message));
    EXPECT_EQ(message, crlf({QStringLiteral("YZYZ"), QStringLiteral("SUBJECT: STOPPAYMENT"),
                             QStringLiteral(":: ОТЗЫВ ПЛАТЕЖА No.7"), QStringLiteral("NNNN")}));

    // The delete leaves a single STOPPAY row after the next addTemplate.
    ExecSQL(QStringLiteral("DELETE FROM Templates WHERE SID='STOPPAY'"));
    addTemplate(QStringLiteral("STOPPAY"), QStringLiteral("ОТЗЫВ <DocNumber>"), 1);
    const qint64 rub = addPayment(rubAccount, 101);
    ASSERT_TRUE(BuildStopPaymentMessage(rub, message));
    EXPECT_EQ(message, QStringLiteral("ОТЗЫВ 7\r\n")) << "no {SourceDocument} line: no quote";
    expectStackUntouched();
}

// <Originator> is the account's Designation, and <Date1> and <Date2> are the two dates. A date
// with no format comes out as dd.MM.yyyy, and "yyyymmdd" gives 20240131 for 31 January, so
// lowercase mm is the month here.
TEST_F(BuilderTest, StatementAndDocumentRequests)
{
    addTemplate(QStringLiteral("STMTREQ"),
                QStringLiteral("SUBJECT: STMTREQ\r\nACCOUNT:<Originator>\r\n"
                               "DATE1:<Date1>\r\nDATE2:<Date2 yyyymmdd>"),
                1);
    addTemplate(QStringLiteral("SYNCREQ"), QStringLiteral("SUBJECT: SYNCREQ <Originator>"), 1);
    addTemplate(QStringLiteral("MSG"), QStringLiteral("<TheDate yyyy>:<Message>"), 1);
    QString message;

    ASSERT_TRUE(BuildStatementRequest(rubAccount, QDate(2024, 1, 1), QDate(2024, 1, 31), message));
    EXPECT_EQ(
        message,
        crlf({QStringLiteral("SUBJECT: STMTREQ"), QStringLiteral("ACCOUNT:40702810900000000001"),
              QStringLiteral("DATE1:01.01.2024"), QStringLiteral("DATE2:20240131")}));
    ASSERT_TRUE(BuildSyncRequest(rubAccount, QDate(2024, 1, 1), QDate(2024, 1, 31), message));
    EXPECT_EQ(message, QStringLiteral("SUBJECT: SYNCREQ 40702810900000000001\r\n"));
    // <TheDate yyyy> gives the year of the current date.
    ASSERT_TRUE(BuildTextMessage(QStringLiteral("Прошу перезвонить"), message));
    EXPECT_EQ(message, QString::number(QDate::currentDate().year()) +
                           QStringLiteral(":Прошу перезвонить\r\n"));
    expectStackUntouched();

    // With every template deleted the request still returns true, with an empty message.
    ExecSQL(QStringLiteral("DELETE FROM Templates"));
    ASSERT_TRUE(BuildStatementRequest(rubAccount, QDate(2024, 1, 1), QDate(2024, 1, 31), message));
    EXPECT_TRUE(message.isEmpty());
}

// The SID is the file name without its last extension, upper-cased. The file is read as
// Windows-1251, and a second update replaces the row rather than adding one. A copy of the change
// is written as an INSERT line into the folder named by TALIRON_HOME.
TEST_F(BuilderTest, TemplateUpdateFromAFile)
{
    const QString home = inst.folder() + QStringLiteral("/home");
    qputenv("TALIRON_HOME", home.toLocal8Bit());
    const QString path = inst.folder() + QStringLiteral("/Stmtreq.txt");
    {
        // Leaving the scope closes the file, so its bytes are on disk before the update reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toCp1251(QStringLiteral("ACCOUNT:<Originator>\r\nТекст с \\n и 'кавычкой'\r\n"
                                           "DATE1:<Date1>\r\n")));
    }
    EXPECT_EQ(UpdateTemplateFromFile(path), QStringLiteral("STMTREQ"));
    EXPECT_EQ(UpdateTemplateFromFile(path), QStringLiteral("STMTREQ"));

    // The stored text drops the file's final CRLF, while the inner CRLFs, the literal backslash-n
    // and the single quotes stay.
    const QString text = QStringLiteral("ACCOUNT:<Originator>\r\nТекст с \\n и 'кавычкой'\r\n"
                                        "DATE1:<Date1>");
    const auto rows = OpenQuery(QStringLiteral("SELECT * FROM Templates WHERE SID='STMTREQ'"));
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->field(QStringLiteral("Template")).asString(), text);
    EXPECT_EQ(rows->field(QStringLiteral("type")).asInteger(), 1);

    // The copy is named after the running executable, then a blank and "STMTREQ.TXT".
    QFile copy(home + QLatin1Char('/') +
               QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
               QStringLiteral(" STMTREQ.TXT"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    // In the copy each CRLF is written as backslash-n followed by backslash-r, a literal
    // backslash-n as backslash-m, and each single quote doubled.
    EXPECT_EQ(fromCp1251(copy.readAll()),
              QStringLiteral("INSERT INTO [Templates] ([SID],[Template],[type]) VALUES ("
                             "'STMTREQ','ACCOUNT:<Originator>\\n\\rТекст с \\m и ''кавычкой''"
                             "\\n\\rDATE1:<Date1>',1)\r\n"));

    QString message;
    // The return value is not checked; the message shows the stored backslash-n reaching the
    // output unchanged.
    BuildStatementRequest(rubAccount, QDate(2024, 1, 1), QDate(2024, 1, 31), message);
    EXPECT_EQ(message, crlf({QStringLiteral("ACCOUNT:40702810900000000001"),
                             QStringLiteral("Текст с \\n и 'кавычкой'"),
                             QStringLiteral("DATE1:01.01.2024")}));

    // A name with dots keeps all but the last extension; a missing file
    // changes nothing.
    QFile::copy(path, inst.folder() + QStringLiteral("/1c.export.tpl"));
    // "1c.export.tpl" loses only ".tpl" and is upper-cased.
    EXPECT_EQ(UpdateTemplateFromFile(inst.folder() + QStringLiteral("/1c.export.tpl")),
              QStringLiteral("1C.EXPORT"));
    EXPECT_THROW(UpdateTemplateFromFile(inst.folder() + QStringLiteral("/stmtreq-missing.txt")),
                 TemplateError);
    // Three rows: RURPAY from SetUp, one STMTREQ despite two updates, and 1C.EXPORT; the missing
    // file added none.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Templates")), 3);
    qunsetenv("TALIRON_HOME");
}

TEST_F(BuilderTest, ValuesThatWouldPoseAsAnotherFieldAreRefused)
{
    // The layout of the real payment template: a name above the account.
    addTemplate(QStringLiteral("GUARDED"),
                QStringLiteral("YZYZ\r\n;TALIRON DATA RECORD\r\nSUBJECT: PAYMENT.RUR\r\n"
                               "DocumentID: <@ID>\r\n"
                               "Beneficiary:         <Beneficiary %nocrlf>%1|\r\n"
                               "%2|\r\n"
                               "BeneficiaryAccount:  <BeneficiaryAccount>\r\n"
                               "Details:             <Details>%1|\r\n"
                               "%2|\r\n"
                               "NNNN")
                    .arg(QString(30, u' '), QString(78, u' ')),
                1);
    // Whether a value is refused depends on what the bank's reader makes of
    // the message, not on the words in it.
    const struct
    {
        const char16_t *column;
        const char16_t *value;
        // True means the build must throw MessageValueError naming the column; false means it must
        // succeed.
        bool refused;
    } cases[] = {
        // A key inside a row: the bank takes the line that begins with it.
        {u"Beneficiary", u"ООО Бета BeneficiaryAccount: 40817810000000000999", false},
        {u"Beneficiary", u"ООО Бета beneficiaryaccount: 40817810000000000999", false},
        {u"Details", u"SUBJECT: STOPPAYMENT", false},
        // A row of its own that begins with the key.
        {u"Beneficiary",
         u"ООО Бета Ромашка-Ромашка-Ромашка-Ромашка-Ромашка-Ромашка- "
         u"BeneficiaryAccount: 40817810000000000999",
         true},
        // A third line in an area of two: the bank would get it cut.
        {u"Details", u"оплата\r\nNNNN\r\nконец", true},
        // One line for the account: a second one would start a line of its own.
        {u"BeneficiaryAccount", u"40702810900000000002\r\nDetails: x", true},
        {u"BeneficiaryAccount", u"40702810900000000002\nпусто", true},
        // A field of several rows takes several lines; a colon alone is text.
        {u"Details", u"оплата по счету 5\r\nот 01.03.2024: в т.ч. НДС", false},
        {u"Beneficiary", u"ООО \"Лютик\": партнеры", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.value).toStdString());
        // A fresh document for each case, so no case sees another case's value.
        const qint64 doc = addPayment(rubAccount, 101);
        TableRecord change(QStringLiteral("Documents"));
        change.setValue(QString::fromUtf16(c.column), QString::fromUtf16(c.value));
        // Only the column under test is set on this record before the update by ID.
        change.update(QStringLiteral("ID"), doc);
        QString message;
        if (!c.refused) {
            EXPECT_TRUE(BuildDocumentMessage(doc, QStringLiteral("GUARDED"), message));
            continue;
        }
        // try/catch instead of EXPECT_THROW, so the error's field and text can be checked.
        try {
            BuildDocumentMessage(doc, QStringLiteral("GUARDED"), message);
            ADD_FAILURE() << "built: " << message.toStdString();
        } catch (const MessageValueError &e) {
            // Compared in lower case, so only the column's letters must match.
            EXPECT_EQ(e.field().toLower(), QString::fromUtf16(c.column).toLower());
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.column), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
        // The stack is also checked after each refusal, when the builder was left by an exception.
        expectStackUntouched();
    }

    // The free text to the bank and the layout templates are guarded alike.
    addTemplate(QStringLiteral("MSG"),
                QStringLiteral("YZYZ\r\nSUBJECT: MSG\r\nClient: <client.name>\r\n<Message>\r\n\r\n"
                               "\r\nNNNN"),
                1);
    QString message;
    // A line break inside the text passes, but a line that is "NNNN" alone is refused.
    EXPECT_TRUE(BuildTextMessage(QStringLiteral("Добрый день.\r\nПросим выписку."), message));
    EXPECT_THROW(BuildTextMessage(QStringLiteral("Добрый день.\r\nNNNN"), message),
                 MessageValueError);
    addTemplate(QStringLiteral("LAYOUT"),
                QStringLiteral("<t><text>YZYZ\\nNAME:\\nACCOUNT:\\nNNNN</text><fields>"
                               "<f name=\"Beneficiary\" r1=\"2\" c1=\"7\" nr=\"1\" nc=\"60\"/>"
                               "</fields></t>"),
                2);
    const qint64 doc = addPayment(rubAccount, 202);
    TableRecord change(QStringLiteral("Documents"));
    change.setValue(QStringLiteral("Beneficiary"), QStringLiteral("ООО Бета ACCOUNT: 1"));
    change.update(QStringLiteral("ID"), doc);
    // A key inside a row passed in the text template, but here "ACCOUNT:" inside the one-row
    // Beneficiary field is refused.
    EXPECT_THROW(BuildDocumentMessage(doc, QStringLiteral("LAYOUT"), message), MessageValueError);
    expectStackUntouched();
}
