#pragma once

#include "documents/PaymentQr.h"

#include <QDate>

class QWidget;

// A payment order from an invoice's QR code, in the window: the code to use
// when the invoice holds several, and the order dialog opened filled. Nothing
// is stored until OK, and OK runs every check of the order.

// The code the user picks from a list of payees and amounts; the only one
// without asking; -1 when the user cancels.
int ChoosePaymentQrCode(const PaymentQrScan &scan, QWidget *parent);

// Opens the payment order dialog of the account filled from the code, the
// notes (what the order did not take) shown above the form. True when the
// user saved the order (its ID in id).
bool OpenPaymentDialogFromQr(qint64 &id, qint64 accountId, const QDate &date,
                             const PaymentQrCode &code, const QStringList &notes);

// The whole command over a scan: pick the code, add the notes that compare
// it with the directory and the client, open the dialog. True when saved.
bool PayFromPaymentQrScan(const PaymentQrScan &scan, qint64 accountId, QWidget *parent);
