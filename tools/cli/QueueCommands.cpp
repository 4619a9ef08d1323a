// The send queue of documents and the account balance, as the documents
// list does them: the same core functions write the same rows.
#include "Cli.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/AccountBalance.h"
#include "documents/DocumentQueue.h"

namespace {

// The option list is shared by queue, unqueue and stop-payment; balance has its own.
const QStringList queueOptions{QStringLiteral("db"), QStringLiteral("user"),
                               QStringLiteral("document")};

int queue(const QStringList &words)
{
    const CliArgs args(words, queueOptions);
    const QList<qint64> ids = recordIds(args, QStringLiteral("document"));
    // Unlike balance, these commands open the database through openCliDatabaseAsUser.
    openCliDatabaseAsUser(args);
    int skipped = 0;
    for (const qint64 id : ids) {
        // Each ID is sent on its own, and a skipped one does not stop the rest.
        const SendResult result = SendDocument(id);
        // One stdout line per ID: ID, "queued" or "skipped", and the reason, separated by tabs.
        cliOut(IntToText(id) + QLatin1Char('\t') +
               (result.queued ? QStringLiteral("queued") : QStringLiteral("skipped")) +
               QLatin1Char('\t') + result.reason);
        skipped += result.queued ? 0 : 1;
    }
    // The others are queued; a script still learns that one was not.
    if (skipped > 0)
        throw UserError(QStringLiteral("%1 of %2 documents not queued").arg(skipped).arg(ids.size()));
    return 0;
}

int unqueue(const QStringList &words)
{
    const CliArgs args(words, queueOptions);
    const QList<qint64> ids = recordIds(args, QStringLiteral("document"));
    openCliDatabaseAsUser(args);
    int refused = 0;
    for (const qint64 id : ids) {
        QString outcome;
        TakeBackResult result = TakeBackResult::None;
        // A document awaiting an answer is refused; it gets its own line, and the loop goes on to
        // the next ID.
        try {
            result = TakeDocumentBack(id);
        } catch (const AwaitingAnswerError &e) {
            cliOut(IntToText(id) + QStringLiteral("\trefused\t") + e.message());
            ++refused;
            continue;
        }
        // The outcome is "unqueued" for a removed payment or stop-payment request, and "skipped"
        // when neither was queued.
        switch (result) {
        case TakeBackResult::PaymentRemoved:
            outcome = QStringLiteral("unqueued\tОтправка отменена");
            break;
        case TakeBackResult::StopPaymentRemoved:
            outcome = QStringLiteral("unqueued\tОтправка отзыва отменена");
            break;
        case TakeBackResult::None:
            outcome = QStringLiteral("skipped\tнет платежа или отзыва в очереди на отправку");
            break;
        }
        cliOut(IntToText(id) + QLatin1Char('\t') + outcome);
    }
    if (refused > 0)
        throw UserError(AwaitingAnswerText());
    return 0;
}

int stopPayment(const QStringList &words)
{
    const CliArgs args(words, queueOptions);
    args.expectPositional(0, 0);
    const qint64 id = args.requiredId(QStringLiteral("document"));
    openCliDatabaseAsUser(args);
    const qint64 outBoxId = QueueStopPayment(id);
    // An outbox ID of 0 means no stop-payment request was queued.
    if (outBoxId == 0)
        throw UserError(QStringLiteral("no stop-payment request for document %1: "
                                       "there is no such outgoing document")
                            .arg(id));
    cliOut(IntToText(outBoxId));
    return 0;
}

int balance(const QStringList &words)
{
    const CliArgs args(words,
                       {QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("to")});
    args.expectPositional(0, 0);
    const qint64 account = args.requiredId(QStringLiteral("account"));
    const QDate to = args.has(QStringLiteral("to")) ? args.requiredDate(QStringLiteral("to"))
                                                    : QDate::currentDate();
    openCliDatabase(args);
    // The account is checked for existence before any balance is computed.
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts] WHERE [ID]=") +
                  IntToText(account)) == 0)
        throw UserError(QStringLiteral("there is no account %1").arg(account));
    const AccountBalance result = ComputeAccountBalance(account, to);
    // The stdout line is the balance, the date it applies to and the running amount, separated by
    // tabs.
    cliOut(MoneyText(result.balance) + QLatin1Char('\t') +
           result.balanceDate.toString(Qt::ISODate) + QLatin1Char('\t') +
           MoneyText(result.running));
    return 0;
}

const CliRegistration queueCommand(QStringLiteral("queue"),
                                   QStringLiteral("queue --db PATH --user NAME --document ID..."),
                                   queue);
const CliRegistration
    unqueueCommand(QStringLiteral("unqueue"),
                   QStringLiteral("unqueue --db PATH --user NAME --document ID..."), unqueue);
const CliRegistration
    stopPaymentCommand(QStringLiteral("stop-payment"),
                       QStringLiteral("stop-payment --db PATH --user NAME --document ID"),
                       stopPayment);
const CliRegistration
    balanceCommand(QStringLiteral("balance"),
                   QStringLiteral("balance --db PATH --account ID [--to YYYY-MM-DD]"), balance);

} // namespace
