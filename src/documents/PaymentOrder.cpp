/*
 * Makes, checks and saves rouble payment orders on the DataRecord being edited. CreatePaymentOrder
 * runs the whole path inside one write transaction: a new row, the header and payer from
 * InitNewPaymentOrder, an optional template, the caller's columns converted by typedValue, the
 * payer-status rule, the bank lookup, an optional VAT line and text normalization. Only then does
 * CheckPaymentOrder run, and PostDocument is reached only when no check fails. The bank directory
 * is passed in as a BankDirectory, so the checks and the lookup rule can run against any
 * directory, not only the v_bnkseek table.
 */
#include "documents/PaymentOrder.h"

#include "data/Database.h"

#include "data/DbError.h"
#include "data/InputError.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/AccountKey.h"
#include "documents/DataRecord.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Whitespace-only text counts as empty in every check that uses this.
QString trimmed(const DataRecord &record, const QString &column)
{
    return record.text(column).trimmed();
}

// Writes only when the record's query has the column. BeneficiaryCity is set through this.
void setIfPresent(DataRecord &record, const QString &column, const QVariant &value)
{
    if (record.hasColumn(column))
        record.setValue(column, value);
}

// Clears the seven columns F104 to F110, one more than check 12 counts; F110 is not among them.
void clearTaxFields(DataRecord &record)
{
    for (int f = 104; f <= 110; ++f)
        record.clear(QStringLiteral("F%1").arg(f));
}

// Exactly 15 characters long, which is what DetailsWithVat compares with left(15).
const QString kVatStart = QStringLiteral("В том числе НДС");

// Column names match case-insensitively, so "amount" finds the money branch as "Amount" does.
bool oneOf(const QString &column, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A value given as text for a column, in the column's own type: a number
// that is not a number or a date that is not a date is refused, not stored.
QVariant typedValue(const QString &column, const QString &text)
{
    // Empty text becomes a null value, not a refusal, so a caller can clear a column.
    if (text.isEmpty())
        return QVariant();
    const auto refuse = [&] {
        return InputError(QStringLiteral("неверное значение столбца ") + column +
                       QStringLiteral(": ") + text);
    };
    bool ok = false;
    // A comma is taken as the decimal point: "100,50" is stored as 100.5. Text that parses but is
    // not finite is refused too.
    if (oneOf(column,
              {"Amount", "AmountRub", "Sign", "subdocamount", "amountsell", "amountmove"})) {
        const double value =
            QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            throw refuse();
        return value;
    }
    if (oneOf(column,
              {"AccountID", "DocClass", "Direction", "DocNumber", "OperType", "Queue", "Color"})) {
        // Only whole numbers pass: "12.0" or "12 " fail toLongLong and are refused.
        const qint64 value = text.toLongLong(&ok);
        if (!ok)
            throw refuse();
        return value;
    }
    if (oneOf(column, {"TheDate", "evdate", "SubDocDate", "contractdate", "uncontractDate"})) {
        // The ISO form (yyyy-MM-dd) is tried first, then ParseDate's form; a value neither can
        // read is refused.
        QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            date = ParseDate(text);
        if (!date.isValid())
            throw refuse();
        return date;
    }
    // Any column not named above keeps the text exactly as given.
    return text;
}

} // namespace

bool BankLookup::usable() const
{
    // A found bank with an empty state counts as usable; only the two listed states exclude it.
    return found && state != u"ЛИКВ" && state != u"ОТЗВ";
}

BankLookup LookupBank(const QString &bic)
{
    // The BIC is quoted into the SQL text, and only the first row found is read.
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM [v_bnkseek] WHERE [BIC]=") + QuotedStr(bic));
    BankLookup bank;
    // With no row, found stays false and every text stays empty.
    if (row->eof())
        return bank;
    bank.found = true;
    bank.corrAccount = row->value(QStringLiteral("CORRACC")).toString();
    bank.city = row->value(QStringLiteral("CITY")).toString().trimmed();
    bank.name = row->value(QStringLiteral("NAME")).toString().trimmed();
    bank.state = row->value(QStringLiteral("REAL")).toString().trimmed();
    return bank;
}

QString AccountKeyMessage(int key)
{
    return QStringLiteral("Ошибка ключевания счета получателя\rПредполагаемый ключ (9я позиция "
                          "счета) : ") +
           QString::number(key);
}

QString AccountKeyHint(const QString &account, const QString &bic)
{
    const int key = AccountKey(account, bic);
    QString hint = QStringLiteral("Предполагаемый ключ лицевого счета = ") + QString::number(key);
    // The whole corrected account is offered only for accounts longer than eight characters, since
    // the key sits at the ninth position.
    if (account.size() > 8)
        hint += QStringLiteral("\rСчет с этим ключом: ") + AccountWithKey(account, key);
    return hint;
}

bool BeneficiaryAccountKeyAgrees(const QString &account, const QString &bic)
{
    // An empty or all-zero account passes without a key being computed.
    if (IsZeroAccount(account) || account.trimmed().isEmpty())
        return true;
    return AccountKey(account, bic) == AccountKeyDigit(account);
}

std::optional<PaymentCheckFailure> CheckPaymentOrder(const DataRecord &record,
                                                     const QString &clientBic,
                                                     const BankDirectory &directory)
{
    const auto fail = [](int number, const QString &message, const char *field) {
        return PaymentCheckFailure{number, message, QString::fromLatin1(field)};
    };
    // Written as a negated comparison, so a null amount (0), zero or NaN all fail check 1.
    if (!(record.value(QStringLiteral("Amount")).toDouble() > 0))
        return fail(1, QStringLiteral("Неправильно введена Сумма"), "Amount");

    const QString bic = trimmed(record, QStringLiteral("BeneficiaryBankBIC"));
    // The directory is never asked about an empty BIC.
    const BankLookup bank = bic.isEmpty() ? BankLookup{} : directory(bic);
    if (bic.isEmpty() || !bank.usable())
        return fail(2, QStringLiteral("Неправильно введен БИК банка получателя"),
                    "BeneficiaryBankBIC");

    const QString account = record.text(QStringLiteral("BeneficiaryAccount"));
    const bool noAccount = account.trimmed().isEmpty();
    // The account may be left empty only when the beneficiary's bank is the client's own bank.
    if (noAccount && bic != clientBic)
        return fail(3, QStringLiteral("Не введен Счет получателя"), "BeneficiaryAccount");

    // A missing number reads as 0 and fails too: 2000 fails, 2001 passes.
    if (record.value(QStringLiteral("DocNumber")).toLongLong() % 1000 == 0)
        return fail(4,
                    QStringLiteral("Рекомендуем избегать номеров документов, кратных 1000, т.к. "
                                   "по каналам ЦБ передаются только 3 последних знака номера "
                                   "доумента"),
                    "DocNumber");

    if (!IsZeroAccount(account) && !noAccount) {
        // The key uses the found bank's correspondent account, so the same account can pass for
        // one BIC and fail for another.
        const int key = AccountKeyFor(account, bic, bank.corrAccount);
        if (key != AccountKeyDigit(account))
            return fail(5, AccountKeyMessage(key), "BeneficiaryAccount");
    }

    const QString inn = trimmed(record, QStringLiteral("BeneficiaryINN"));
    const QString kpp = trimmed(record, QStringLiteral("BeneficiaryKPP"));
    const QString stp = trimmed(record, QStringLiteral("Stp"));
    if (inn.isEmpty())
        return fail(6, QStringLiteral("Не введен ИНН получателя"), "BeneficiaryINN");
    // A KPP is required only on a tax payment, one where Stp is filled.
    if (kpp.isEmpty() && !stp.isEmpty())
        return fail(7, QStringLiteral("Не введен КПП получателя"), "BeneficiaryKPP");
    if (inn.size() != 10 && inn.size() != 12)
        return fail(8, QStringLiteral("Длина ИНН получателя должна быть равна 10 или 12"),
                    "BeneficiaryINN");
    // "0" is accepted in place of a nine-character KPP.
    if (!kpp.isEmpty() && kpp != u"0" && kpp.size() != 9)
        return fail(9, QStringLiteral("Длина КПП получателя должна быть равна 9"),
                    "BeneficiaryKPP");
    if (trimmed(record, QStringLiteral("Beneficiary")).isEmpty())
        return fail(10, QStringLiteral("Не введено Наименование получателя"), "Beneficiary");
    if (trimmed(record, QStringLiteral("Details")).isEmpty())
        return fail(11, QStringLiteral("Не введено Назначение платежа"), "Details");

    // Stp and F104 to F109 must be all filled or all empty: three of them filled gives 3, so check
    // 12 fails.
    int filled = 0;
    for (const char *column : {"Stp", "F104", "F105", "F106", "F107", "F108", "F109"})
        filled += trimmed(record, QString::fromLatin1(column)).isEmpty() ? 0 : 1;
    if (filled != 0 && filled != 7)
        return fail(12,
                    QStringLiteral("Если данный платеж является налоговым,\rто необходимо "
                                   "заполнить ВСЕ соответствующие поля.\rВ противном случае ВСЕ "
                                   "соответствующие поля должны\rоставаться пустыми."),
                    "Stp");

    if (record.value(QStringLiteral("Queue")).toInt() == 6)
        return fail(13, QStringLiteral("Платеж не может иметь очередность 6"), "Queue");
    return std::nullopt;
}

void FillPayerColumns(DataRecord &record, qint64 accountId)
{
    // The payer's name, INN, KPP and bank come from pool values; the account is the designation of
    // accountId.
    record.setValue(QStringLiteral("Originator"), PoolValue(QStringLiteral("client.name")));
    record.setValue(QStringLiteral("OriginatorINN"), PoolValue(QStringLiteral("client.inn")));
    record.setValue(QStringLiteral("OriginatorKPP"), PoolValue(QStringLiteral("client.kpp")));
    record.setValue(QStringLiteral("OriginatorAccount"), AccountDesignation(accountId));
    record.setValue(QStringLiteral("OriginatorBank"), PoolValue(QStringLiteral("bank.name")));
    record.setValue(QStringLiteral("OriginatorBankBIC"), PoolValue(QStringLiteral("bank.bic")));
    record.setValue(QStringLiteral("OriginatorBankCA"), PoolValue(QStringLiteral("bank.cab")));
}

void InitNewPaymentOrder(DataRecord &record, DocumentContext &context)
{
    // The class is set before the context is resolved, so the resolution and the new number both
    // use the payment class.
    context.docClass = DocClassPayment;
    ResolveDocumentContext(context);
    FillNewDocument(record, context,
                    NewDocumentNumber(context.accountId, DocClassPayment, context.date));
    FillPayerColumns(record, context.accountId);
    record.setValue(QStringLiteral("OperType"), 1);
    record.setValue(QStringLiteral("Queue"), 5);
}

void ApplyPaymentCopyRules(DataRecord &record, qint64 accountId)
{
    FillPayerColumns(record, accountId);
    // A copy becomes an editable outgoing order with no reference, and loses its event dates and
    // F110.
    record.setValue(QStringLiteral("ReadOnly"), false);
    record.setValue(QStringLiteral("Direction"), 0);
    record.setValue(QStringLiteral("ReferenceID"), QString());
    record.setValue(QStringLiteral("DocClass"), DocClassPayment);
    for (const char *column : {"ev", "evdate", "complydate", "receivedate", "F110"})
        record.clear(QString::fromLatin1(column));
}

void ApplyPaymentCaption(DataRecord &record)
{
    record.setValue(QStringLiteral("Caption"), QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"));
}

bool ApplyPayerStatusRule(DataRecord &record)
{
    // With a payer status, F105 is filled only when empty, so a value the user typed survives.
    if (!trimmed(record, QStringLiteral("Stp")).isEmpty()) {
        if (record.text(QStringLiteral("F105")).isEmpty())
            record.setValue(QStringLiteral("F105"), GetSetting(QStringLiteral("client.okato")));
        record.setValue(QStringLiteral("Originator"), ClientDisplayName());
        return true;
    }
    // Without a status, the tax columns are cleared so that check 12 sees them all empty.
    clearTaxFields(record);
    record.setValue(QStringLiteral("Originator"), PoolValue(QStringLiteral("client.name")));
    return false;
}

bool ApplyBankLookup(DataRecord &record, const BankDirectory &directory, bool withCity,
                     bool checkState)
{
    const BankLookup bank = directory(record.text(QStringLiteral("BeneficiaryBankBIC")).trimmed());
    // checkState false accepts a liquidated or revoked bank, as long as it is found.
    const bool usable = checkState ? bank.usable() : bank.found;
    if (!usable) {
        // The bank fields are cleared when the bank is not usable, so no earlier bank's data stays
        // beside a new BIC.
        record.clear(QStringLiteral("BeneficiaryBankCA"));
        record.clear(QStringLiteral("BeneficiaryBank"));
        if (withCity)
            setIfPresent(record, QStringLiteral("BeneficiaryCity"), QVariant());
        return false;
    }
    record.setValue(QStringLiteral("BeneficiaryBankCA"), bank.corrAccount);
    if (withCity)
        setIfPresent(record, QStringLiteral("BeneficiaryCity"), bank.city);
    record.setValue(QStringLiteral("BeneficiaryBank"), bank.name);
    return true;
}

const QStringList &BeneficiaryColumns()
{
    static const QStringList columns = {QStringLiteral("Beneficiary"),
                                        QStringLiteral("BeneficiaryINN"),
                                        QStringLiteral("BeneficiaryKPP"),
                                        QStringLiteral("BeneficiaryAccount"),
                                        QStringLiteral("BeneficiaryBankBIC"),
                                        QStringLiteral("Stp"),
                                        QStringLiteral("F104"),
                                        QStringLiteral("F105"),
                                        QStringLiteral("F106"),
                                        QStringLiteral("F107"),
                                        QStringLiteral("F108"),
                                        QStringLiteral("F109"),
                                        QStringLiteral("F110")};
    return columns;
}

namespace {

// Returns the open query so the caller can read further columns of the same row, or nullptr when
// there is no row. The bank lookup uses the defaults (city, state check), and its result is
// ignored: an unusable bank leaves the bank fields empty, but the copy still counts.
std::unique_ptr<Query> copyBeneficiary(DataRecord &record, const QString &sql)
{
    auto source = OpenQuery(sql);
    if (source->eof())
        return nullptr;
    for (const QString &column : BeneficiaryColumns())
        record.setValue(column, source->value(column));
    ApplyBankLookup(record);
    return source;
}

} // namespace

bool ApplyEarlierBeneficiary(DataRecord &record, qint64 documentId)
{
    if (!copyBeneficiary(record, QStringLiteral("SELECT * FROM [Documents] WHERE [ID]=") +
                                     IntToText(documentId)))
        return false;
    ApplyPayerStatusRule(record);
    return true;
}

bool ApplyDocTemplate(DataRecord &record, qint64 templateId)
{
    const auto source = copyBeneficiary(
        record, QStringLiteral("SELECT * FROM [DocTemplates] WHERE [ID]=") + IntToText(templateId));
    if (!source)
        return false;
    record.setValue(QStringLiteral("Details"),
                    source->value(QStringLiteral("Details")).toString().trimmed());
    // A null or zero priority reads as 0 and leaves the Queue already set (5 for a new order).
    const int queue = source->value(QStringLiteral("Queue")).toInt();
    if (queue > 0)
        record.setValue(QStringLiteral("Queue"), queue);
    ApplyPayerStatusRule(record);
    return true;
}

double VatIncluded(double amount, int rate)
{
    // Takes the VAT out of a gross amount: 1180 at 18% gives 1180 / 1.18 = 1000, times 0.18 = 180.
    return amount / (rate / 100.0 + 1) * (rate / 100.0);
}

QString VatSentence(double amount, int rate)
{
    return kVatStart + QLatin1Char(' ') + QString::number(rate) + QStringLiteral("%: ") +
           MoneyToSQL(VatIncluded(amount, rate)) + QStringLiteral(" руб.");
}

QString DetailsWithVat(const QString &details, const QString &sentence)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // Splits on CRLF, CR or LF and rejoins with CRLF; empty details give just the sentence.
    QStringList lines = details.isEmpty() ? QStringList() : details.split(lineBreak);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first line starting with the VAT words is replaced; any later one stays.
        if (lines[i].left(15) == kVatStart) {
            lines.removeAt(i);
            break;
        }
    }
    lines.append(sentence);
    return lines.join(QStringLiteral("\r\n"));
}

int StoredVatRate()
{
    // Falls back to 18 when the setting is absent, and is clamped: a stored 250 reads back as 200.
    return qBound(kMinVatRate, GetSettingInt(QStringLiteral("Nds.Rate"), 18), kMaxVatRate);
}

void StoreVatRate(int rate)
{
    SetSettingInt(QStringLiteral("Nds.Rate"), qBound(kMinVatRate, rate, kMaxVatRate));
}

NewPaymentResult CreatePaymentOrder(const NewPaymentOrder &order)
{
    // Checked before the transaction opens, so an unknown account writes nothing.
    if (AccountDesignation(order.accountId).isEmpty())
        throw InputError(QStringLiteral("нет счета с ID ") + IntToText(order.accountId));
    // The number is taken and the order written in one write transaction:
    // two workstations creating orders at the same instant get distinct
    // numbers (the engine lets one writer in at a time).
    DbTransaction transaction;
    DataRecord record(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"));
    record.open(0);
    record.append();
    DocumentContext context{order.accountId, order.date, DocClassPayment};
    InitNewPaymentOrder(record, context);
    // The template comes after the new-order defaults, so its priority replaces 5, and the
    // caller's columns below override both.
    if (order.templateId > 0 && !ApplyDocTemplate(record, order.templateId))
        throw InputError(QStringLiteral("нет шаблона с ID ") + IntToText(order.templateId));
    for (const auto &[column, value] : order.columns) {
        // The row's ID is left to PostDocument.
        if (column.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0)
            throw InputError(QStringLiteral("столбец ID не задается"));
        if (!record.hasColumn(column))
            throw InputError(QStringLiteral("нет столбца ") + column);
        // A bad value throws InputError here, before commit is reached.
        record.setValue(column, typedValue(column, value));
    }
    // Run after the caller's columns, so an Stp given by the caller decides whether the tax fields
    // stay, and the BIC is looked up as finally set.
    ApplyPayerStatusRule(record);
    ApplyBankLookup(record);
    if (order.vatRate) {
        const int rate = qBound(kMinVatRate, *order.vatRate, kMaxVatRate);
        // The amount is read after the caller's columns, so the VAT follows an amount given on the
        // command line.
        const double amount = record.value(QStringLiteral("Amount")).toDouble();
        record.setValue(
            QStringLiteral("Details"),
            DetailsWithVat(record.text(QStringLiteral("Details")), VatSentence(amount, rate)));
    }
    // The checks see the texts as they will be stored.
    NormalizeDocumentTexts(record);
    NewPaymentResult result;
    // Checked against the installation's own directory, with the client's bank from the pool.
    result.failure = CheckPaymentOrder(record, PoolValue(QStringLiteral("bank.bic")));
    // A failure returns with id 0 and without reaching commit.
    if (result.failure)
        return result;
    // The caption is written only on an order that passed every check.
    ApplyPaymentCaption(record);
    result.id = PostDocument(record, &result.takenNumber);
    transaction.commit();
    return result;
}
