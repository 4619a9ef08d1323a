// A payment goes to the bank only when the bank's reader gives back, from the
// message's Windows-1251 bytes, what the document says: the shipped payment
// template, real documents, the queue command of the documents list.
#include "common/TestInstallation.h"
#include "content/ContentSupport.h"

#include "app/MainData.h"

#include "data/Codepage.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DocumentQueue.h"
#include "documents/PaymentOrder.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MessageValueCheck.h"
#include "exchange/MetaParser.h"
#include "exchange/TextTemplate.h"

#include <gtest/gtest.h>

namespace {

const QString RoubleAccount = QStringLiteral("40702810900000000001");
const QString PayeeAccount = QStringLiteral("40702810600000000077");
const QString PlantedAccount = QStringLiteral("40702810700000000666");
// Fills the first row of a name or purpose (columns 22 to 78) to the last
// column, so that the next word begins a row of its own.
const QString FullRow = QStringLiteral("ООО Бета Ромашка-Ромашка-Ромашка-Ромашка-Ромашка-Ромашка-");

struct ReadBack : ::testing::Test
{
    TestInstallation inst{contentSeedFolders()};
    qint64 account = 0;

    void SetUp() override
    {
        TableRecord row(QStringLiteral("Accounts"));
        row.setValue(QStringLiteral("Designation"), RoubleAccount);
        account = row.insert();
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО \"Ромашка\""));
        LoadSettingsPool();
    }

    // A rouble order as the payment dialog stores it, one column changed
    // as it stands (an older row, or a row another program wrote).
    qint64 addOrder(const QString &column, const QString &value)
    {
        TableRecord row(QStringLiteral("Documents"));
        const QList<QPair<const char *, QVariant>> columns = {
            {"AccountID", account},
            {"DocClass", 101},
            {"Direction", 0},
            {"DocNumber", 17},
            {"TheDate", QDate(2024, 3, 5)},
            {"Amount", 250000.0},
            {"OperType", 1},
            {"Queue", 5},
            {"Originator", QStringLiteral("ООО \"Ромашка\"")},
            {"OriginatorINN", QStringLiteral("7701234567")},
            {"OriginatorAccount", RoubleAccount},
            {"Beneficiary", QStringLiteral("ООО Бета")},
            {"BeneficiaryINN", QStringLiteral("7707083893")},
            {"BeneficiaryAccount", PayeeAccount},
            {"BeneficiaryBank", QStringLiteral("ПАО БЕТА")},
            {"BeneficiaryBankBIC", QStringLiteral("044525999")},
            {"BeneficiaryBankCA", QStringLiteral("30101810400000000999")},
            {"Details", QStringLiteral("Оплата по счету 5")},
            {"Uin", QStringLiteral("0")},
        };
        for (const auto &[name, v] : columns)
            row.setValue(QString::fromLatin1(name), v);
        row.setValue(column, value);
        return row.insert();
    }

    static QString outBoxMessage(qint64 documentId)
    {
        return ScalarText(QStringLiteral("SELECT Message FROM OutBox WHERE DocumentID=") +
                          IntToText(documentId));
    }
};

} // namespace

// Each row: a value typed into one field; whether the order is queued; what
// the refusal names; and, for a queued order, the key whose value the bank
// must read exactly as the document has it.
TEST_F(ReadBack, AnOrderIsQueuedOnlyWhenTheBankReadsWhatItSays)
{
    const struct
    {
        const char *column;
        QString value;
        bool queued;
        const char16_t *named; // the refusal names this field
    } cases[] = {
        // The planted account: the conversion to the code page drops the
        // zero-width space, and the wrapped row begins with the key.
        {"Beneficiary", FullRow + QStringLiteral(" BeneficiaryAccount\u200b: ") + PlantedAccount,
         false, u"Получатель"},
        {"Beneficiary", FullRow + QStringLiteral(" BeneficiaryAccount\u2060: ") + PlantedAccount,
         false, u"Получатель"},
        {"Beneficiary", FullRow + QStringLiteral(" BeneficiaryAccount: ") + PlantedAccount, false,
         u"BeneficiaryAccount:"},
        {"Details", FullRow + QStringLiteral(" UIN: 18200000000000000666"), false,
         u"Назначение платежа"},
        {"Details", FullRow + QStringLiteral(" UIN\ufeff: 18200000000000000666"), false,
         u"Назначение платежа"},
        // A field of one line cannot take a second one.
        {"BeneficiaryAccount", PayeeAccount + QStringLiteral("\r\nNNNN"), false, u"NNNN"},
        {"BeneficiaryAccount", PayeeAccount + QStringLiteral("\r\nDetails: x"), false,
         u"одной строкой"},
        // A purpose longer than its rows would reach the bank cut.
        {"Details", QString(20, u'x').append(u' ').repeated(20), false, u"не помещается"},
        // Texts that only look like keys: the bank still reads every field.
        {"Details", QStringLiteral("Queue: вне очереди"), true, nullptr},
        {"Details", QStringLiteral("за товар\r\nNNNN\r\nYZYZ"), true, nullptr},
        {"Details", QStringLiteral("Оплата по счету № NNNN-1"), true, nullptr},
        {"Details", QStringLiteral("Оплата + доставка | склад"), true, nullptr},
        // Characters of the code page beyond ASCII and the plain Russian letters.
        {"Details", QStringLiteral("Ёлка № 5 «ёж» — 10 € § ±"), true, nullptr},
        {"Beneficiary", QStringLiteral("ООО Бета BeneficiaryAccount: ") + PlantedAccount, true,
         nullptr},
        {"Beneficiary", QStringLiteral("ООО \"Лютик\": партнеры"), true, nullptr},
        {"Details", QStringLiteral("оплата по счету 5\r\nот 01.03.2024: в т.ч. НДС"), true,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + ": " + c.value.toStdString());
        const qint64 id = addOrder(QString::fromLatin1(c.column), c.value);
        const SendResult result = SendDocument(id);
        EXPECT_EQ(result.queued, c.queued) << result.reason.toStdString();
        if (!c.queued) {
            EXPECT_TRUE(result.reason.contains(QString::fromUtf16(c.named)))
                << result.reason.toStdString();
            EXPECT_TRUE(outBoxMessage(id).isEmpty());
            EXPECT_EQ(ScalarText(QStringLiteral("SELECT Status FROM Documents WHERE ID=") +
                                 IntToText(id)),
                      QString());
            continue;
        }
        // What the bank reads from the bytes that travel.
        const TMetaParser bank = TMetaParser::fromText(fromCp1251(toCp1251(outBoxMessage(id))));
        EXPECT_EQ(bank.MessageValue(QStringLiteral("BeneficiaryAccount:")), PayeeAccount);
        EXPECT_EQ(bank.MessageValue(QStringLiteral("Queue:")), QStringLiteral("5"));
        const QString key = QString::fromLatin1(c.column) + QLatin1Char(':');
        QString expected = c.value;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        EXPECT_EQ(bank.MessageText(key), expected);
    }
}

// The VAT line is a line of its own in the stored purpose; the message, whose
// template writes the purpose on one line, keeps a blank between the lines.
TEST_F(ReadBack, TheVatLineReachesTheBankAfterABlank)
{
    const QString details =
        DetailsWithVat(QStringLiteral("Оплата за канцтовары"), VatSentence(120.0, 20));
    EXPECT_EQ(details, QStringLiteral("Оплата за канцтовары\r\nВ том числе НДС 20%: 20.00 руб."));
    const qint64 id = addOrder(QStringLiteral("Details"), details);
    ASSERT_TRUE(SendDocument(id).queued);
    const TMetaParser bank = TMetaParser::fromText(outBoxMessage(id));
    EXPECT_EQ(bank.MessageText(QStringLiteral("Details:")),
              QStringLiteral("Оплата за канцтовары В том числе НДС 20%: 20.00 руб."));
}

TEST(TextTemplateFormat, NoCrLfTurnsEveryLineBreakIntoOneBlank)
{
    const struct
    {
        const char16_t *text;
        const char16_t *written;
    } cases[] = {
        {u"за канцтовары\r\nВ том числе НДС", u"за канцтовары В том числе НДС"},
        {u"за канцтовары\nВ том числе НДС", u"за канцтовары В том числе НДС"},
        {u"за канцтовары\rВ том числе НДС", u"за канцтовары В том числе НДС"},
        {u"a\r\n\r\nb", u"a  b"},
        {u"одна строка", u"одна строка"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            FormatTemplateValue(DataValue(QString::fromUtf16(c.text)), QStringLiteral("%nocrlf")),
            QString::fromUtf16(c.written));
    }
}

// The bank's reader of a value the workstation wrote: an escaped "+" or "|"
// belongs to the value, an unescaped one ends it; a long value goes on over
// the rows below, a written line break ends a line of it.
TEST(MetaParserValues, EscapedStopsAndContinuedRows)
{
    const TMetaParser parser = TMetaParser::fromText(
        QStringLiteral("YZYZ\r\n"
                       "Beneficiary:         ООО \\+ партнеры \\| склад                |\r\n"
                       "                     второй ряд                              |\r\n"
                       "Details:             строка 1\\n                             |\r\n"
                       "                     строка 2                                |\r\n"
                       "Account:             407 + 123\r\n"
                       "NNNN\r\n"));
    EXPECT_EQ(parser.MessageValue(QStringLiteral("Beneficiary:")),
              QStringLiteral("ООО + партнеры | склад"));
    EXPECT_EQ(parser.MessageText(QStringLiteral("Beneficiary:")),
              QStringLiteral("ООО + партнеры | склад второй ряд"));
    EXPECT_EQ(parser.MessageText(QStringLiteral("Details:")), QStringLiteral("строка 1\nстрока 2"));
    EXPECT_EQ(parser.MessageValue(QStringLiteral("Account:")), QStringLiteral("407"));
    // The reader of received messages keeps the backslash.
    EXPECT_EQ(parser.KeyValue(QStringLiteral("Beneficiary:")), QStringLiteral("ООО \\"));
}
