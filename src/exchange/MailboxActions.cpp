/*
 * Queues outgoing messages in OutBox: statement and document requests for an account and period,
 * free text messages, and text files. The message builders fill in the text and AddOutBoxMessage
 * stores it. Also cancels a queued message, setting its document's status in the same transaction,
 * and counts the queue.
 */
#include "exchange/MailboxActions.h"

#include "data/Codepage.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "exchange/MessageBuilders.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

RequestPeriod StatementRequestPeriod(qint64 accountId, const QDate &today)
{
    RequestPeriod period;
    const auto last = OpenQuery(
        QStringLiteral("SELECT MAX(TheDate) FROM [Statements] WHERE [AccountID]=") +
        IntToText(accountId));
    const QDateTime lastStatement = last->eof() ? QDateTime() : last->field(0).asDateTime();
    // Example: last statement on 10 March and today 15 March gives 11 to 15 March. Without
    // statements, the period starts on 1 January of today's year.
    period.first = lastStatement.isValid() ? lastStatement.date().addDays(1)
                                           : QDate(today.year(), 1, 1);
    period.last = today;
    // A last statement dated today or later would put the start after today, so the period shrinks
    // to today alone.
    if (period.last < period.first)
        period.first = period.last;
    return period;
}

QList<qint64> QueueStatementRequest(qint64 accountId, const QDate &first, const QDate &last,
                                    bool statement, bool documents)
{
    const QString account =
        ScalarText(QStringLiteral("SELECT [Designation] FROM [Accounts] WHERE [ID]=") +
                   IntToText(accountId));
    // Used in both titles: the account's designation followed by the two dates in dd.MM.yyyy.
    const QString period =
        account + QStringLiteral(" c ") + dateText(first) + QStringLiteral(" по ") + dateText(last);
    QList<qint64> ids;
    // Both requests are queued or neither.
    DbTransaction transaction;
    QString text;
    if (statement) {
        BuildStatementRequest(accountId, first, last, text);
        ids.append(AddOutBoxMessage(accountId, 0, QString(), text, QStringLiteral("STMTREQ"), 0,
                                    QStringLiteral("Запрос на выписку по счету ") + period));
    }
    if (documents) {
        // Each builder assigns the whole message, so reusing text carries nothing over from the
        // statement request.
        BuildSyncRequest(accountId, first, last, text);
        ids.append(AddOutBoxMessage(accountId, 0, QString(), text, QStringLiteral("SYNCREQ"), 0,
                                    QStringLiteral("Запрос на документы по счету ") + period));
    }
    transaction.commit();
    return ids;
}

qint64 QueueTextMessage(const QString &text)
{
    QString message;
    BuildTextMessage(text, message);
    return AddOutBoxMessage(0, 0, QString(), message, QStringLiteral("MSG"), 0,
                            QStringLiteral("Текстовое сообщение"));
}

qint64 QueueTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MessageFileError(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    // Stored as decoded, with no template, and titled with the file's absolute path.
    const QString text = decodeUtf8OrCp1251(file.readAll());
    return AddOutBoxMessage(0, 0, QString(), text, QStringLiteral("FILE-TXT"), 0,
                            QFileInfo(path).absoluteFilePath());
}

void CancelOutBoxMessage(qint64 outBoxId)
{
    DbTransaction transaction;
    const qint64 documentId = ScalarInt(
        QStringLiteral("SELECT [DocumentID] FROM [Outbox] WHERE [ID]=") + IntToText(outBoxId));
    // Checked before anything changes, so a throw here leaves the status and the OutBox row as
    // they were.
    CheckDocumentAnswered(documentId);
    SetDocumentStatus(documentId, DocStatus::QueueCancelled(), 0, false, QStringLiteral(" "));
    // The OutBox row is deleted last, inside the same transaction as the status change.
    ExecSQL(QStringLiteral("DELETE FROM [OutBox] WHERE [ID]=") + IntToText(outBoxId));
    transaction.commit();
}

qint64 OutBoxCount()
{
    // Counts every OutBox row, whatever its account or type.
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Outbox]"));
}
