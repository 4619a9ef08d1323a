#pragma once

#include "data/InputError.h"

#include <QDate>
#include <QList>
#include <QString>

// What the mailbox windows and the command line do with the out-box: the
// statement and document requests, free text messages, text files, and
// taking a queued message back.

// A text file that cannot be read; the message names the file.
class MessageFileError : public InputError
{
public:
    using InputError::InputError;
};

struct RequestPeriod
{
    QDate first;
    QDate last;
};

// The period a statement request proposes for an account: from the day after
// its last statement (1 January of the current year without one) to today;
// when that start is after today, today alone.
RequestPeriod StatementRequestPeriod(qint64 accountId, const QDate &today = QDate::currentDate());

// Queues the statement request ("STMTREQ") and then the document request
// ("SYNCREQ") as asked, in one transaction; returns the OutBox IDs in that
// order. Throws DbError.
QList<qint64> QueueStatementRequest(qint64 accountId, const QDate &first, const QDate &last,
                                    bool statement, bool documents);

// Queues a free text message to the bank (template "MSG"). Throws DbError.
qint64 QueueTextMessage(const QString &text);

// Queues a text file unchanged ("FILE-TXT", titled with its full path).
// Windows-1251 or UTF-8. Throws MessageFileError when it cannot be read.
qint64 QueueTextFile(const QString &path);

// Takes a queued message back: its document (if any) gets the status
// "Отправка отменена" with its history row, and the OutBox row goes, in one
// transaction. Throws DbError; AwaitingAnswerError, nothing changed, while a
// message of the document awaits the bank's answer.
void CancelOutBoxMessage(qint64 outBoxId);

// The number of messages waiting in the out-box. Throws DbError.
qint64 OutBoxCount();
