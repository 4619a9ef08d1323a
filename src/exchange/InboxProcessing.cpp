/*
 * Processes each unprocessed InBox row in ID order: recognises the message by its envelope subject
 * and applies it. A statement is stored and its account's balance updated, a notice's text is
 * collected, and replies and payment lists go to their handlers. ProcessInBox groups rows into
 * transactions of at most 200 rows or 250 ms, and marks each row processed in the same commit as
 * its changes. Errors and bank notices collected for a group are shown only after that commit.
 * Once all rows are done, statements stored during the run are exported.
 */
#include "exchange/InboxProcessing.h"

#include "data/Database.h"
#include "data/DbSavepoint.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/MetaParser.h"
#include "exchange/StatementExport.h"

#include <QElapsedTimer>
#include <QtDebug>

namespace {

const QString kNoticeCaption = QStringLiteral("Поступило сообщение из банка");

// Rows processed in one transaction at most, and the time one may take:
// a commit waits for the disk, so rows are committed together, and every
// row's changes and its processed mark are always in the same commit.
constexpr int kRowsPerCommit = 200;
// Example: 1000 quick rows commit in five groups of 200. A group whose rows are slow commits as
// soon as 250 ms have passed, even after a single row.
constexpr qint64 kMsPerCommit = 250;

QString money(double value)
{
    // Always two decimals, e.g. 1411234.5 becomes "1411234.50" in the report line.
    return QString::number(value, 'f', 2);
}

QString joinLines(const QStringList &lines)
{
    // Rebuilds the whole message text with CR LF, so the reply and payment-list handlers see more
    // than the envelope parser keeps.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

void InboxNotices::BankNotice(const QString &caption, const QString &text)
{
    Log(caption);
    // The caption is logged first, then each line of the text with its trailing blanks cut off.
    for (const QString &line : TMetaParser::splitLines(text)) {
        QString out = line;
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        Log(out);
    }
}

void InboxNotices::ProcessingError(const QString &text)
{
    Log(text);
}

void InboxNotices::Log(const QString &line)
{
    // noquote() writes the line as it is, without the quotes and escapes qDebug adds to strings.
    qInfo().noquote() << line;
}

// Subjects are compared exactly and case matters: "sync" and "SYNC" are recognised but "Sync"
// gives None, so the message is reported as "skipped".
InboxKind KindOfSubject(const QString &subject)
{
    if (subject == u"STATEMENT OF ACCOUNT")
        return InboxKind::Statement;
    if (subject == u"MSG" || subject == u"!MESSAGE")
        return InboxKind::Notice;
    if (subject == u"re.doc" || subject == u"re.xml")
        return InboxKind::Reply;
    if (subject == u"SYNC" || subject == u"sync")
        return InboxKind::PaymentList;
    return InboxKind::None;
}

qint64 AddInBoxMessage(const QString &message, qint64 postId)
{
    TableRecord row(QStringLiteral("InBox"));
    // A postId of 0 is stored as NULL, not as zero.
    row.setValue(QStringLiteral("PostID"), postId == 0 ? QVariant() : QVariant(postId));
    row.setValue(QStringLiteral("Message"), message);
    // An unprocessed row is what the next ProcessInBox run picks up.
    row.setValue(QStringLiteral("Processed"), false);
    return row.insert();
}

QString StoreStatement(const TMetaParser &envelope, QStringList &errors, InboxNotices &notices)
{
    const QString account = envelope.KeyValue(QStringLiteral("ACCOUNT:"));
    const qint64 accountId = AccountIDByDesignation(account);
    // Unknown account: nothing is stored and no balance changes; the caller still marks the row
    // processed.
    if (accountId == 0)
        return QStringLiteral("statement %1 unknown account").arg(account);

    // "31.01.2024: 1234.56": the date is the first word, the amount follows the ":".
    const QString closing = envelope.KeyValue(QStringLiteral("Исходящий остаток на"));
    // For "31.01.2024: 1234.56", the first word is "31.01.2024:" and its first ten characters give
    // the date. The text after the colon, " 1234.56", gives the amount; if it cannot be parsed,
    // the balance is 0.
    const QString firstWord = closing.section(QLatin1Char(' '), 0, 0);
    const QDate closingDate = ParseDate(firstWord.left(10));
    const qsizetype colon = closing.indexOf(QLatin1Char(':'));
    double balance = 0;
    if (!ParseBankNumber(colon >= 0 ? closing.mid(colon + 1) : closing, &balance))
        balance = 0;
    // A balance no account can have is not stored; the statement still is.
    const bool balanceReal = IsRealBankAmount(balance);
    if (!balanceReal)
        notices.Log(QStringLiteral("Выписка по счету %1: остаток %2 не принят")
                        .arg(account, WithoutControlCharacters(closing)));

    const QString createdText = envelope.KeyValue(QStringLiteral("CREATED:"));
    QDateTime created;
    {
        // CREATED: is read as "yyyyMMdd HH:mm", e.g. "20240131 14:05". An invalid time falls back
        // to midnight, and an invalid day leaves Created NULL.
        const QDate day = QDate::fromString(createdText.left(8), QStringLiteral("yyyyMMdd"));
        const QTime time = QTime::fromString(createdText.mid(9, 5), QStringLiteral("HH:mm"));
        if (day.isValid())
            created = QDateTime(day, time.isValid() ? time : QTime(0, 0));
    }

    try {
        // The savepoint is released only after the insert succeeds. A DbError from the insert is
        // caught, so the balance update below still runs.
        DbSavepoint part;
        TableRecord row(QStringLiteral("Statements"));
        row.setValue(QStringLiteral("AccountID"), accountId);
        row.setValue(QStringLiteral("Title"),
                     QStringLiteral("Выписка ") + envelope.KeyValue(QStringLiteral("Дата:")));
        row.setValue(QStringLiteral("TheDate"),
                     closingDate.isValid() ? QVariant(closingDate) : QVariant());
        row.setValue(QStringLiteral("Created"), created.isValid() ? QVariant(created) : QVariant());
        row.setValue(QStringLiteral("Statement"), envelope.EnvelopeText());
        row.insert();
        part.release();
    } catch (const DbError &error) {
        // Shown to the user; the balance below is still brought up to date.
        errors.append(error.message());
    }
    // A refused balance leaves Accounts untouched, although the statement row itself was stored.
    if (!balanceReal)
        return QStringLiteral("statement %1 balance refused").arg(account);
    ExecSQL(QStringLiteral("UPDATE [Accounts] SET  [Balance]=") + MoneyToSQL(balance) +
            QLatin1Char(',') + QStringLiteral(" [BalanceDate]=") + DateToSQL(closingDate) +
            QStringLiteral(" WHERE [ID]=") + IntToText(accountId));
    return QStringLiteral("statement %1 balance %2").arg(account, money(balance));
}

DispatchResult DispatchMessage(const QStringList &lines, InboxNotices &notices)
{
    DispatchResult out;
    const TMetaParser envelope(lines);
    // No envelope: kind stays None and nothing is changed. The caller marks the row processed with
    // an empty subject.
    if (!envelope.EnvelopeFound()) {
        out.result = QStringLiteral("skipped");
        return out;
    }
    out.subject = envelope.EnvelopeSubject();
    out.kind = KindOfSubject(out.subject);
    switch (out.kind) {
    case InboxKind::Statement:
        out.result = StoreStatement(envelope, out.errors, notices);
        break;
    case InboxKind::Notice:
        // Shown in a window and written to a terminal: no control characters.
        out.noticeText = WithoutControlCharacters(envelope.EnvelopeText());
        out.result = QStringLiteral("notice");
        break;
    case InboxKind::Reply: {
        const QString block = ExtractReBlock(joinLines(lines));
        out.result =
            block.isEmpty() ? QStringLiteral("reply without <re>") : ApplyReply(block, notices);
        break;
    }
    case InboxKind::PaymentList:
        out.result = ApplyPaymentList(XmlLines(joinLines(lines)), notices);
        break;
    case InboxKind::None:
        out.result = QStringLiteral("skipped");
        break;
    }
    return out;
}

InboxReport ProcessInBox(InboxNotices &notices)
{
    InboxReport report;
    // Statements stored from here on are exported for the accounting program.
    const qint64 lastStatement = LastStatementId();
    QList<qint64> ids;
    {
        // The IDs are collected first and the query is closed before any row is processed. Each
        // row is then read again inside the current transaction.
        const auto rows = OpenQuery(
            QStringLiteral("select [id] from [inbox] where [processed]=false order by [id]"));
        for (; !rows->eof(); rows->next())
            ids.append(rows->field(0).asInteger());
    }
    notices.ProgressStart(int(ids.size()));
    Database &database = Database::current();
    std::unique_ptr<DbTransaction> transaction;
    int rowsInTransaction = 0;
    QElapsedTimer clock;
    // What the user must see is shown once its row is committed: a window
    // waiting for the user never holds the database.
    QStringList errors, bankNotices;
    // Flushes the current group. Commits and drops the open transaction, if there is one, then
    // shows the collected errors and notices and clears them. After a group has just been
    // committed, the call only flushes the lists, which are then empty.
    const auto commit = [&] {
        if (transaction)
            transaction->commit();
        transaction.reset();
        rowsInTransaction = 0;
        for (const QString &error : std::as_const(errors))
            notices.ProcessingError(error);
        for (const QString &text : std::as_const(bankNotices))
            notices.BankNotice(kNoticeCaption, text);
        errors.clear();
        bankNotices.clear();
    };
    for (const qint64 id : std::as_const(ids)) {
        if (!transaction) {
            // Opened lazily for the first row of a group; restarting the clock makes the 250 ms
            // limit count per group.
            transaction = std::make_unique<DbTransaction>(database);
            clock.start();
        }
        Query row(database, QStringLiteral("select [message],[processed] from [inbox] where "
                                           "[id]=:id"));
        row.bind(QStringLiteral("id"), id);
        row.open();
        // Another workstation of a shared installation may have done it.
        if (row.eof() || row.field(1).asBoolean()) {
            notices.ProgressStep();
            continue;
        }
        const QStringList lines = TMetaParser::splitLines(row.field(0).asString());
        ProcessedMessage done;
        done.inboxId = id;
        DispatchResult result;
        // An empty message is only marked processed; its subject stays as it was and its kind
        // stays None.
        if (lines.isEmpty()) {
            done.result = QStringLiteral("empty");
            ExecSQL(QStringLiteral("update inbox set processed=true where id=") + IntToText(id));
        } else {
            result = DispatchMessage(lines, notices);
            done.subject = result.subject;
            done.result = result.result;
            ExecSQL(QStringLiteral("update inbox set subject=") + QuotedStr(result.subject) +
                    QStringLiteral(",processed=true where id=") + IntToText(id));
        }
        // Counted whenever the kind is Statement, including a statement whose account was unknown.
        if (result.kind == InboxKind::Statement)
            ++report.statements;
        report.messages.append(done);
        errors += result.errors;
        if (!result.noticeText.isEmpty())
            bankNotices.append(result.noticeText);
        // Example: the 200th row of a group, or any row finishing after 250 ms, commits the group.
        if (++rowsInTransaction >= kRowsPerCommit || clock.elapsed() >= kMsPerCommit)
            commit();
        notices.ProgressStep();
    }
    // Commits the last, partial group.
    commit();
    notices.ProgressReset();
    // The export runs after every group is committed. Written paths are logged and returned in the
    // report, and export errors are shown as processing errors.
    const StatementAutoExport exported = AutoExportStatements(lastStatement);
    for (const QString &path : exported.written)
        notices.Log(QStringLiteral("Выписка выгружена для 1С: ") + path);
    for (const QString &error : exported.errors)
        notices.ProcessingError(error);
    report.exportedFiles = exported.written;
    return report;
}
