#pragma once

#include "data/MetaDoc.h"
#include "exchange/BankValues.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TMetaParser;

// The processing of received messages: every unprocessed InBox row is
// recognised by the subject of its envelope and applied — a statement is
// stored and the account's balance updated, a bank notice is shown, a reply
// changes the status of the document it names, a payment list creates or
// completes documents. Each row is marked processed in the same transaction
// as what it changed, so a failure part-way never applies a message twice
// and never loses one.

// What the processing tells the user. Without windows (the command line, a
// test) the notices and errors go to the log; a window shows them.
class InboxNotices
{
public:
    virtual ~InboxNotices() = default;

    // A notice from the bank; returns when the user has read it.
    virtual void BankNotice(const QString &caption, const QString &text);
    // An error the user should see (a statement that could not be stored).
    virtual void ProcessingError(const QString &text);
    // A line for the exchange log.
    virtual void Log(const QString &line);
    // Progress over the rows: the count, one step per row, the end.
    virtual void ProgressStart(int count) { Q_UNUSED(count); }
    virtual void ProgressStep() {}
    virtual void ProgressReset() {}
};

// Kinds of message, by the exact subject of the envelope.
enum class InboxKind { None, Statement, Notice, Reply, PaymentList };
InboxKind KindOfSubject(const QString &subject);

// What was done with one message, for the log and the command line.
struct ProcessedMessage
{
    qint64 inboxId = 0;
    QString subject;
    QString result; // "statement 40702... balance 1411234.56", "skipped", ...
};

struct InboxReport
{
    QList<ProcessedMessage> messages;
    int statements = 0;        // statements received (stored or not)
    QStringList exportedFiles; // statements written for the accounting program
};

// Processes every unprocessed InBox row in the order of its ID. Throws
// DbError when a row cannot be written at all; rows done so far stay done,
// the failed row stays unprocessed.
InboxReport ProcessInBox(InboxNotices &notices);

// Recognises and applies one message. Database changes are made on the
// current connection without a transaction of their own: the caller holds
// one. A bank notice is handed to the notices at once.
struct DispatchResult
{
    InboxKind kind = InboxKind::None;
    QString subject;
    QString result;
    QStringList errors; // to show once the changes are committed
    QString noticeText; // a bank notice to show once the changes are committed
};
DispatchResult DispatchMessage(const QStringList &lines, InboxNotices &notices);

// The handlers (a statement here, a reply in BankReplies.cpp, a payment
// list in BankPaymentLists.cpp). Each returns its line for the report.
QString StoreStatement(const TMetaParser &envelope, QStringList &errors, InboxNotices &notices);
QString ApplyReply(const QString &xml, InboxNotices &notices);
QString ApplyPaymentList(const QString &xml, InboxNotices &notices);
// Writes one payment of a list: completes the document documentId (0: a new
// one) of the account with the bank's data; a document of another account is
// never changed (a new one is written instead). Returns the document's ID.
qint64 WritePaymentDocument(qint64 documentId, qint64 accountId, const TMetaDocument &record);

// Stores a received message text as an unprocessed InBox row; returns its ID.
qint64 AddInBoxMessage(const QString &message, qint64 postId = 0);
