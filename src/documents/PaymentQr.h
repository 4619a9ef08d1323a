#pragma once

#include "data/AppError.h"
#include "documents/PaymentOrder.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The payment QR code of a Russian invoice: a header "ST0001", one digit for
// the code page (1 Windows-1251, 2 UTF-8, 3 KOI8-R), a separator (the
// character after the header) and "Key=Value" pairs. A code comes from
// outside like a bank message: it is read within the caps below, refused with
// one Russian sentence when it is not a payment code, and its values become
// the columns of a payment order that then passes every check of a typed one.
// Whatever the order cannot take is said in a note, never dropped unseen.

// A payment code, a picture or a PDF refused: the sentence for the user.
class PaymentQrError : public AppError
{
public:
    using AppError::AppError;
};

// What is read, at most. A QR symbol holds at most 2953 bytes.
constexpr qsizetype kMaxQrPayloadBytes = 4096;
constexpr qint64 kMaxQrFileBytes = 64LL * 1024 * 1024; // a larger file is refused unread
constexpr qint64 kMaxQrImagePixels = 50'000'000;       // by the picture's header, before decoding
constexpr int kMaxQrPdfPages = 20;                     // later pages are not looked at
constexpr int kQrPdfDpi = 300;                         // a code printed at 2 cm: 236 points
constexpr int kMaxQrCodesPerPicture = 8;

// One payment code read.
struct PaymentQrCode
{
    QByteArray payload;                     // as the symbol holds it
    QList<QPair<QString, QString>> fields;  // the code's keys and values, in order
    QList<QPair<QString, QString>> columns; // the order's columns and their values
    QStringList notes;                      // what was not taken as it stands, and why
    // For a list to pick from: the payee and the amount ("1 234.56" or "").
    QString payee() const;
    QString amountText() const;
};

// Reads a payment code's bytes. Throws PaymentQrError: a payload over the
// cap (refused before it is looked at), an unknown header, code page or
// separator, a pair without "=", a key given twice with another value, a
// missing required key, a sum that is not a whole number of kopecks.
PaymentQrCode ParsePaymentQr(const QByteArray &payload);

// Notes that compare the code with what the order will hold: the bank's name
// and correspondent account with the BIC directory (the order takes the
// directory's), the payer's INN with the client's.
void AddPaymentQrNotes(PaymentQrCode &code, const QString &clientInn,
                       const BankDirectory &directory = LookupBank);

// Puts the code's columns into a new order after its payer, then the payer
// status rule and the bank lookup run as for a typed order.
void ApplyPaymentQrColumns(DataRecord &record, const PaymentQrCode &code);

// The payment codes found on a picture or in a file, distinct, in the order
// found, and notes on the search itself (pages not looked at).
struct PaymentQrScan
{
    QList<PaymentQrCode> codes;
    QStringList notes;
};

// The bytes of every QR symbol anywhere on the picture (at most
// kMaxQrCodesPerPicture).
QList<QByteArray> ReadQrPayloads(const QImage &image);

// Every payment code on the picture. Throws PaymentQrError when the picture
// is over the pixel cap or holds no payment code (the sentence then says why
// the codes found are not payment codes).
PaymentQrScan ScanPaymentQrImage(const QImage &image);

// Every payment code of a PNG, JPEG or BMP picture, or on the first
// kMaxQrPdfPages pages of a PDF rendered at kQrPdfDpi. Throws PaymentQrError
// for a file that cannot be read, is over the size or pixel cap, is neither a
// picture nor a PDF, or holds no payment code.
PaymentQrScan ScanPaymentQrFile(const QString &path);
