// The send queue of documents and the account balance, as the documents
// list does them: the same core functions write the same rows.
#include "Cli.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/AccountBalance.h"
#include "documents/DocumentQueue.h"

namespace {

// The record IDs after --document ("--document 4 5 6", or the option
// repeated); at least one.
QList<qint64> documentIds(const CliArgs &args)
{
    const QStringList values = args.values(QStringLiteral("document")) + args.positional();
    if (args.values(QStringLiteral("document")).isEmpty())
        throw UsageError();
    QList<qint64> ids;
    for (const QString &value : values) {
        bool ok = false;
        const qint64 id = value.toLongLong(&ok);
        if (!ok || id <= 0)
            throw UserError(QStringLiteral("--document: not a record ID: ") + value);
        ids.append(id);
    }
    return ids;
}

// Opens the database and acts for the named user: the history rows carry
// that name. The user must be one of the installation's.
void openAsUser(const CliArgs &args)
{
    const QString name = args.required(QStringLiteral("user"));
    openCliDatabase(args);
    Query user(
        QStringLiteral("SELECT [Name],[acPost],[acSettings] FROM [Users] WHERE [Name]=:name"));
    user.bind(QStringLiteral("name"), name);
    user.open();
    if (user.eof())
        throw UserError(QStringLiteral("there is no user ") + name);
    LoginState &login = TData::instance().login();
    login.CurrentUser = user.field(0).asString();
    login.acPost = user.field(1).asBoolean();
    login.acSettings = user.field(2).asBoolean();
    // Message templates read the settings through the pool stack.
    LoadSettingsPool();
}

const QStringList queueOptions{QStringLiteral("db"), QStringLiteral("user"),
                               QStringLiteral("document")};

int queue(const QStringList &words)
{
    const CliArgs args(words, queueOptions);
    const QList<qint64> ids = documentIds(args);
    openAsUser(args);
    for (const qint64 id : ids) {
        const SendResult result = SendDocument(id);
        cliOut(IntToText(id) + QLatin1Char('\t') +
               (result.queued ? QStringLiteral("queued") : QStringLiteral("skipped")) +
               QLatin1Char('\t') + result.reason);
    }
    return 0;
}

int unqueue(const QStringList &words)
{
    const CliArgs args(words, queueOptions);
    const QList<qint64> ids = documentIds(args);
    openAsUser(args);
    for (const qint64 id : ids) {
        QString outcome;
        switch (TakeDocumentBack(id)) {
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
    return 0;
}

int stopPayment(const QStringList &words)
{
    const CliArgs args(words, queueOptions);
    args.expectPositional(0, 0);
    const qint64 id = args.requiredId(QStringLiteral("document"));
    openAsUser(args);
    const qint64 outBoxId = QueueStopPayment(id);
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
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts] WHERE [ID]=") +
                  IntToText(account)) == 0)
        throw UserError(QStringLiteral("there is no account %1").arg(account));
    const AccountBalance result = ComputeAccountBalance(account, to);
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
