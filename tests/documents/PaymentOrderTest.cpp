// The rouble payment order without its window: the checks of OK in their
// order, the new-order, copy, template and payer-status rules, VAT, and an
// order made as the dialog makes it.
#include "common/TestInstallation.h"

#include "app/MainData.h"
#include "data/InputError.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DataRecord.h"
#include "documents/PaymentOrder.h"

#include <gtest/gtest.h>

namespace {

// Own BIC of the client's bank, written to the settings and passed to every CheckPaymentOrder
// call. An order to this bank may leave the beneficiary account empty.
const QString kClientBic = QStringLiteral("044525225");

// The NAME gets two trailing blanks and the CITY a leading one, so the lookups that read them are
// expected to trim, giving "ПАО БЕТА-БАНК" and "МОСКВА". An empty state marks a bank that the
// checks accept.
void addBank(const QString &bic, const QString &corr, const QString &state,
             const QString &name = QStringLiteral("БАНК"))
{
    TableRecord bank(QStringLiteral("BNKSEEK"));
    bank.setValue(QStringLiteral("BIC"), bic);
    bank.setValue(QStringLiteral("CORRACC"), corr);
    bank.setValue(QStringLiteral("REAL"), state);
    bank.setValue(QStringLiteral("NAME"), name + QStringLiteral("  "));
    bank.setValue(QStringLiteral("CITY"), QStringLiteral(" МОСКВА"));
    bank.insert();
}

class PaymentOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first inserted account is the one the new-order and copy tests expect as account 1
        // and as the originator account.
        ExecSQL(
            QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')"));
        ExecSQL(
            QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702840000000000003')"));
        SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Альфа"));
        SetSetting(QStringLiteral("client.inn"), QStringLiteral("7707083893"));
        SetSetting(QStringLiteral("client.kpp"), QStringLiteral("770701001"));
        SetSetting(QStringLiteral("client.okato"), QStringLiteral("45000000"));
        SetSetting(QStringLiteral("client.address"), QStringLiteral("Москва"));
        SetSetting(QStringLiteral("bank.name"), QStringLiteral("АО Свой Банк"));
        SetSetting(QStringLiteral("bank.bic"), kClientBic);
        SetSetting(QStringLiteral("bank.cab"), QStringLiteral("30101810400000000225"));
        // Loads the pool after every write above, so the rules see the client and bank values.
        LoadSettingsPool();
        addBank(QStringLiteral("044525999"), QStringLiteral("30101810400000000999"), QString(),
                QStringLiteral("ПАО БЕТА-БАНК"));
        // The banks with REAL set are the ones the BIC check refuses with failure 2.
        addBank(QStringLiteral("044525111"), QStringLiteral("30101810400000000111"),
                QStringLiteral("ОТЗВ"));
        addBank(QStringLiteral("044525222"), QStringLiteral("30101810400000000222"),
                QStringLiteral("ЛИКВ"));
        addBank(kClientBic, QStringLiteral("30101810400000000225"), QString());
    }

    // An order that passes every check.
    DataRecord validOrder()
    {
        // The record is opened and a new row appended so that values can be set on it without
        // saving. The checks read the record itself.
        DataRecord record(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"));
        record.open(0);
        record.append();
        // A gross amount of 118 splits into 18 of VAT at 18%. Queue 5 passes the priority check
        // and 6 fails it. The BIC is the bank with an empty state.
        const QList<QPair<const char *, QVariant>> values = {
            {"Amount", 118.0},
            {"BeneficiaryBankBIC", QStringLiteral("044525999")},
            {"BeneficiaryAccount", QStringLiteral("40702810600000000001")},
            {"DocNumber", 7},
            {"BeneficiaryINN", QStringLiteral("7707083893")},
            {"BeneficiaryKPP", QStringLiteral("770701001")},
            {"Beneficiary", QStringLiteral("ООО Бета")},
            {"Details", QStringLiteral("Оплата по счету 5")},
            {"Queue", 5}};
        for (const auto &[column, value] : values)
            record.setValue(QString::fromLatin1(column), value);
        return record;
    }

    qint64 count(const QString &sql) { return ScalarInt(sql); }

    // Built before SetUp, so every test starts from its own fresh installation.
    TestInstallation installation;
};

// A value of a case table: text (UTF-8), a number or null.
struct V
{
    // The implicit constructors let one brace list mix text, whole numbers and QVariant() for
    // null. Text is read as UTF-8 so the Cyrillic literals keep their letters.
    V(const char *text) : v(QString::fromUtf8(text)) {}
    V(int number) : v(number) {}
    V(const QVariant &value) : v(value) {}
    QVariant v;
};

// One row of the check table: the changes made to validOrder, the failure number expected first
// and the field that failure must point at. The field stays empty for passing cases.
struct CheckCase
{
    const char *what;
    QList<QPair<const char *, V>> changes;
    int number; // 0: passes
    const char *field = "";
};

// Lets gtest name a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.what;
}

const QString kTaxFields[] = {
    QStringLiteral("Stp"),  QStringLiteral("F104"), QStringLiteral("F105"), QStringLiteral("F106"),
    QStringLiteral("F107"), QStringLiteral("F108"), QStringLiteral("F109")};

// Gives all seven tax fields, status included. Together they pass, while F104 alone fails check 12
// pointing at Stp.
QList<QPair<const char *, V>> allTaxFields()
{
    return {{"Stp", "01"},  {"F104", "18210102010011000110"}, {"F105", "45000000"},
            {"F106", "ТП"}, {"F107", "МС.03.2024"},           {"F108", "0"},
            {"F109", "0"}};
}

// Reuses PaymentOrder's SetUp, so every case starts from the same accounts, settings and banks.
class PaymentChecks : public PaymentOrder, public ::testing::WithParamInterface<CheckCase>
{
};

} // namespace

// Applies the case's changes over a valid order and compares only the first failure reported, by
// its number and its field.
TEST_P(PaymentChecks, FirstFailingCheck)
{
    DataRecord record = validOrder();
    for (const auto &[column, value] : GetParam().changes)
        record.setValue(QString::fromLatin1(column), value.v);
    const auto failure = CheckPaymentOrder(record, kClientBic);
    if (GetParam().number == 0) {
        EXPECT_FALSE(failure.has_value()) << failure->number;
        return;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, GetParam().number);
    EXPECT_EQ(failure->field, QString::fromLatin1(GetParam().field));
}

// Failure numbers follow the order in which the checks run: 1 amount, 2 BIC, 3 account given, 4
// number, 5 account key, 6 to 8 INN and status, 9 KPP, 10 name, 11 purpose, 12 tax fields, 13
// priority. An empty account passes at the client's own BIC. Twenty zeros pass the key check,
// blanks around an INN are trimmed, and an empty KPP fails only when a status is set.
INSTANTIATE_TEST_SUITE_P(
    Table, PaymentChecks,
    ::testing::Values(
        CheckCase{"valid", {}, 0}, CheckCase{"no amount", {{"Amount", QVariant()}}, 1, "Amount"},
        CheckCase{"negative amount", {{"Amount", -5}}, 1, "Amount"},
        CheckCase{"amount as letters", {{"Amount", "сто"}}, 1, "Amount"},
        CheckCase{"no BIC", {{"BeneficiaryBankBIC", ""}}, 2, "BeneficiaryBankBIC"},
        CheckCase{"BIC of 8 digits", {{"BeneficiaryBankBIC", "04452599"}}, 2, "BeneficiaryBankBIC"},
        CheckCase{"revoked bank", {{"BeneficiaryBankBIC", "044525111"}}, 2, "BeneficiaryBankBIC"},
        CheckCase{
            "liquidated bank", {{"BeneficiaryBankBIC", "044525222"}}, 2, "BeneficiaryBankBIC"},
        CheckCase{
            "no account at another bank", {{"BeneficiaryAccount", " "}}, 3, "BeneficiaryAccount"},
        CheckCase{"no account at the client's bank",
                  {{"BeneficiaryAccount", ""}, {"BeneficiaryBankBIC", "044525225"}},
                  0},
        CheckCase{"number 2000", {{"DocNumber", 2000}}, 4, "DocNumber"},
        CheckCase{"number 0", {{"DocNumber", 0}}, 4, "DocNumber"},
        CheckCase{
            "wrong key", {{"BeneficiaryAccount", "40702810000000000001"}}, 5, "BeneficiaryAccount"},
        CheckCase{"19-character account",
                  {{"BeneficiaryAccount", "4070281060000000000"}},
                  5,
                  "BeneficiaryAccount"},
        CheckCase{"letters in the account",
                  {{"BeneficiaryAccount", "40702810ЖЖ0000000001"}},
                  5,
                  "BeneficiaryAccount"},
        CheckCase{"twenty zeros", {{"BeneficiaryAccount", "00000000000000000000"}}, 0},
        CheckCase{"no INN", {{"BeneficiaryINN", "  "}}, 6, "BeneficiaryINN"},
        CheckCase{
            "status without KPP", {{"BeneficiaryKPP", ""}, {"Stp", "01"}}, 7, "BeneficiaryKPP"},
        CheckCase{"INN of 11", {{"BeneficiaryINN", "77070838 93"}}, 8, "BeneficiaryINN"},
        CheckCase{"INN with blanks around", {{"BeneficiaryINN", " 7707083893 "}}, 0},
        CheckCase{"INN of 12", {{"BeneficiaryINN", "500100732259"}}, 0},
        CheckCase{"KPP of 8", {{"BeneficiaryKPP", "77070100"}}, 9, "BeneficiaryKPP"},
        CheckCase{"KPP 0", {{"BeneficiaryKPP", "0"}}, 0},
        CheckCase{"no KPP without status", {{"BeneficiaryKPP", ""}}, 0},
        CheckCase{"no name", {{"Beneficiary", " "}}, 10, "Beneficiary"},
        CheckCase{"no purpose", {{"Details", "\n"}}, 11, "Details"},
        CheckCase{"only F104", {{"F104", "18210102010011000110"}}, 12, "Stp"},
        CheckCase{"all seven tax fields", allTaxFields(), 0},
        CheckCase{"priority 6", {{"Queue", 6}}, 13, "Queue"},
        CheckCase{"amount and BIC wrong: the first wins",
                  {{"Amount", 0}, {"BeneficiaryBankBIC", ""}},
                  1,
                  "Amount"}));

// The key message ends with the digit the key check expects at position 9. Here the valid account
// has 6 there, and the tested one was changed to 0 at that spot.
TEST_F(PaymentOrder, CheckMessagesAreTheProgramsOwn)
{
    DataRecord record = validOrder();
    record.setValue(QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810000000000001"));
    EXPECT_EQ(CheckPaymentOrder(record, kClientBic)->message,
              QStringLiteral("Ошибка ключевания счета получателя\rПредполагаемый ключ (9я позиция "
                             "счета) : 6"));
    record.setValue(QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810600000000001"));
    // A lone F104 with no status raises the tax-fields message, of which only the opening is
    // compared.
    record.setValue(QStringLiteral("F104"), QStringLiteral("1"));
    EXPECT_TRUE(
        CheckPaymentOrder(record, kClientBic)
            ->message.startsWith(QStringLiteral("Если данный платеж является налоговым,\rто")));
    // F104 is cleared first so the tax check passes and the priority check is reached.
    record.clear(QStringLiteral("F104"));
    record.setValue(QStringLiteral("Queue"), 6);
    EXPECT_EQ(CheckPaymentOrder(record, kClientBic)->message,
              QStringLiteral("Платеж не может иметь очередность 6"));
}

TEST_F(PaymentOrder, NewOrderAndPayerStatusRule)
{
    DataRecord record(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"));
    record.open(0);
    record.append();
    DocumentContext context;
    // Picks the first account, sets priority 5, OperType 1 and class 101, and copies the client's
    // INN and its bank's BIC and correspondent account from the settings.
    InitNewPaymentOrder(record, context);
    EXPECT_EQ(context.accountId, 1);
    EXPECT_EQ(record.value(QStringLiteral("Queue")).toInt(), 5);
    EXPECT_EQ(record.value(QStringLiteral("OperType")).toInt(), 1);
    EXPECT_EQ(record.value(QStringLiteral("DocClass")).toInt(), 101);
    EXPECT_EQ(record.text(QStringLiteral("OriginatorINN")), QStringLiteral("7707083893"));
    EXPECT_EQ(record.text(QStringLiteral("OriginatorAccount")),
              QStringLiteral("40702810900000000002"));
    EXPECT_EQ(record.text(QStringLiteral("OriginatorBankBIC")), kClientBic);
    EXPECT_EQ(record.text(QStringLiteral("OriginatorBankCA")),
              QStringLiteral("30101810400000000225"));

    // A status opens the tax fields, fills an empty F105 and names the payer
    // by the client type; clearing it empties F104-F110 and restores the name.
    SetSettingInt(QStringLiteral("client.type"), 2);
    // With client.type 2 a status names the payer as client name and address with "//" separators.
    // F105 is filled from client.okato only while it is empty, as the 11111111 kept below shows.
    record.setValue(QStringLiteral("Stp"), QStringLiteral("01"));
    EXPECT_TRUE(ApplyPayerStatusRule(record));
    EXPECT_EQ(record.text(QStringLiteral("F105")), QStringLiteral("45000000"));
    EXPECT_EQ(record.text(QStringLiteral("Originator")), QStringLiteral("ООО Альфа//Москва//"));
    record.setValue(QStringLiteral("F105"), QStringLiteral("11111111"));
    ApplyPayerStatusRule(record);
    EXPECT_EQ(record.text(QStringLiteral("F105")), QStringLiteral("11111111"));
    record.setValue(QStringLiteral("F104"), QStringLiteral("182"));
    record.setValue(QStringLiteral("F110"), QStringLiteral("НС"));
    // A status of blanks counts as cleared. The rule returns false, nulls F104 to F110 and puts
    // back the plain client name.
    record.setValue(QStringLiteral("Stp"), QStringLiteral("  "));
    EXPECT_FALSE(ApplyPayerStatusRule(record));
    for (int f = 104; f <= 110; ++f)
        EXPECT_TRUE(record.value(QStringLiteral("F%1").arg(f)).isNull()) << f;
    EXPECT_EQ(record.text(QStringLiteral("Originator")), QStringLiteral("ООО Альфа"));
}

TEST_F(PaymentOrder, BankLookupFillsOrClears)
{
    DataRecord record = validOrder();
    // Looks the BIC up in BNKSEEK and fills the trimmed name, city and correspondent account. For
    // a bank whose REAL is set it nulls all three and returns false.
    EXPECT_TRUE(ApplyBankLookup(record));
    EXPECT_EQ(record.text(QStringLiteral("BeneficiaryBank")), QStringLiteral("ПАО БЕТА-БАНК"));
    EXPECT_EQ(record.text(QStringLiteral("BeneficiaryCity")), QStringLiteral("МОСКВА"));
    EXPECT_EQ(record.text(QStringLiteral("BeneficiaryBankCA")),
              QStringLiteral("30101810400000000999"));
    record.setValue(QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("044525111"));
    EXPECT_FALSE(ApplyBankLookup(record));
    EXPECT_TRUE(record.value(QStringLiteral("BeneficiaryBank")).isNull());
    EXPECT_TRUE(record.value(QStringLiteral("BeneficiaryCity")).isNull());
    EXPECT_TRUE(record.value(QStringLiteral("BeneficiaryBankCA")).isNull());
    // A template accepts a liquidated bank and keeps no city.
    EXPECT_TRUE(ApplyBankLookup(record, LookupBank, false, false));
    EXPECT_TRUE(record.value(QStringLiteral("BeneficiaryCity")).isNull());
}

TEST_F(PaymentOrder, VatSentenceAndOneLine)
{
    // The tax is taken out of a gross sum: 118 * 18 / (100 + 18) = 18.
    EXPECT_DOUBLE_EQ(VatIncluded(118.0, 18), 18.0);
    EXPECT_EQ(VatSentence(118.0, 18), QStringLiteral("В том числе НДС 18%: 18.00 руб."));
    EXPECT_EQ(VatSentence(100.0, 0), QStringLiteral("В том числе НДС 0%: 0.00 руб."));
    QString details = QStringLiteral("Оплата по счету 5\nза март");
    details = DetailsWithVat(details, VatSentence(118.0, 18));
    // A second sentence replaces the first instead of being added after it, and the \n in the
    // details comes back as \r\n.
    details = DetailsWithVat(details, VatSentence(120.0, 20));
    EXPECT_EQ(details,
              QStringLiteral("Оплата по счету 5\r\nза март\r\nВ том числе НДС 20%: 20.00 руб."));
    EXPECT_EQ(DetailsWithVat(QString(), VatSentence(118.0, 18)),
              QStringLiteral("В том числе НДС 18%: 18.00 руб."));
    // A fresh installation starts at 18, and a stored 500 is read back as 200.
    EXPECT_EQ(StoredVatRate(), 18);
    StoreVatRate(500);
    EXPECT_EQ(StoredVatRate(), 200);
}

TEST_F(PaymentOrder, CreateAsTheDialogDoes)
{
    // The columns carry text as the dialog would pass it. CreatePaymentOrder parses them, adds
    // caption and bank name, puts the VAT sentence at the end of Details and writes one DocEvents
    // row.
    NewPaymentOrder order;
    order.accountId = 1;
    order.date = QDate(2024, 3, 5);
    order.columns = {{QStringLiteral("Amount"), QStringLiteral("118.00")},
                     {QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("044525999")},
                     {QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810600000000001")},
                     {QStringLiteral("BeneficiaryINN"), QStringLiteral("7707083893")},
                     {QStringLiteral("Beneficiary"), QStringLiteral("ООО Бета")},
                     {QStringLiteral("Details"), QStringLiteral("Оплата")}};
    order.vatRate = 18;
    const NewPaymentResult made = CreatePaymentOrder(order);
    ASSERT_FALSE(made.failure.has_value()) << made.failure->message.toStdString();
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM Documents WHERE ID=") + IntToText(made.id));
    EXPECT_EQ(row->value(QStringLiteral("Caption")).toString(),
              QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"));
    // This is the first document in the installation, so it takes number 1.
    EXPECT_EQ(row->value(QStringLiteral("DocNumber")).toInt(), 1);
    EXPECT_EQ(row->value(QStringLiteral("BeneficiaryBank")).toString(),
              QStringLiteral("ПАО БЕТА-БАНК"));
    EXPECT_EQ(row->value(QStringLiteral("Details")).toString(),
              QStringLiteral("Оплата\r\nВ том числе НДС 18%: 18.00 руб."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE Status='Введен' AND "
                                   "DocumentID=") +
                    IntToText(made.id)),
              1);

    // A template with priority 6 is refused and nothing is written.
    ExecSQL(
        QStringLiteral("INSERT INTO DocTemplates (Queue, Beneficiary, BeneficiaryINN, "
                       "BeneficiaryAccount, BeneficiaryBankBIC, Details) VALUES (6, 'ООО Гамма', "
                       "'7707083893', '40702810600000000001', '044525999', '  Аренда  ')"));
    // templateId 1 is the row just inserted, and the typed Amount goes over the template's values.
    NewPaymentOrder fromTemplate;
    fromTemplate.accountId = 1;
    fromTemplate.templateId = 1;
    fromTemplate.columns = {{QStringLiteral("Amount"), QStringLiteral("10")}};
    const NewPaymentResult refused = CreatePaymentOrder(fromTemplate);
    ASSERT_TRUE(refused.failure.has_value());
    // The template's priority 6 fails check 13, and the count shows that no row was kept.
    EXPECT_EQ(refused.failure->number, 13);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 1);
    // A typed Queue of 5 overrides the template's 6. The template's Details come through trimmed.
    fromTemplate.columns.append({QStringLiteral("Queue"), QStringLiteral("5")});
    const NewPaymentResult accepted = CreatePaymentOrder(fromTemplate);
    ASSERT_FALSE(accepted.failure.has_value()) << accepted.failure->number;
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Details FROM Documents WHERE ID=") +
                         IntToText(accepted.id)),
              QStringLiteral("Аренда"));

    // A comma decimal point and a date written either way are taken.
    fromTemplate.columns = {{QStringLiteral("Amount"), QStringLiteral("10,50")},
                            {QStringLiteral("Queue"), QStringLiteral("3")},
                            {QStringLiteral("TheDate"), QStringLiteral("05.03.2024")}};
    // "10,50" reads as 10.5 and a day.month.year date as 5 March 2024.
    const NewPaymentResult typed = CreatePaymentOrder(fromTemplate);
    ASSERT_FALSE(typed.failure.has_value());
    const auto typedRow = OpenQuery(
        QStringLiteral("SELECT Amount, TheDate FROM Documents WHERE ID=") + IntToText(typed.id));
    EXPECT_DOUBLE_EQ(typedRow->value(0).toDouble(), 10.5);
    EXPECT_EQ(typedRow->field(1).asDateTime().date(), QDate(2024, 3, 5));

    // A bad value, an unknown column, template or account is an input error
    // (not the database's), and no half-made row.
    for (const auto &[column, value] : {std::pair{"Amount", "сто"},
                                        {"Queue", "x"},
                                        {"TheDate", "31.02.2024"},
                                        {"NoSuchColumn", "1"}}) {
        // An amount or priority that is not a number, a day the month lacks and a column Documents
        // lacks each throw InputError.
        fromTemplate.columns = {{QString::fromUtf8(column), QString::fromUtf8(value)}};
        EXPECT_THROW(CreatePaymentOrder(fromTemplate), InputError) << column;
    }
    // An unknown column still throws when it is given alongside a valid amount.
    fromTemplate.columns.append({QStringLiteral("NoSuchColumn"), QStringLiteral("1")});
    EXPECT_THROW(CreatePaymentOrder(fromTemplate), InputError);
    fromTemplate.columns.clear();
    // Template 99 and then account 77 exist nowhere in the installation, so both calls throw.
    fromTemplate.templateId = 99;
    EXPECT_THROW(CreatePaymentOrder(fromTemplate), InputError);
    fromTemplate.accountId = 77;
    EXPECT_THROW(CreatePaymentOrder(fromTemplate), InputError);
    // The three rows are the dialog order, the template order with Queue 5 and the one with the
    // comma amount. No refused or throwing call left a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 3);
}

TEST_F(PaymentOrder, EarlierBeneficiaryAndCopy)
{
    ExecSQL(
        QStringLiteral("INSERT INTO Documents (Direction, Beneficiary, BeneficiaryINN, "
                       "BeneficiaryKPP, BeneficiaryAccount, BeneficiaryBankBIC, Stp, F104, F110, "
                       "ev) VALUES (0, 'ООО Дельта', '7707083893', '770701001', "
                       "'40702810600000000001', '044525999', '01', '182', 'НС', 'x')"));
    DataRecord record = validOrder();
    // Copies the beneficiary and its tax fields from document 1, fills the empty F105 from the
    // settings and looks the bank up by BIC. An id with no document returns false.
    ASSERT_TRUE(ApplyEarlierBeneficiary(record, 1));
    EXPECT_EQ(record.text(QStringLiteral("Beneficiary")), QStringLiteral("ООО Дельта"));
    EXPECT_EQ(record.text(QStringLiteral("F104")), QStringLiteral("182"));
    EXPECT_EQ(record.text(QStringLiteral("F105")), QStringLiteral("45000000"));
    EXPECT_EQ(record.text(QStringLiteral("BeneficiaryBank")), QStringLiteral("ПАО БЕТА-БАНК"));
    EXPECT_FALSE(ApplyEarlierBeneficiary(record, 42));

    // Copying document 1 nulls F110, sets class 101 and makes the rouble account the originator
    // account.
    ApplyPaymentCopyRules(record, 1);
    EXPECT_TRUE(record.value(QStringLiteral("F110")).isNull());
    EXPECT_EQ(record.value(QStringLiteral("DocClass")).toInt(), 101);
    EXPECT_EQ(record.text(QStringLiteral("OriginatorAccount")),
              QStringLiteral("40702810900000000002"));
}
