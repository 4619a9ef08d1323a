#pragma once

#include "documents/DocumentRules.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

class DataRecord;

// The rouble payment order (class 101): the rules its dialog, the command
// line and the tests share. Every function works on the record being edited;
// database errors propagate as DbError.

// A bank of the directory (v_bnkseek) as the order needs it.
struct BankLookup
{
    bool found = false;
    QString corrAccount;
    QString city;
    QString name;
    QString state; // REAL: "ЛИКВ" liquidated, "ОТЗВ" licence revoked
    // The bank exists and may receive payments.
    bool usable() const;
};
// The directory as the checks see it: the bank of a BIC.
using BankDirectory = std::function<BankLookup(const QString &bic)>;
// The installation's own directory.
BankLookup LookupBank(const QString &bic);

// The first check an order fails on OK: its number (1-13), its message
// ("\r" between lines) and the column whose control takes the focus.
struct PaymentCheckFailure
{
    int number = 0;
    QString message;
    QString field;
};

// Runs the checks of a payment order in their order and returns the first
// that fails, or nothing. clientBic is the client's own bank ("bank.bic").
std::optional<PaymentCheckFailure> CheckPaymentOrder(const DataRecord &record,
                                                     const QString &clientBic,
                                                     const BankDirectory &directory = LookupBank);

// The message of the key check: the key the account should have.
QString AccountKeyMessage(int key);
// The hint of the account field's "Ключ": the key and the whole corrected account.
QString AccountKeyHint(const QString &account, const QString &bic);
// The key check of the beneficiary's account on leaving its field: true when
// the key agrees, or the account is empty or twenty zero digits.
bool BeneficiaryAccountKeyAgrees(const QString &account, const QString &bic);

// The payer's side from the client's data: name, INN, KPP, account, bank.
void FillPayerColumns(DataRecord &record, qint64 accountId);
// A new order: the document header, the payer, OperType 1 and Queue 5. The
// context is resolved (first rouble account, today) on the way.
void InitNewPaymentOrder(DataRecord &record, DocumentContext &context);
// What a copied order changes after the document copy rules.
void ApplyPaymentCopyRules(DataRecord &record, qint64 accountId);
// Caption written when an order is saved.
void ApplyPaymentCaption(DataRecord &record);

// The payer-status rule: with a status the tax fields are open, an empty
// F105 takes "client.okato" and the payer is named as the client type wants;
// without one the tax fields are cleared and the payer is "client.name".
// Returns whether the tax fields are open.
bool ApplyPayerStatusRule(DataRecord &record);

// Looks the beneficiary's bank up and fills or clears its correspondent
// account, name and (withCity) city. Returns whether the BIC is usable.
// Templates keep no city and accept any bank found (checkState false).
bool ApplyBankLookup(DataRecord &record, const BankDirectory &directory = LookupBank,
                     bool withCity = true, bool checkState = true);

// The thirteen beneficiary and tax columns an earlier payment or a template
// gives an order.
const QStringList &BeneficiaryColumns();
// An earlier payment's beneficiary (picker "Получатели платежа"): the
// columns, the bank lookup and the payer-status rule. False when there is no
// such document.
bool ApplyEarlierBeneficiary(DataRecord &record, qint64 documentId);
// A template: the columns, the bank lookup, the purpose, the priority (when
// the template has one) and the payer-status rule. False when there is no
// such template.
bool ApplyDocTemplate(DataRecord &record, qint64 templateId);

// VAT included in the amount at the rate (percent).
double VatIncluded(double amount, int rate);
// "В том числе НДС 18%: 18.00 руб."
QString VatSentence(double amount, int rate);
// The purpose with its first VAT line removed and the sentence appended.
QString DetailsWithVat(const QString &details, const QString &sentence);
// The stored rate (setting "Nds.Rate", 18 by default), kept within 0-200.
int StoredVatRate();
void StoreVatRate(int rate);
// The rate edit accepts these.
constexpr int kMinVatRate = 0;
constexpr int kMaxVatRate = 200;

// A payment order made as the dialog's OK makes it.
struct NewPaymentOrder
{
    qint64 accountId = 0;
    QDate date;
    qint64 templateId = 0;                  // 0: none
    QList<QPair<QString, QString>> columns; // set after the template
    std::optional<int> vatRate;             // append the VAT line
};
struct NewPaymentResult
{
    qint64 id = 0; // 0 when a check failed
    std::optional<PaymentCheckFailure> failure;
    int takenNumber = 0; // the number asked for, when another document held it
};
// Creates the order with its history row, or nothing when a check fails.
// Throws InputError for an unknown column, account or template, or a value
// not of its column's type; DbError when the database fails.
NewPaymentResult CreatePaymentOrder(const NewPaymentOrder &order);
