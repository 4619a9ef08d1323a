// Commands over the mailbox: process received messages, store a received
// message, queue a statement request or a text file.
#include "Cli.h"

#include "app/MainData.h"

#include "data/Codepage.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "exchange/InboxProcessing.h"
#include "exchange/MailboxActions.h"

#include <QFile>

namespace {

// Notices and the log of the processing go to stderr: stdout is one line
// per processed message.
struct CliNotices : InboxNotices
{
    // Each log line has its control characters stripped before it goes to stderr.
    void Log(const QString &line) override { cliErr(WithoutControlCharacters(line)); }
};

// One line of the report: what the bank wrote into it cannot steer the
// terminal or break the line.
QString reportField(const QString &text)
{
    // After the strip, tabs and line breaks become blanks, so "A\tB\nC" prints as "A B C" and
    // cannot split one report row into more.
    QString out = WithoutControlCharacters(text);
    for (QChar &c : out) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
    return out;
}

void loginAs(const QString &name)
{
    // A count of zero means no user has exactly this name, and nothing is processed then.
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users] WHERE [Name]=") + QuotedStr(name)) ==
        0)
        throw UserError(QStringLiteral("there is no user %1").arg(name));
    TData::instance().login().CurrentUser = name;
}

int process(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("user")});
    args.expectPositional(0, 0);
    // The user name is read before the database is opened.
    const QString user = args.required(QStringLiteral("user"));
    openCliDatabase(args);
    loginAs(user);
    CliNotices notices;
    const InboxReport report = ProcessInBox(notices);
    // Each processed message is one stdout line: inbox ID, subject and result, separated by tabs.
    for (const ProcessedMessage &message : report.messages)
        cliOut(QStringLiteral("%1\t%2\t%3")
                   .arg(message.inboxId)
                   .arg(reportField(message.subject), reportField(message.result)));
    return 0;
}

int inbox(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    // At least two positional words are needed: "add" and one file.
    args.expectPositional(2, -1);
    if (args.positional().first() != u"add")
        throw UsageError();
    // Every file is read before anything is stored: all or none.
    QStringList texts;
    for (const QString &path : args.positional().mid(1))
        texts.append(readCliTextFile(path));
    openCliDatabase(args);
    // The IDs are printed only after commit, so nothing is reported for a batch that did not
    // commit.
    DbTransaction transaction;
    QList<qint64> ids;
    for (const QString &text : std::as_const(texts))
        ids.append(AddInBoxMessage(text));
    transaction.commit();
    for (const qint64 id : std::as_const(ids))
        cliOut(QString::number(id));
    return 0;
}

QDate optionalDate(const CliArgs &args, const QString &option, const QDate &defaultDate)
{
    // An option that is absent takes the default date; an option that is given must parse as a
    // date.
    return args.has(option) ? args.requiredDate(option) : defaultDate;
}

int statementRequest(const QStringList &words)
{
    const CliArgs args(words,
                       {QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("from"),
                        QStringLiteral("to")},
                       {QStringLiteral("documents")});
    args.expectPositional(0, 0);
    const qint64 accountId = args.requiredId(QStringLiteral("account"));
    openCliDatabase(args);
    LoadSettingsPool();
    // An empty designation means there is no account with this ID.
    const QString account = ScalarText(
        QStringLiteral("SELECT [Designation] FROM [Accounts] WHERE [ID]=") + IntToText(accountId));
    if (account.isEmpty())
        throw UserError(QStringLiteral("there is no account %1").arg(accountId));
    // The proposed period fills in whichever of --from and --to is not given.
    const RequestPeriod proposed = StatementRequestPeriod(accountId);
    const QDate first = optionalDate(args, QStringLiteral("from"), proposed.first);
    const QDate last = optionalDate(args, QStringLiteral("to"), proposed.last);
    // A --from after --to is refused before anything is queued.
    if (last < first)
        throw UserError(QStringLiteral("--from %1 is after --to %2")
                            .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
    const QList<qint64> ids =
        QueueStatementRequest(accountId, first, last, true, args.has(QStringLiteral("documents")));
    const QStringList types{QStringLiteral("STMTREQ"), QStringLiteral("SYNCREQ")};
    // The first ID is labelled STMTREQ and the second SYNCREQ, each followed by the account and
    // the period.
    for (int i = 0; i < ids.size(); ++i)
        cliOut(QStringLiteral("%1\t%2\t%3 %4 %5")
                   .arg(ids[i])
                   .arg(types[i], account, first.toString(Qt::ISODate),
                        last.toString(Qt::ISODate)));
    return 0;
}

int outbox(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    args.expectPositional(2, -1);
    // Only the "add-text" action exists; any other word is a usage error.
    if (args.positional().first() != u"add-text")
        throw UsageError();
    openCliDatabase(args);
    // Each file is queued on its own: one that cannot be read stops there,
    // and the files before it stay queued (as in the window).
    for (const QString &path : args.positional().mid(1)) {
        try {
            // The ID of each queued file is printed right away, so the IDs of earlier files are
            // already out when a later file fails.
            cliOut(QString::number(QueueTextFile(path)));
        } catch (const MessageFileError &error) {
            throw UserError(error.message());
        }
    }
    return 0;
}

const CliRegistration processCommand(QStringLiteral("process"),
                                     QStringLiteral("process --db PATH --user NAME"), process);
const CliRegistration inboxCommand(QStringLiteral("inbox"),
                                   QStringLiteral("inbox add --db PATH FILE..."), inbox);
const CliRegistration statementRequestCommand(
    QStringLiteral("statement-request"),
    QStringLiteral("statement-request --db PATH --account ID [--from YYYY-MM-DD] "
                   "[--to YYYY-MM-DD] [--documents]"),
    statementRequest);
const CliRegistration outboxCommand(QStringLiteral("outbox"),
                                    QStringLiteral("outbox add-text --db PATH FILE..."), outbox);

} // namespace
