#pragma once

#include "data/AppError.h"

#include <QDate>
#include <QString>

class DataRecord;

// The bookkeeping of outgoing documents that every document dialog shares:
// numbering, the header of a new document, the columns a copy keeps, the
// withdrawal of an edited document from the send queue and the first
// history row. Database errors propagate as DbError.

// Document classes (Documents.DocClass).
constexpr int DocClassPayment = 101;
constexpr int DocClassMT100 = 201;
constexpr int DocClassVBuy = 202;
constexpr int DocClassVSell = 203;
constexpr int DocClassValmove = 204;

// Documents.Sign of a document that takes money from its account.
constexpr int kOutgoingSign = -1;

// The account, date and class a new or copied document is made for.
struct DocumentContext
{
    qint64 accountId = 0; // 0: the first rouble settlement account
    QDate date;           // null: today
    int docClass = 0;
};

// The number the next outgoing document of the account and class gets in the
// year of the date: one more than the highest of the year (class 101 also
// counts class 0, the payments stored by import), wrapping after 999 to one
// more than the highest number up to 900 among the last eight documents.
int NextDocNumber(qint64 accountId, int docClass, const QDate &date);
// The number a payment order takes from that: modulo 1000, 1 in place of 0.
int PaymentDocNumber(int baseNumber);
// The number a new document of that class gets from its dialog.
int NewDocumentNumber(qint64 accountId, int docClass, const QDate &date);

// Fills in the account (first rouble account) and the date (today) when they
// are not given.
void ResolveDocumentContext(DocumentContext &context);

// The header of a new document in a record being inserted: uid, date,
// account, class, number, payer and bank names, outgoing (Direction 0, Sign
// -1), status "Новый"; the bank's marks cleared.
void FillNewDocument(DataRecord &record, const DocumentContext &context, int docNumber);

// Copies every column of the source row but ID into the record being
// inserted (columns the record lacks are skipped). The query text is the
// dialog's, with :ID standing for the source id.
void CopyRecordColumns(DataRecord &record, qint64 sourceId);
// What a copied document does not keep: a new uid, status "Новый", no icon,
// colour or caption, the new date and number, no marks of the bank.
void ApplyDocumentCopyRules(DataRecord &record, const DocumentContext &context, int docNumber);

// An edited document that waits in the send queue leaves it when it is saved:
// its OutBox rows are deleted and it becomes "Новый" again. Only for a record
// in edit state with an id; returns whether it was queued. Throws
// AwaitingAnswerError while a message of it awaits the bank's answer.
bool WithdrawFromSendQueue(DataRecord &record);

// Inside the save's transaction: when another outgoing document of the same
// account, class and year already holds the number of a new document (another
// workstation saved one since the number was proposed), the document takes
// the next free number. Returns the number it had, 0 when it kept it.
int TakeFreeDocNumber(DataRecord &record);
// What the user is told then: "Номер 778 уже занят, документу присвоен номер 779".
QString DocNumberTakenText(int taken, int given);

// Every text of a document or payment-template record as the document keeps
// it (NormalizedEntryText: one form of blank and of line break). Throws
// EntryTextError naming the first column that holds a character the bank's
// code page cannot carry or an invisible one; the record is then unchanged.
// Records of other tables are left alone.
void NormalizeDocumentTexts(DataRecord &record);

// Posts a document record (its texts normalised first); a new document
// (inserted, also a copy) gets a number no other document holds
// (TakeFreeDocNumber; *takenNumber tells the number it had when it was taken,
// else 0) and its history row "Введен" for the current user in the same
// transaction. Returns the document's id. On error nothing is written and the
// record is as it was; an edited document awaiting the bank's answer to a
// message throws AwaitingAnswerError, and one the bank was sent meanwhile
// (read-only since, as the session marks what it sent) DocumentSentError.
qint64 PostDocument(DataRecord &record, int *takenNumber = nullptr);

// An edit that came too late: the document went to the bank after it was
// opened, and the bank holds it as it was then.
class DocumentSentError : public AppError
{
public:
    using AppError::AppError;
};
QString DocumentSentText();
