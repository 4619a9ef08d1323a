#pragma once

#include "data/MetaDoc.h"

class TableRecord;

// Where a payment read into a TMetaDocument comes from. The payment's own
// fields fill the same columns whatever its source; the source decides the
// rest of the row.
enum class PaymentSource {
    // The client's own order read from the accounting program's file: a new
    // outgoing rouble payment order (class 101, direction 0, editable), its
    // status and reference from the record, no colour or icon. Field 110 is
    // left empty whatever the file says: the client's orders never carry it
    // (a copied order clears it too).
    ClientFile,
    // A payment of the bank's list: a read-only "ПЛАТЕЖНЫЙ ДОКУМЕНТ" under
    // the bank's number, "Проведен" (with the day once executed, and the icon
    // "OK"), debit or credit by the list's account, and the bank's marks:
    // field 110, the days of receipt and execution. The direction is not
    // set: a document of the client keeps its own, a new one is received.
    BankList,
};

// The one mapping from a payment to a row of Documents: sets on row (a
// TableRecord of Documents) every column a payment of that source fills,
// for the account accountId. Throws DbError when the table lacks a column.
void SetPaymentColumns(TableRecord &row, qint64 accountId, const TMetaDocument &record,
                       PaymentSource source);
