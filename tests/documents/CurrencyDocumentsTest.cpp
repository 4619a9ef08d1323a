// The currency documents without windows: the SWIFT-text rules of the
// transfer order, the values of new, copied and saved orders, and
// taliron-cli document new / check.
#include "common/CliProcess.h"
#include "common/CurrencyClient.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DataRecord.h"
#include "documents/DocumentRules.h"

#include <gtest/gtest.h>

namespace {

TEST(SwiftText, KeysTypedIntoAField)
{
    struct Case
    {
        char16_t typed;
        char16_t entered; // 0: dropped
    };
    const Case cases[] = {{u'a', u'A'}, {u'z', u'Z'}, {u'Q', u'Q'}, {u'7', u'7'}, {u' ', u' '},
                          {u'/', u'/'}, {u'\'', u'\''}, {u'(', u'('}, {u'ж', 0},  {u'Ж', 0},
                          {u'é', 0},    {u'É', 0},     {u'"', 0},   {u'_', 0},  {u'?', 0},
                          {u':', 0},    {13, 13},      {8, 8},      {10, 0},    {9, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(SwiftKey(QChar(c.typed)), c.entered ? QChar(c.entered) : QChar())
            << "typed U+" << std::hex << int(c.typed);
}

// Each case gives the text and caret before CutSwiftLine and what both must be afterwards; a35 is
// a line exactly at the length limit.
TEST(SwiftText, LineOverThirtyFiveIsCut)
{
    struct Case
    {
        QString before;
        int caret;
        QString after;
        int caretAfter;
    };
    const QString a35(35, u'A');
    const Case cases[] = {
        {a35, 35, a35, 35},                                         // at the limit: kept
        {a35 + u'B', 36, a35, 35},                                  // 36th typed at the end
        {u'B' + a35, 1, a35, 0},                                    // typed at the start
        {QStringLiteral("X\n") + a35 + u'B', 38, QStringLiteral("X\n") + a35, 37}, // second line
        {a35 + QStringLiteral("B\nY"), 36, a35 + QStringLiteral("\nY"), 35},
        {QString(40, u'C'), 0, QString(35, u'C'), 0}, // pasted, caret before the line
    };
    for (const Case &c : cases) {
        QString text = c.before;
        int caret = c.caret;
        // CutSwiftLine returns true exactly when it changed the text, so the expected flag comes
        // from whether before and after differ.
        EXPECT_EQ(CutSwiftLine(text, caret), c.before != c.after) << c.before.toStdString();
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(caret, c.caretAfter) << c.before.toStdString();
    }
}

// WrapSwiftLine breaks at CR LF. In the address case, "115054 G MOSKVA UL SADOVAYA D 17" is 32
// characters, and adding " OFIS" would make 37. So it breaks at that space and drops the space. A
// 40-character run without spaces is split hard into 35 and 5.
TEST(SwiftText, DefaultLinesAreWrappedAtThirtyFive)
{
    struct Case
    {
        QString line;
        QString wrapped;
    };
    const Case cases[] = {
        {QStringLiteral("7701234560"), QStringLiteral("7701234560")},
        {QStringLiteral("115054 G MOSKVA UL SADOVAYA D 17 OFIS 4"),
         QStringLiteral("115054 G MOSKVA UL SADOVAYA D 17\r\nOFIS 4")},
        {QString(35, u'A'), QString(35, u'A')},
        {QString(35, u'A') + QStringLiteral(" B"), QString(35, u'A') + QStringLiteral("\r\nB")},
        {QString(40, u'C'), QString(35, u'C') + QStringLiteral("\r\n") + QString(5, u'C')},
    };
    for (const Case &c : cases) {
        const QString wrapped = WrapSwiftLine(c.line);
        EXPECT_EQ(wrapped, c.wrapped) << c.line.toStdString();
        // Each wrapped piece is also measured against SwiftLineLength. The length rule is then
        // checked apart from the exact expected text.
        for (const QString &line : wrapped.split(QStringLiteral("\r\n")))
            EXPECT_LE(line.size(), SwiftLineLength) << c.line.toStdString();
    }
}

// CheckSwiftText reports the first bad character with a 1-based line and position. Lines split on
// CR LF and also on a bare LF. The word is bounded by spaces only, so a tab stays inside "A\tB".
// Traced: in "PAY FOR GOODS ПО CONTRACT", П is at 15. In "C D\"E", the quote is at 4. Lowercase
// "acme" fails although SwiftKey would have uppercased it while typing. Empty text passes.
TEST(SwiftText, FirstBadCharacterWithWordLineAndPosition)
{
    struct Case
    {
        QString text;
        // A line of 0 marks a case expected to pass; position, character and word are then not
        // checked.
        int line, position; // 0: passes
        QString character, word;
    };
    const Case cases[] = {
        {QStringLiteral("ACME LTD\r\nBERLIN, DE-10115 (1/2) 'X'"), 0, 0, {}, {}},
        {QString(), 0, 0, {}, {}},
        {QStringLiteral("ACME\r\nPAY FOR GOODS ПО CONTRACT"), 2, 15, QStringLiteral("П"),
         QStringLiteral("ПО")},
        {QStringLiteral("acme"), 1, 1, QStringLiteral("a"), QStringLiteral("acme")},
        {QStringLiteral("INV NO:12 X"), 1, 7, QStringLiteral(":"), QStringLiteral("NO:12")},
        {QStringLiteral("A\nB\nC D\"E"), 3, 4, QStringLiteral("\""), QStringLiteral("D\"E")},
        {QStringLiteral("A\tB"), 1, 2, QStringLiteral("\t"), QStringLiteral("A\tB")},
    };
    for (const Case &c : cases) {
        const auto failure =
            CheckSwiftText(c.text, QStringLiteral("Details"), QStringLiteral("Details"));
        // The ASSERT stops the case at a mismatch, so the failure below is never dereferenced when
        // absent.
        ASSERT_EQ(failure.has_value(), c.line != 0) << c.text.toStdString();
        if (!failure)
            continue;
        EXPECT_EQ(failure->line, c.line) << c.text.toStdString();
        EXPECT_EQ(failure->position, c.position) << c.text.toStdString();
        EXPECT_EQ(QString(failure->character), c.character);
        EXPECT_EQ(failure->word, c.word);
    }
    // message() puts the character in angle brackets and the word in quotes, each followed by a
    // bare CR. Field name, line and position follow, separated by semicolons.
    SwiftTextFailure failure;
    failure.fieldName = QStringLiteral("Pay Thru");
    failure.line = 2;
    failure.position = 4;
    failure.character = u'Ж';
    failure.word = QStringLiteral("ABЖ");
    EXPECT_EQ(failure.message(), QStringLiteral("Недопустимый символ <Ж>\r в слове \"ABЖ\"\r"
                                                "Поле: \"Pay Thru\"; Строка: 2; Позиция: 4"));
}

// Only the three exact uppercase codes have an explanation; lowercase "our" gives an empty string,
// so the match is case-sensitive.
TEST(SwiftText, ChargesExplanation)
{
    EXPECT_EQ(ChargesExplanation(QStringLiteral("OUR")), QStringLiteral("за счет перевододателя"));
    EXPECT_EQ(ChargesExplanation(QStringLiteral("BEN")), QStringLiteral("за счет бенефициара"));
    EXPECT_EQ(ChargesExplanation(QStringLiteral("SHA")),
              QStringLiteral("комисс банка - OUR, инобанков - BEN"));
    EXPECT_EQ(ChargesExplanation(QStringLiteral("our")), QString());
}

// Each test gets its own installation seeded from the default folders. SetUp keeps the id of the
// currency account made by setUpCurrencyClient. column pastes the column name in brackets and the
// id into the SQL and reads one value of a Documents row as text.
class CurrencyDocuments : public ::testing::Test
{
protected:
    void SetUp() override { usd = setUpCurrencyClient(); }
    static qint64 addAccount(const QString &designation) { return addClientAccount(designation); }
    static QString column(qint64 id, const QString &name)
    {
        return ScalarText(QStringLiteral("SELECT [") + name +
                          QStringLiteral("] FROM Documents WHERE ID=") + IntToText(id));
    }

    TestInstallation installation{DefaultSeedFolders()};
    qint64 usd = 0;
};

TEST_F(CurrencyDocuments, NewDocumentsOfEachClass)
{
    // Added only so the purchase below has a rouble account to name as its originator.
    const qint64 rub = addAccount(QStringLiteral("40702810600000000001"));
    Q_UNUSED(rub);
    // The two designations differ only in the digits 840 against 000; the second yields no
    // currency.
    EXPECT_EQ(AccountCurrency(QStringLiteral("40702840900000000002")), QStringLiteral("USD"));
    EXPECT_EQ(AccountCurrency(QStringLiteral("40702000900000000002")), QString());

    // Fields passed in override the defaults, and the date is fixed. The checks show the
    // originator taken from client settings as three CR LF lines, and the currency taken from the
    // account. Charges default to OUR, and the first order gets number 1. The originator is also
    // written back to the MT100.ORIGINATOR setting. One "Введен" event is logged.
    const qint64 mt100 = CreateCurrencyDocument(usd, DocClassMT100,
                                                {{QStringLiteral("Amount"), QStringLiteral("100")}},
                                                QDate(2024, 3, 5));
    EXPECT_EQ(column(mt100, QStringLiteral("Originator")),
              QStringLiteral("OOO ROMASHKA\r\n7701234560\r\nMOSKVA UL SADOVAYA D 17"));
    EXPECT_EQ(column(mt100, QStringLiteral("Currency")), QStringLiteral("USD"));
    EXPECT_EQ(column(mt100, QStringLiteral("charges")), QStringLiteral("OUR"));
    EXPECT_EQ(column(mt100, QStringLiteral("OriginatorAccount")),
              QStringLiteral("40702840900000000002"));
    EXPECT_EQ(column(mt100, QStringLiteral("Caption")), QStringLiteral("PAYMENT ORDER"));
    EXPECT_EQ(column(mt100, QStringLiteral("DocNumber")), QStringLiteral("1"));
    EXPECT_EQ(GetSetting(QStringLiteral("MT100.ORIGINATOR")),
              column(mt100, QStringLiteral("Originator")));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=") +
                        IntToText(mt100) + QStringLiteral(" AND Status='Введен'")),
              1);

    // A purchase debits the rouble account and credits the currency account, with Sign +1. The
    // sale below has Sign -1.
    const qint64 buy = CreateCurrencyDocument(usd, DocClassVBuy, {});
    EXPECT_EQ(column(buy, QStringLiteral("OriginatorAccount")),
              QStringLiteral("40702810600000000001"));
    EXPECT_EQ(column(buy, QStringLiteral("BeneficiaryAccount")),
              QStringLiteral("40702840900000000002"));
    EXPECT_EQ(column(buy, QStringLiteral("Sign")).toDouble(), 1);
    EXPECT_EQ(column(buy, QStringLiteral("OperType")), QStringLiteral("0"));
    EXPECT_EQ(column(buy, QStringLiteral("OKPO")), QStringLiteral("12345678"));
    EXPECT_EQ(column(buy, QStringLiteral("Caption")), QStringLiteral("ПОКУПКА ВАЛЮТЫ"));

    const qint64 sell = CreateCurrencyDocument(usd, DocClassVSell, {});
    EXPECT_EQ(column(sell, QStringLiteral("Sign")).toDouble(), -1);
    EXPECT_EQ(column(sell, QStringLiteral("Currency")), QStringLiteral("USD"));
    EXPECT_EQ(column(sell, QStringLiteral("Caption")), QStringLiteral("ПРОДАЖА ВАЛЮТЫ"));

    // The transit debit puts the currency account in AccountTRA and sets both Currency and
    // Subdoccurrency from it.
    const qint64 move = CreateCurrencyDocument(
        usd, DocClassValmove, {{QStringLiteral("amountsell"), QStringLiteral("10")}});
    EXPECT_EQ(column(move, QStringLiteral("AccountTRA")), QStringLiteral("40702840900000000002"));
    EXPECT_EQ(column(move, QStringLiteral("Currency")), QStringLiteral("USD"));
    EXPECT_EQ(column(move, QStringLiteral("Subdoccurrency")), QStringLiteral("USD"));
    EXPECT_EQ(column(move, QStringLiteral("Caption")),
              QStringLiteral("СПИСАНИЕ С ТРАНЗИТНОГО СЧЕТА"));
}

TEST_F(CurrencyDocuments, OriginatorOfSeveralLinesKeepsItsWordsApart)
{
    // LoadSettingsPool must follow SetSetting, or MT100Originator would still see the old address.
    SetSetting(QStringLiteral("client.address"), QStringLiteral("125009, г. Москва,\nул. Тверская"));
    LoadSettingsPool();
    // The newline inside the address becomes a space rather than joining "Москва" and "ул". Commas
    // and dots are dropped, and Cyrillic comes out in Latin letters.
    EXPECT_EQ(MT100Originator(),
              QStringLiteral("OOO ROMASHKA\r\n7701234560\r\n125009 G MOSKVA UL TVERSKAYA"));
}

TEST_F(CurrencyDocuments, WithoutRoubleAccountsThePurchaseSaysNo)
{
    // No rouble account is added here, so the originator is the placeholder "нет" and it is the
    // only choice offered.
    const qint64 sell = CreateCurrencyDocument(usd, DocClassVSell, {});
    EXPECT_EQ(column(sell, QStringLiteral("OriginatorAccount")), QStringLiteral("нет"));
    EXPECT_EQ(RoubleAccountChoices(), QStringList{QStringLiteral("нет")});
}

TEST_F(CurrencyDocuments, RefusedTransferWritesNothing)
{
    EXPECT_THROW(
        {
            try {
                CreateCurrencyDocument(usd, DocClassMT100,
                                       {{QStringLiteral("PayThru"), QStringLiteral("OK\\nBAD Ц")}});
            } catch (const CurrencyDocumentRefused &e) {
                EXPECT_EQ(e.failure.fieldName, QStringLiteral("Pay Thru"));
                EXPECT_EQ(e.failure.line, 2);
                EXPECT_EQ(e.failure.position, 5);
                // The rethrow lets EXPECT_THROW see the exception type after its fields were
                // checked.
                throw;
            }
        },
        CurrencyDocumentRefused);
    // A refused order leaves no Documents row behind.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);
    // An unknown field name and a class that is not a currency document both fail with AppError.
    EXPECT_THROW(CreateCurrencyDocument(usd, DocClassVBuy, {{QStringLiteral("Nope"), {}}}),
                 AppError);
    EXPECT_THROW(CreateCurrencyDocument(usd, DocClassPayment, {}), AppError);
}

TEST_F(CurrencyDocuments, AmountModeClearsTheOtherAmount)
{
    // Opening ID 0 and appending gives an unsaved blank row to work on.
    DataRecord record(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"));
    record.open(0);
    record.append();
    record.setValue(QStringLiteral("Amount"), 10.0);
    record.setValue(QStringLiteral("AmountRub"), 900.0);
    // Mode 1 keeps the rouble amount, nulls Amount and stores the mode in OperType; mode 0 below
    // does the reverse.
    SetCurrencyAmountMode(record, 1);
    EXPECT_TRUE(record.value(QStringLiteral("Amount")).isNull());
    EXPECT_EQ(record.value(QStringLiteral("AmountRub")).toDouble(), 900.0);
    EXPECT_EQ(record.value(QStringLiteral("OperType")).toInt(), 1);
    SetCurrencyAmountMode(record, 0);
    EXPECT_TRUE(record.value(QStringLiteral("AmountRub")).isNull());
    EXPECT_EQ(record.value(QStringLiteral("OperType")).toInt(), 0);
}

TEST_F(CurrencyDocuments, CommandLineNewAndCheck)
{
    const QString db = installation.path();
    const QString account = IntToText(usd);
    // "\\n" in the source is a literal backslash-n on the command line, stored as CR LF, as the
    // Details check shows. On success the exit code is 0 and the new id is the only output.
    CliResult made = runCli({QStringLiteral("document"), QStringLiteral("new"),
                             QStringLiteral("--db"), db, QStringLiteral("--account"), account,
                             QStringLiteral("--class"), QStringLiteral("201"),
                             QStringLiteral("--set"), QStringLiteral("Details=INVOICE 7\\nGOODS"),
                             QStringLiteral("--set"), QStringLiteral("Amount=250.5")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString id = made.out.trimmed();
    EXPECT_EQ(column(id.toLongLong(), QStringLiteral("Details")), QStringLiteral("INVOICE 7\r\nGOODS"));
    CliResult checked = runCli({QStringLiteral("document"), QStringLiteral("check"),
                                QStringLiteral("--db"), db, QStringLiteral("--document"), id});
    EXPECT_EQ(checked.code, 0) << checked.err.toStdString();
    EXPECT_EQ(checked.out.trimmed(), QStringLiteral("ok"));

    // A document changed behind the dialog's back is reported.
    ExecSQL(QStringLiteral("UPDATE Documents SET Beneficiary='ACME\r\nGMBH & CO' WHERE ID=") + id);
    checked = runCli({QStringLiteral("document"), QStringLiteral("check"), QStringLiteral("--db"),
                      db, QStringLiteral("--document"), id});
    // A failed check exits with 1 and prints the failure on stdout, not stderr.
    EXPECT_EQ(checked.code, 1);
    EXPECT_EQ(checked.out.trimmed(), QStringLiteral("field \"Beneficiary\", line 2, position 6, "
                                                    "character <&>, word \"&\""));

    made = runCli({QStringLiteral("document"), QStringLiteral("new"), QStringLiteral("--db"), db,
                   QStringLiteral("--account"), account, QStringLiteral("--class"),
                   QStringLiteral("201"), QStringLiteral("--set"),
                   QStringLiteral("Details=ОПЛАТА")});
    // A refused new document is reported in the same format as check and writes nothing.
    EXPECT_EQ(made.code, 1);
    EXPECT_EQ(made.out.trimmed(), QStringLiteral("field \"Details\", line 1, position 1, "
                                                 "character <О>, word \"ОПЛАТА\""));
    made = runCli({QStringLiteral("document"), QStringLiteral("new"), QStringLiteral("--db"), db,
                   QStringLiteral("--account"), account, QStringLiteral("--class"),
                   QStringLiteral("204"), QStringLiteral("--set"), QStringLiteral("ID=5")});
    EXPECT_EQ(made.code, 1);
    // A field that the command refuses to set gives exit code 1 and an error on stderr.
    EXPECT_TRUE(made.err.contains(QStringLiteral("no such column"))) << made.err.toStdString();

    // A transit debit made on the command line names its accounts as the
    // window's OK does: the first rouble and the first currency account.
    addAccount(QStringLiteral("40702810600000000001"));
    made = runCli({QStringLiteral("document"), QStringLiteral("new"), QStringLiteral("--db"), db,
                   QStringLiteral("--account"), account, QStringLiteral("--class"),
                   QStringLiteral("204"), QStringLiteral("--set"), QStringLiteral("amountsell=10"),
                   QStringLiteral("--set"), QStringLiteral("amountmove=2.5")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const qint64 debit = made.out.trimmed().toLongLong();
    EXPECT_EQ(column(debit, QStringLiteral("accountRub")), QStringLiteral("40702810600000000001"));
    EXPECT_EQ(column(debit, QStringLiteral("accountVal")), QStringLiteral("40702840900000000002"));
    // The amount is amountsell plus amountmove: 10 + 2.5 = 12.5. The transit debit is saved with
    // Sign -1 and status "Новый".
    EXPECT_EQ(column(debit, QStringLiteral("Amount")).toDouble(), 12.5);
    EXPECT_EQ(column(debit, QStringLiteral("Sign")).toDouble(), -1);
    EXPECT_EQ(column(debit, QStringLiteral("Status")), QStringLiteral("Новый"));
}

} // namespace
