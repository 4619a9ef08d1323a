#pragma once

#include "data/AppError.h"

#include <QString>
#include <memory>

struct TMetaDocument;
class TableRecord;

// Reference ids and the status writes the exchange shares.
//
// A reference id ("%.4d" of the client number, "." and 30 random characters
// of 0-9a-v) names a row in the refs table: a document (table code 1) or a
// currency-control certificate (43 v138_svo, 44 v138_spd). The bank echoes it
// in its replies, so the status of whatever row it names can be set through it.

// Table codes of refs.datatab.
constexpr int RefTabDocuments = 1;
constexpr int RefTabV138Svo = 43;
constexpr int RefTabV138Spd = 44;

// States of refs.p.
constexpr int RefStateCreated = 0;
constexpr int RefStateQueued = 1;
constexpr int RefStateAccepted = 7;

// Status texts and colours written by the exchange.
namespace DocStatus {
inline QString Queued()
{
    return QStringLiteral("На отправку");
}
inline QString StopQueued()
{
    return QStringLiteral("ПОДГОТОВЛЕН ОТЗЫВ");
}
inline QString QueueCancelled()
{
    return QStringLiteral("Отправка отменена");
}
inline QString StopCancelled()
{
    return QStringLiteral("Отправка отзыва отменена");
}
inline QString Sent()
{
    return QStringLiteral("Отправлен");
}
inline QString Executed()
{
    return QStringLiteral("Проведен");
}
// A message of the document was written to the bank and its answer is not
// known yet: the bank may hold it.
inline QString AwaitingAnswer()
{
    return QStringLiteral("Ответ банка не получен");
}
inline QString AwaitingAnswerIcon()
{
    return QStringLiteral("NOANSWER");
}
constexpr int QueuedColor = 9689968;
constexpr int StopQueuedColor = 33023;
constexpr int SentColor = 9689968;
constexpr int ReplyColor = 16744576;
constexpr int ExecutedDebitColor = 3487029;
constexpr int ExecutedCreditColor = 9145227;
constexpr int AwaitingAnswerColor = 255; // red
} // namespace DocStatus

// The table a refs.datatab code stands for; empty for any other code.
QString TableForDataTab(int dataTab);

// A new reference id not yet present in refs (it is not stored). The random
// part comes from the system's random source, so two workstations started in
// the same second do not make the same id. Throws DbError.
QString NewReference();
// The reference id of a row, trimmed; empty when it has none.
QString FindReference(qint64 rowId, int dataTab);
// The row's reference id, made and stored in refs (state 0) when it has none.
QString DocumentReference(qint64 rowId, int dataTab);
// The row id a reference names; 0 when it is unknown.
qint64 ReferenceDataID(const QString &referenceId);
void SetReferenceState(const QString &referenceId, int state);

// Sets status and colour (and the icon when one is given) of the row a
// reference names. Database errors are ignored: the exchange goes on.
void SetStatusByReference(const QString &referenceId, const QString &status, int color,
                          const QString &iconName);
// The same for a row given by id and table code; nothing for an unknown code.
void SetRowStatus(qint64 rowId, int dataTab, const QString &status, const QString &iconName,
                  int color);

// Sets a document's status, colour and icon (and the read-only flag when
// asked) and writes its history row for the current user. Double quotes are
// removed from status and icon. The update throws DbError; a failed history
// row is ignored.
void SetDocumentStatus(qint64 documentId, const QString &status, int color, bool readOnly,
                       const QString &iconName);

// Queues a message: a row of OutBox replacing any row of the same reference.
// A message given no reference gets a new one here: the reference of a queued
// message never changes until it is sent, so a message whose answer was lost
// goes again under the same reference and the bank takes it once.
// accountId and documentId 0 are written as NULL. Returns the new row's id.
// Throws DbError; then nothing is changed.
qint64 AddOutBoxMessage(qint64 accountId, qint64 documentId, const QString &referenceId,
                        const QString &message, const QString &messageType, int bpay,
                        const QString &title);

// Stores a payment record as a new outgoing rouble payment order (class 101)
// of the account and writes its history row. Returns the new document's id; 0 and nothing
// written when accountId is 0. Throws DbError when the row cannot be
// inserted; then no history row is written either.
qint64 StoreImportedPayment(qint64 accountId, const TMetaDocument &record);

// StoreImportedPayment for many records in a row (the import of a file):
// the table's columns are read once, not for every record. A required
// history row that cannot be written throws DbError like the document row
// (the caller's transaction then takes both back); otherwise its failure is
// ignored.
class ImportedPaymentWriter
{
public:
    enum class HistoryRow { Ignored, Required };
    explicit ImportedPaymentWriter(HistoryRow history = HistoryRow::Ignored);
    ~ImportedPaymentWriter();
    ImportedPaymentWriter(const ImportedPaymentWriter &) = delete;
    ImportedPaymentWriter &operator=(const ImportedPaymentWriter &) = delete;

    qint64 store(qint64 accountId, const TMetaDocument &record);

private:
    std::unique_ptr<TableRecord> m_row;
    HistoryRow m_history;
};

// A document one of whose out-box messages was written to the bank without
// an answer coming back (a lost answer, a killed sender): the bank may hold
// it, so taking it back, editing, deleting or recalling it is refused until a
// session learns the bank's answer. Thrown by CheckDocumentAnswered.
class AwaitingAnswerError : public AppError
{
public:
    using AppError::AppError;
};
// The sentence that refuses such a change.
QString AwaitingAnswerText();
// Whether an out-box message of the document awaits the bank's answer.
bool DocumentAwaitsAnswer(qint64 documentId);
// Throws AwaitingAnswerError (AwaitingAnswerText) when the document awaits the
// bank's answer; run it inside the transaction that changes the document.
void CheckDocumentAnswered(qint64 documentId);
