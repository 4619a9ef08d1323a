#pragma once

#include <QString>

// The send-queue commands of the documents list: queue a document for the
// bank, take it back, prepare a stop-payment request, clear the read-only
// flag. Each works on one document in one transaction, so a failure leaves
// the document either queued with its message or as it was. The list and
// taliron-cli call the same functions. Database errors propagate as DbError.

// The outcome of queueing one document.
struct SendResult
{
    bool queued = false;
    qint64 outBoxId = 0; // the new OutBox row when queued
    QString reason;      // why it was skipped, in the user's words
};

// Puts an outgoing document into the send queue: its message built from the
// template of its class, its reference id, one OutBox row (any earlier row of
// the document goes first, Bpay 1, title "Платеж No. …") and the status
// "На отправку" with its history row. Skipped, with nothing written, when the
// document does not exist, is a received one, awaits the bank's answer to
// a message written earlier, already has a status icon (queued, sent or
// processed) or its message cannot be built.
SendResult SendDocument(qint64 documentId);
// The out-box title of a document queued for sending: "Платеж No.7 от
// 05.03.2024 40702810900000000001 -> ООО Лютик" (the date always so, whatever
// the system's language); empty when there is no such document.
QString DocumentSendTitle(qint64 documentId);

// What taking a document out of the queue did.
enum class TakeBackResult {
    None,               // no queued payment or stop-payment: nothing changed
    PaymentRemoved,     // "Отправка отменена"
    StopPaymentRemoved, // "Отправка отзыва отменена"
};
// Removes the document's queued payment (PAYMENT.RUR, PAYMENT.MT100) or else
// its queued stop-payment request from the OutBox and sets the matching
// status with colour 0 and a blank icon. Queued currency orders stay.
// Throws AwaitingAnswerError, nothing changed, while a message of the
// document awaits the bank's answer (DocumentAwaitsAnswer).
TakeBackResult TakeDocumentBack(qint64 documentId);

// Queues a stop-payment request for an outgoing document in place of any
// OutBox row of the document (type STOPPAYMENT, Bpay 1, title "ОТЗЫВ: …")
// and sets the status "ПОДГОТОВЛЕН ОТЗЫВ". Returns the OutBox row's id; 0
// with nothing written when the document does not exist, is a received one
// or the request cannot be built. Throws AwaitingAnswerError while a message
// of the document awaits the bank's answer.
qint64 QueueStopPayment(qint64 documentId);

// Clears the read-only flag of an outgoing document; received documents keep
// it. Returns whether a row changed.
bool ClearDocumentReadOnly(qint64 documentId);

// The texts the list shows around a stop-payment request for a document:
// the question ("Вы действительно хотите направить в банк …") and the notice
// after it was queued. Empty when there is no such document.
QString StopPaymentQuestion(qint64 documentId);
QString StopPaymentNotice(qint64 documentId);
