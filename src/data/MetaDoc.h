#pragma once

#include <QDate>
#include <QString>

// One payment read from the bank's payment list or from a 1C file, on its way
// to becoming a row of Documents (SetPaymentColumns in MetaDocColumns.h is
// the one mapping). Each field is named after the Documents column it fills
// where there is one.
struct TMetaDocument
{
    QString SourceAccount; // account number of the list or file
    QString Status;        // status text of the new document
    QString ReferenceID;   // reference id of the inserted document
    qint64 ServerID = 0;   // the bank's number of the payment
    qint64 TlServerID = 0; // the bank's number of the executed payment, 0 if not executed
    QString Ref;           // reference id of the workstation's own document
    int OperType = 1;      // 1 = payment order
    qint64 DocNumber = 0;
    QDate TheDate; // no date is written as NULL
    double Amount = 0;
    QString Currency;
    QString Originator, OriginatorINN, OriginatorKPP, OriginatorAccount;
    QString OriginatorBankBIC, OriginatorBank, OriginatorBankCA;
    QString Beneficiary, BeneficiaryINN, BeneficiaryKPP, BeneficiaryAccount;
    QString BeneficiaryBankBIC, BeneficiaryBank, BeneficiaryBankCA;
    int Queue = 0;
    QString Details;
    QString Stp;
    QString F104, F105, F106, F107, F108, F109, F110;
    QString UIN;
    QString ReceiveDate; // dd.mm.yyyy as the bank writes it
    QString ComplyDate;  // dd.mm.yyyy as the bank writes it

    // Empties every field back to the state of a new record.
    void Clear() { *this = TMetaDocument(); }
};
