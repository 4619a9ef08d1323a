/*
 * Fills a Documents row from a TMetaDocument. The columns decided by the source come first, then
 * the payment's own columns, which are the same for either source. SetPaymentColumns is the only
 * entry point. The helpers only set values on the TableRecord by column name.
 */
#include "data/MetaDocColumns.h"

#include "data/Query.h"
#include "data/References.h"

namespace {

void set(TableRecord &row, const char16_t *column, const QVariant &value)
{
    // Column names are written as UTF-16 literals and converted to QString on each call.
    row.setValue(QString::fromUtf16(column), value);
}

// The columns the payment itself gives, the same for every source.
void setPaymentFields(TableRecord &row, qint64 accountId, const TMetaDocument &record)
{
    set(row, u"AccountID", accountId);
    set(row, u"Amount", record.Amount);
    set(row, u"DocNumber", record.DocNumber);
    set(row, u"TheDate", record.TheDate.isValid() ? QVariant(record.TheDate) : QVariant());
    set(row, u"Originator", record.Originator);
    set(row, u"OriginatorINN", record.OriginatorINN);
    set(row, u"OriginatorKPP", record.OriginatorKPP);
    set(row, u"OriginatorAccount", record.OriginatorAccount);
    set(row, u"OriginatorBank", record.OriginatorBank);
    set(row, u"OriginatorBankBIC", record.OriginatorBankBIC);
    set(row, u"OriginatorBankCA", record.OriginatorBankCA);
    set(row, u"Beneficiary", record.Beneficiary);
    set(row, u"BeneficiaryINN", record.BeneficiaryINN);
    set(row, u"BeneficiaryKPP", record.BeneficiaryKPP);
    set(row, u"BeneficiaryAccount", record.BeneficiaryAccount);
    set(row, u"BeneficiaryBank", record.BeneficiaryBank);
    set(row, u"BeneficiaryBankBIC", record.BeneficiaryBankBIC);
    set(row, u"BeneficiaryBankCA", record.BeneficiaryBankCA);
    set(row, u"OperType", record.OperType);
    set(row, u"Queue", record.Queue);
    set(row, u"Details", record.Details);
    set(row, u"Stp", record.Stp);
    set(row, u"F104", record.F104);
    set(row, u"F105", record.F105);
    set(row, u"F106", record.F106);
    set(row, u"F107", record.F107);
    set(row, u"F108", record.F108);
    set(row, u"F109", record.F109);
    set(row, u"Uin", record.UIN);
}

// F110 is written empty here and never from the record, and setPaymentFields does not set F110, so
// the file's value is dropped. Direction 0 and ReadOnly false make the order an editable outgoing
// one.
void setClientOrder(TableRecord &row, const TMetaDocument &record)
{
    set(row, u"ReferenceID", record.ReferenceID);
    set(row, u"Status", record.Status);
    set(row, u"Color", QVariant());
    set(row, u"IconName", QVariant());
    set(row, u"Direction", 0);
    set(row, u"ReadOnly", false);
    set(row, u"Caption", QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"));
    // A rouble payment order like one made in the dialog, so it takes part
    // in the numbering of the account's payment orders.
    set(row, u"DocClass", 101);
    set(row, u"Sign", -1.0);
    set(row, u"F110", QString());
}

// The reference is the bank's ServerID as text. Direction is not set, so the row keeps whatever it
// already holds.
void setBankPayment(TableRecord &row, const TMetaDocument &record)
{
    // The list's own account as originator means money left it: Sign -1 and the debit colour.
    // Otherwise it is a credit, with Sign +1.
    const bool debit = record.OriginatorAccount == record.SourceAccount;
    // A nonzero TlServerID marks the payment as executed. This adds the "OK" icon and allows the
    // day to be appended to the status.
    const bool executed = record.TlServerID != 0;
    QString status = DocStatus::Executed();
    // The day is appended only when both hold: an executed payment with ComplyDate "dd.mm.yyyy"
    // gives Executed() plus a blank plus that text. Without a date, or when not executed, the
    // status is Executed() alone.
    if (executed && !record.ComplyDate.isEmpty())
        status += QLatin1Char(' ') + record.ComplyDate;
    set(row, u"ReferenceID", QString::number(record.ServerID));
    set(row, u"Status", status);
    set(row, u"Color", debit ? DocStatus::ExecutedDebitColor : DocStatus::ExecutedCreditColor);
    set(row, u"IconName", executed ? QStringLiteral("OK") : QString());
    set(row, u"ReadOnly", true);
    set(row, u"Caption", QStringLiteral("ПЛАТЕЖНЫЙ ДОКУМЕНТ"));
    set(row, u"Sign", debit ? -1.0 : 1.0);
    set(row, u"F110", record.F110);
    set(row, u"ComplyDate", record.ComplyDate);
    set(row, u"ReceiveDate", record.ReceiveDate);
}

} // namespace

void SetPaymentColumns(TableRecord &row, qint64 accountId, const TMetaDocument &record,
                       PaymentSource source)
{
    // Each enumerator has a case. A value outside them would set only the common columns.
    switch (source) {
    case PaymentSource::ClientFile:
        setClientOrder(row, record);
        break;
    case PaymentSource::BankList:
        setBankPayment(row, record);
        break;
    }
    // Neither source helper sets any of the columns set here, so running this last changes nothing
    // about which value wins.
    setPaymentFields(row, accountId, record);
}
