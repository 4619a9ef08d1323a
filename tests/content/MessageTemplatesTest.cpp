// The message templates of the installation, filled by the program's own
// builders for documents of every class, and read back as the bank reads them.
#include "ContentSupport.h"
#include "common/TestInstallation.h"

#include "app/MainData.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "data/AmountWords.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MetaParser.h"
#include "exchange/TextTemplate.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The rouble account also serves as the originator of 202 and as the charges and rouble accounts
// of the currency classes.
const QString RoubleAccount = QStringLiteral("40702810900000000001");
const QString DollarAccount = QStringLiteral("40702840500000000002");
// Longer than any line of a message: it must still arrive whole.
const QString LongPayee =
    QStringLiteral("Общество с ограниченной ответственностью «Производственно-коммерческая фирма "
                   "Северные технологии и промышленное оборудование» филиал в городе Архангельске");

// Inserts an account with only its designation set and returns the new row id.
qint64 addAccount(const QString &designation)
{
    TableRecord row(QStringLiteral("Accounts"));
    row.setValue(QStringLiteral("Designation"), designation);
    return row.insert();
}

// A document of the class with every field its message carries.
qint64 addDocument(qint64 accountId, int docClass)
{
    TableRecord row(QStringLiteral("Documents"));
    // Column names are Latin-1 literals, so the helper converts them once here.
    auto set = [&row](const char *column, const QVariant &value) {
        row.setValue(QString::fromLatin1(column), value);
    };
    set("AccountID", accountId);
    set("DocClass", docClass);
    set("Direction", 0);
    set("Sign", -1);
    set("DocNumber", 4127);
    set("TheDate", QDate(2024, 3, 5));
    set("Amount", 1234567.89);
    set("OperType", 1);
    set("Queue", 5);
    set("uid", QStringLiteral("0042.0123456789abcdefghijklmnopqrstuv"));
    set("Originator", QStringLiteral("ООО \"Ромашка\""));
    set("OriginatorINN", QStringLiteral("7701234567"));
    set("OriginatorKPP", QStringLiteral("770101001"));
    set("OriginatorBank", QStringLiteral("ПАО \"БАНК\"\r\nг. Москва"));
    set("OriginatorBankBIC", QStringLiteral("044525999"));
    set("OriginatorBankCA", QStringLiteral("30101810400000000999"));
    set("Beneficiary", LongPayee);
    set("BeneficiaryINN", QStringLiteral("2901234567"));
    set("BeneficiaryKPP", QStringLiteral("290101001"));
    set("BeneficiaryAccount", QStringLiteral("40702810600000000077"));
    set("BeneficiaryBank", QStringLiteral("ОТДЕЛЕНИЕ АРХАНГЕЛЬСК"));
    set("BeneficiaryBankBIC", QStringLiteral("041117001"));
    set("BeneficiaryBankCA", QStringLiteral("30101810500000000601"));
    set("Details",
        QStringLiteral("Оплата по договору поставки No.17 от 01.02.2024 за оборудование, "
                       "в том числе НДС 20% - 205761.32 руб.\r\nСчет 88"));
    // 101 gets the rouble account and tax fields. Every other class gets currency fields, with the
    // rouble account as originator only for 202.
    if (docClass == 101) {
        set("OriginatorAccount", RoubleAccount);
        set("Stp", QStringLiteral("01"));
        set("F104", QStringLiteral("18210102010011000110"));
        set("F105", QStringLiteral("45382000"));
        set("F106", QStringLiteral("ТП"));
        set("F107", QStringLiteral("МС.02.2024"));
        set("F108", QStringLiteral("0"));
        set("F109", QStringLiteral("0"));
        set("Uin", QStringLiteral("18200000000000000001"));
    } else {
        set("Currency", QStringLiteral("USD"));
        set("OriginatorAccount", docClass == 202 ? RoubleAccount : DollarAccount);
        set("Originator", QStringLiteral("ROMASHKA LLC\r\nINN 7701234567\r\nMOSCOW, LENINA 1"));
        set("Beneficiary", QStringLiteral("NORTHERN TECH GMBH\r\nHAMBURG, HAFENSTRASSE 5"));
        set("Details", QStringLiteral("INVOICE 55 OF 01.02.2024\r\nEQUIPMENT"));
        set("Intermediary", QStringLiteral("DEUTSCHE BANK AG\r\nFRANKFURT"));
        set("PayThru", QStringLiteral("COMMERZBANK AG\r\nHAMBURG"));
        set("beneficiarybankcountrycode", QStringLiteral("276"));
        set("beneficiarycountrycode", QStringLiteral("276"));
        set("charges", QStringLiteral("OUR"));
        set("chargesaccount", RoubleAccount);
        set("codeVO", QStringLiteral("11100"));
        set("proxypositionandfio", QStringLiteral("Главный бухгалтер Иванова И.И."));
        set("proxyphone", QStringLiteral("+7 495 123-45-67"));
        set("OKPO", QStringLiteral("12345678"));
        set("Address", QStringLiteral("г. Москва, ул. Ленина, д. 1"));
        set("AmountRub", 0.0);
        set("BeneficiaryAccount", DollarAccount);
        set("contractnumber", QStringLiteral("K-17"));
        set("contractdate", QDate(2023, 12, 1));
        set("gtdnumber1", QStringLiteral("10702020/010224/0001234"));
        set("SubDocNumber", QStringLiteral("311"));
        set("SubDocDate", QDate(2024, 3, 4));
        set("subdocamount", 5000.0);
        set("Subdoccurrency", QStringLiteral("USD"));
        set("amountsell", 2000.0);
        set("amountmove", 3000.0);
        set("accountRub", RoubleAccount);
        set("accountVal", DollarAccount);
        set("AccountTRA", QStringLiteral("40702840800000000003"));
    }
    return row.insert();
}

// Each test starts from a fresh content installation with one rouble and one dollar account.
struct MessageTemplates : ::testing::Test
{
    TestInstallation inst{contentSeedFolders()};
    qint64 rouble = 0;
    qint64 dollar = 0;

    // The settings are written before LoadSettingsPool, so the loaded pool holds the client name
    // and number the builders read.
    void SetUp() override
    {
        rouble = addAccount(RoubleAccount);
        dollar = addAccount(DollarAccount);
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО \"Ромашка\""));
        SetSetting(QStringLiteral("client.number"), QStringLiteral("42"));
        LoadSettingsPool();
    }
};

// The message as the bank reads it.
TMetaParser envelope(const QString &message)
{
    // Parses the message the way the bank side reads it, to get subject, keys and texts.
    return TMetaParser::fromText(message);
}

// simplified() turns each run of whitespace, CR LF included, into one space. Text wrapped over
// several lines then compares as one line.
QString words(const QString &text)
{
    return text.simplified();
}

} // namespace

// Each name must have a row of type 1 with CR LF line ends only. Every name except 1C.EXPORT must
// also be framed by YZYZ and NNNN.
TEST_F(MessageTemplates, StoredForEveryNameTheProgramAsksFor)
{
    for (const char16_t *sid : {u"RURPAY", u"201", u"202", u"203", u"204", u"STOPPAY", u"STMTREQ",
                                u"SYNCREQ", u"MSG", u"1C.EXPORT"}) {
        const auto row =
            OpenQuery(QStringLiteral("SELECT [Template], [type] FROM [Templates] WHERE [SID]=") +
                      QuotedStr(QString::fromUtf16(sid)));
        ASSERT_FALSE(row->eof()) << u8(sid);
        EXPECT_EQ(row->value(1).toInt(), 1) << u8(sid);
        const QString text = row->value(0).toString();
        // Lines end with CR LF, and only so.
        EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n"))) << u8(sid);
        EXPECT_EQ(text.count(QLatin1Char('\r')), text.count(QStringLiteral("\r\n"))) << u8(sid);
        if (QString::fromUtf16(sid) != QStringLiteral("1C.EXPORT")) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("YZYZ\r\n"))) << u8(sid);
            EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nNNNN"))) << u8(sid);
        }
    }
}

// A misspelt marker would leave its field blank without a word: every
// marker must name a value its builder provides.
TEST_F(MessageTemplates, EveryMarkerNamesAValueOfItsBuilder)
{
    // Gathers the names a document marker may use: the view's column names, lower-cased, plus
    // three computed values.
    QSet<QString> documentValues;
    {
        // WHERE 1=0 returns no rows but still gives the column list.
        const auto view = OpenQuery(QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE 1=0"));
        for (int i = 0; i < view->fieldCount(); ++i)
            documentValues.insert(view->fieldDef(i).name.toLower());
        for (const char *extra : {"taxstring", "amount.sp", "amountbc.sp"})
            documentValues.insert(QString::fromLatin1(extra));
    }
    const QSet<QString> settings{QStringLiteral("client.name"), QStringLiteral("client.number"),
                                 QStringLiteral("client.inn"), QStringLiteral("version"),
                                 QStringLiteral("today")};
    const QSet<QString> request{QStringLiteral("originator"), QStringLiteral("date1"),
                                QStringLiteral("date2")};
    const QSet<QString> text{QStringLiteral("message"), QStringLiteral("thedate")};
    // The export's own names start with '@', which keeps them apart from document columns.
    const QSet<QString> export1c{QStringLiteral("@account"), QStringLiteral("@date"),
                                 QStringLiteral("@time")};
    const struct
    {
        const char16_t *sid;
        QSet<QString> names;
    } cases[] = {
        {u"RURPAY", documentValues},      {u"201", documentValues},
        {u"202", documentValues},         {u"203", documentValues},
        {u"204", documentValues},         {u"STOPPAY", documentValues},
        {u"STMTREQ", request + settings}, {u"SYNCREQ", request + settings},
        {u"MSG", text + settings},        {u"1C.EXPORT", documentValues + export1c + settings},
    };
    // Each template's markers are found with the wide right limit and checked against its
    // builder's names, lower-cased on both sides.
    for (const auto &c : cases) {
        QStringList lines = TemplateLines(
            ScalarText(QStringLiteral("SELECT [Template] FROM [Templates] WHERE [SID]=") +
                       QuotedStr(QString::fromUtf16(c.sid))));
        const auto fields = FindTemplateFields(lines, TemplateRightLimitWide);
        // A template with no markers, or an empty text from a failed lookup, fails here.
        EXPECT_FALSE(fields.isEmpty()) << u8(c.sid);
        for (const TTemplateField &field : fields) {
            EXPECT_TRUE(c.names.contains(field.ValueName.toLower()))
                << u8(c.sid) << ": <" << field.ValueName.toStdString() << ">";
        }
    }
}

TEST_F(MessageTemplates, DocumentMessagesCarryEveryFieldTheBankReads)
{
    // roubleModule picks both the account the document is filed under and the template name asked
    // for.
    const struct
    {
        int docClass;
        bool roubleModule;
        const char16_t *subject;
        std::initializer_list<std::pair<const char *, const char16_t *>> keys;
    } cases[] = {
        {101,
         true,
         u"PAYMENT.RUR",
         {{"DocNumber:", u"4127"},
          {"TheDate:", u"05.03.2024"},
          {"Amount:", u"1234567.89"},
          {"Queue:", u"5"},
          {"OperType:", u"01"},
          {"OriginatorAccount:", u"40702810900000000001"},
          {"Originator:", u"ООО \"Ромашка\""},
          {"OriginatorINN:", u"7701234567"},
          {"OriginatorKPP:", u"770101001"},
          {"OriginatorBank:", u"ПАО \"БАНК\" г. Москва"},
          {"OriginatorBankBIC:", u"044525999"},
          {"OriginatorBankCA:", u"30101810400000000999"},
          {"BeneficiaryINN:", u"2901234567"},
          {"BeneficiaryKPP:", u"290101001"},
          {"BeneficiaryAccount:", u"40702810600000000077"},
          {"BeneficiaryBank:", u"ОТДЕЛЕНИЕ АРХАНГЕЛЬСК"},
          {"BeneficiaryBankBIC:", u"041117001"},
          {"BeneficiaryBankCA:", u"30101810500000000601"},
          {"Stp:", u"01"},
          {"F104:", u"18210102010011000110"},
          {"F105:", u"45382000"},
          {"F106:", u"ТП"},
          {"F107:", u"МС.02.2024"},
          {"F108:", u"0"},
          {"F109:", u"0"},
          {"UIN:", u"18200000000000000001"},
          {"UID:", u"0042.0123456789abcdefghijklmnopqrstuv"}}},
        {201,
         false,
         u"PAYMENT.MT100",
         {{"DocNumber:", u"4127"},
          {"Currency:", u"USD"},
          {"Amount:", u"1234567.89"},
          {"OriginatorAccount:", u"40702840500000000002"},
          {"BeneficiaryAccount:", u"40702840500000000002"},
          {"BeneficiaryCountry:", u"276"},
          {"Charges:", u"OUR"},
          {"codeVO:", u"11100"}}},
        {202,
         false,
         u"V/BUY",
         {{"DocNumber:", u"4127"},
          {"Amount:", u"1234567.89"},
          {"OriginatorAccount:", u"40702810900000000001"},
          {"BeneficiaryAccount:", u"40702840500000000002"},
          {"contractNumber:", u"K-17"},
          {"contractDate:", u"01.12.2023"}}},
        {203,
         false,
         u"V/SELL",
         {{"TheDate:", u"05.03.2024"},
          {"Currency:", u"USD"},
          {"OriginatorAccount:", u"40702840500000000002"}}},
        {204,
         false,
         u"V/MOVE",
         {{"SubDocNumber:", u"311"},
          {"SubDocDate:", u"04.03.2024"},
          {"subdocamount:", u"5000.00"},
          {"amountsell:", u"2000.00"},
          {"amountmove:", u"3000.00"},
          {"AccountTRA:", u"40702840800000000003"},
          {"accountRub:", u"40702810900000000001"}}},
    };
    // Each class is built from the SID that TemplateSidForDocClass gives and read back as the bank
    // would.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.docClass);
        const qint64 id = addDocument(c.roubleModule ? rouble : dollar, c.docClass);
        QString message;
        ASSERT_TRUE(
            BuildDocumentMessage(id, TemplateSidForDocClass(c.docClass, c.roubleModule), message));
        // No '<' or '>' may remain, so every marker was filled.
        EXPECT_FALSE(message.contains(QLatin1Char('<')) || message.contains(QLatin1Char('>')))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("\r\nNNNN\r\n")));

        const TMetaParser bank = envelope(message);
        ASSERT_TRUE(bank.EnvelopeFound());
        EXPECT_EQ(bank.EnvelopeSubject(), QString::fromUtf16(c.subject));
        EXPECT_EQ(bank.KeyValue(QStringLiteral("DocumentID:")), QString::number(id));
        // "DocumentID:" closes the header: the body's first key follows it.
        int idLine = 0, bodyLine = 0, position = 0;
        ASSERT_TRUE(bank.FindKey(QStringLiteral("DocumentID:"), &idLine, &position));
        ASSERT_TRUE(bank.FindKey(QStringLiteral("DocNumber:"), &bodyLine, &position));
        EXPECT_LT(idLine, bodyLine);
        for (const auto &[key, value] : c.keys)
            EXPECT_EQ(bank.KeyValue(QString::fromLatin1(key)), QString::fromUtf16(value)) << key;
        // Only the start of GTD1 is checked: the declaration number followed by ';'.
        if (c.docClass == 202) {
            EXPECT_TRUE(bank.KeyValue(QStringLiteral("GTD1:"))
                            .startsWith(QStringLiteral("10702020/010224/0001234;")));
        }
    }
}

TEST_F(MessageTemplates, RoublePaymentHoldsLongTextsWholeAndTheTaxString)
{
    const qint64 id = addDocument(rouble, 101);
    QString message;
    ASSERT_TRUE(BuildDocumentMessage(id, QStringLiteral("RURPAY"), message));
    // Texts longer than a line continue in the rows of their box.
    QString joined = message;
    // The '|' box borders are dropped before whitespace is collapsed, so text split over a box's
    // rows joins up again.
    joined.remove(QLatin1Char('|'));
    joined = words(joined);
    EXPECT_TRUE(joined.contains(LongPayee)) << message.toStdString();
    EXPECT_TRUE(joined.contains(AmountInWords(1234567.89)));
    // The CR LF before "Счет 88" becomes a single space after words().
    EXPECT_TRUE(joined.contains(QStringLiteral("в том числе НДС 20% - 205761.32 руб. Счет 88")));
    // The tax string keeps its column widths and bare separators.
    EXPECT_TRUE(message.contains(
        QStringLiteral("\r\n18210102010011000110|45382000   |ТП|МС.02.2024|0              "
                       "|0         |\r\n")))
        << message.toStdString();
    // No line of the message runs past the template width.
    for (const QString &line : TemplateLines(message))
        EXPECT_LE(line.size(), TemplateLineWidth) << line.toStdString();
}

// The stop message quotes the document's lines behind "> " but leaves out its DocumentID and
// SUBJECT lines. It must contain a single NNNN, as its last line.
TEST_F(MessageTemplates, StopPaymentQuotesItsDocumentAndNamesIt)
{
    const qint64 id = addDocument(rouble, 101);
    QString message;
    ASSERT_TRUE(BuildStopPaymentMessage(id, message));
    EXPECT_FALSE(message.contains(QStringLiteral("{SourceDocument}")));
    EXPECT_FALSE(message.contains(QLatin1Char('<')));
    const QStringList lines = TemplateLines(message);
    EXPECT_EQ(lines.count(QStringLiteral("NNNN")), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("NNNN"));
    EXPECT_TRUE(lines.contains(QStringLiteral("> DocNumber:           4127")));
    EXPECT_TRUE(lines.contains(QStringLiteral("> F104:                18210102010011000110")));
    EXPECT_FALSE(message.contains(QStringLiteral("> DocumentID:")));
    EXPECT_FALSE(message.contains(QStringLiteral("> SUBJECT:")));

    const TMetaParser bank = envelope(message);
    EXPECT_EQ(bank.EnvelopeSubject(), QStringLiteral("STOPPAYMENT"));
    // What the bank finds the withdrawn document by.
    EXPECT_EQ(bank.KeyValue(QStringLiteral("DocNumber:")), QStringLiteral("4127"));
    EXPECT_EQ(bank.KeyValue(QStringLiteral("Amount:")), QStringLiteral("1234567.89"));
    EXPECT_EQ(bank.KeyValue(QStringLiteral("OriginatorAccount:")), RoubleAccount);
    EXPECT_EQ(bank.KeyValue(QStringLiteral("UID:")),
              QStringLiteral("0042.0123456789abcdefghijklmnopqrstuv"));
}

// Both request builders share one signature, so a table of function pointers covers them.
TEST_F(MessageTemplates, RequestsAndTextMessage)
{
    const QDate first(2024, 1, 1), last(2024, 1, 31);
    const struct
    {
        const char16_t *subject;
        bool (*build)(qint64, const QDate &, const QDate &, QString &);
    } requests[] = {{u"STMTREQ", &BuildStatementRequest}, {u"SYNCREQ", &BuildSyncRequest}};
    for (const auto &r : requests) {
        QString message;
        ASSERT_TRUE(r.build(rouble, first, last, message));
        EXPECT_FALSE(message.contains(QLatin1Char('<'))) << message.toStdString();
        const TMetaParser bank = envelope(message);
        EXPECT_EQ(bank.EnvelopeSubject(), QString::fromUtf16(r.subject));
        EXPECT_EQ(bank.KeyValue(QStringLiteral("Originator:")), RoubleAccount);
        EXPECT_EQ(bank.KeyValue(QStringLiteral("Date1:")), QStringLiteral("01.01.2024"));
        EXPECT_EQ(bank.KeyValue(QStringLiteral("Date2:")), QStringLiteral("31.01.2024"));
        // The "42" comes from the client.number setting written in SetUp.
        EXPECT_EQ(bank.KeyValue(QStringLiteral("ClientNumber:")), QStringLiteral("42"));
    }

    // A letter of several lines, one of them longer than a message line.
    const QString longLine =
        QString(QStringLiteral("очень длинная строка письма ")).repeated(6).trimmed();
    QString message;
    ASSERT_TRUE(BuildTextMessage(QStringLiteral("Добрый день!\r\n") + longLine +
                                     QStringLiteral("\r\nС уважением"),
                                 message));
    const TMetaParser bank = envelope(message);
    EXPECT_EQ(bank.EnvelopeSubject(), QStringLiteral("MSG"));
    EXPECT_EQ(bank.KeyValue(QStringLiteral("TheDate:")),
              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // Any literal backslash-n pairs are removed after collapsing whitespace, so the check does not
    // depend on how the envelope marks line breaks.
    QString body = words(bank.EnvelopeText());
    body.remove(QStringLiteral("\\n"));
    EXPECT_TRUE(
        body.contains(QStringLiteral("Добрый день! ") + longLine + QStringLiteral(" С уважением")))
        << message.toStdString();
}

// The longest name and purpose the payment window takes, in long words, reach
// the bank whole: the message is read back before it is queued, and a text
// its rows could not hold would be refused.
TEST_F(MessageTemplates, LongestTextsOfThePaymentWindowFitTheirRows)
{
    // Appends "Производство-" plus the current length plus a space until the size is reached, for
    // example "Производство-0 " (15 characters) then "Производство-15 ". The text is cut to size
    // and trimmed, and the same size always gives the same text.
    const auto longText = [](int size) {
        QString text;
        while (text.size() < size)
            text += QStringLiteral("Производство-") + QString::number(text.size()) + u' ';
        return text.left(size).trimmed();
    };
    const qint64 id = addDocument(rouble, 101);
    // Updates only these three columns of the existing row, found by its ID.
    TableRecord change(QStringLiteral("Documents"));
    change.setValue(QStringLiteral("Originator"), longText(160));
    change.setValue(QStringLiteral("Beneficiary"), longText(160));
    change.setValue(QStringLiteral("Details"), longText(210));
    change.update(QStringLiteral("ID"), id);
    QString message;
    ASSERT_NO_THROW(BuildDocumentMessage(id, QStringLiteral("RURPAY"), message));
    const TMetaParser bank = envelope(message);
    // MessageText gathers each key's text from all its rows, so the full 160 and 210 characters
    // must come back unchanged.
    EXPECT_EQ(bank.MessageText(QStringLiteral("Originator:")), longText(160));
    EXPECT_EQ(bank.MessageText(QStringLiteral("Beneficiary:")), longText(160));
    EXPECT_EQ(bank.MessageText(QStringLiteral("Details:")), longText(210));
    QString stop;
    ASSERT_NO_THROW(BuildStopPaymentMessage(id, stop));
    // The quoted document in the stop message must carry the long payee whole as well.
    EXPECT_EQ(envelope(stop).MessageText(QStringLiteral("Beneficiary:")), longText(160));
}
