// The rouble payment order from the command line: the account key, the
// checks of an order, and a new order made as its dialog's OK makes it.
#include "Cli.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/AccountKey.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DataRecord.h"
#include "documents/DocumentRules.h"
#include "documents/PaymentOrder.h"

// In CurrencyDocumentCommands.cpp: "document check|new" for classes 201–204,
// the words as given after "document".
int CurrencyDocumentCheck(const QStringList &words);
int CurrencyDocumentNew(const QStringList &words);
// In QrCommands.cpp: "document from-qr", the words after "from-qr".
int DocumentFromQr(const QStringList &words);

// A failed check on one line: its number and message, line breaks as blanks;
// returns the exit code 1.
int ReportPaymentFailure(const PaymentCheckFailure &failure)
{
    // The message is copied so the failure itself is left unchanged.
    QString message = failure.message;
    message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // One stdout line: a failure numbered 12 with the message "Bad\rBIC" prints as "12 Bad BIC".
    cliOut(QString::number(failure.number) + QLatin1Char(' ') + message);
    // A failed check is a result, not an error: nothing is thrown, and the exit code is 1.
    return 1;
}

// What a new order came to: the first failing check (exit code 1), or its ID
// and, when the number was taken meanwhile, the number it got instead.
int ReportNewPaymentOrder(const NewPaymentResult &result)
{
    // A failure wins: no ID is printed then, and the exit code is 1.
    if (result.failure)
        return ReportPaymentFailure(*result.failure);
    // When the chosen number was taken, the stderr note names both that number and the one stored,
    // read back from Documents by the new ID.
    if (result.takenNumber)
        cliErr(DocNumberTakenText(
            result.takenNumber, int(ScalarInt(QStringLiteral("SELECT [DocNumber] FROM [Documents] "
                                                             "WHERE [ID]=") +
                                              IntToText(result.id)))));
    // The ID of the new document is the only stdout line on success.
    cliOut(QString::number(result.id));
    return 0;
}

// Opens the database of a new order on a rouble account, acting for --user
// when given.
void OpenForNewPaymentOrder(const CliArgs &args, qint64 accountId)
{
    // The database is opened first, because the user and account checks below query it.
    openCliDatabase(args);
    if (args.has(QStringLiteral("user"))) {
        const QString user = args.value(QStringLiteral("user"));
        if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users] WHERE [Name]=") +
                      QuotedStr(user)) == 0)
            throw UserError(QStringLiteral("no user named ") + user);
        // Without --user, the current user stays whatever the login already holds.
        TData::instance().login().CurrentUser = user;
    }
    if (AccountDesignation(accountId).isEmpty())
        throw UserError(QStringLiteral("no account with ID %1").arg(accountId));
    // The account must exist and be a rouble account before the settings pool is loaded.
    if (!IsRoubleAccount(accountId))
        throw UserError(QStringLiteral("account %1 is not a rouble account").arg(accountId));
    LoadSettingsPool();
}

namespace {

int accountKey(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    // Exactly two positional words are taken: the account and then the BIC.
    args.expectPositional(2, 2);
    openCliDatabase(args);
    const QString account = args.positional().at(0);
    const QString bic = args.positional().at(1);
    // The key is computed from both words, and the output is "key<TAB>account with the key put
    // in".
    const int key = AccountKey(account, bic);
    cliOut(QString::number(key) + QLatin1Char('\t') + AccountWithKey(account, key));
    return 0;
}

int checkDocument(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("document")});
    args.expectPositional(0, 0);
    const qint64 id = args.requiredId(QStringLiteral("document"));
    openCliDatabase(args);
    LoadSettingsPool();
    DataRecord record(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"));
    record.open(id);
    // An id of 0 after open means no Documents row has this ID.
    if (record.id() == 0)
        throw UserError(QStringLiteral("no document with ID %1").arg(id));
    const int docClass = record.value(QStringLiteral("DocClass")).toInt();
    // Currency classes go to CurrencyDocumentCheck with "check" put in front of the same words,
    // because that function takes the words as given after "document".
    if (IsCurrencyDocumentClass(docClass))
        return CurrencyDocumentCheck(QStringList{QStringLiteral("check")} + words);
    // Only classes 101, 0 and 1 are checked as rouble payment orders here; any other class is
    // refused.
    if (docClass != 101 && docClass != 0 && docClass != 1)
        throw UserError(QStringLiteral("document %1 is not a rouble payment order").arg(id));
    // The bank BIC comes from the settings pool, which is why LoadSettingsPool runs before this.
    const auto failure = CheckPaymentOrder(record, PoolValue(QStringLiteral("bank.bic")));
    if (failure)
        return ReportPaymentFailure(*failure);
    cliOut(QStringLiteral("ok"));
    return 0;
}

int newDocument(const QStringList &words)
{
    const CliArgs args(words,
                       {QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("class"),
                        QStringLiteral("template"), QStringLiteral("set"), QStringLiteral("vat"),
                        QStringLiteral("date"), QStringLiteral("user")});
    args.expectPositional(0, 0);
    NewPaymentOrder order;
    order.accountId = args.requiredId(QStringLiteral("account"));
    // The class is compared as text, so "101" passes but "0101" is refused.
    if (args.required(QStringLiteral("class")) != u"101")
        throw UserError(QStringLiteral("only class 101 (rouble payment order) can be made here"));
    if (args.has(QStringLiteral("template")))
        order.templateId = args.requiredId(QStringLiteral("template"));
    if (args.has(QStringLiteral("date")))
        order.date = args.requiredDate(QStringLiteral("date"));
    // Each --set is split at its first "=": "Purpose=a=b" gives the column "Purpose" and the value
    // "a=b". A word with no "=" or an empty column name, such as "=x", is refused.
    for (const QString &assignment : args.values(QStringLiteral("set"))) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0)
            throw UserError(QStringLiteral("--set wants COLUMN=VALUE: ") + assignment);
        order.columns.append({assignment.left(equals), assignment.mid(equals + 1)});
    }
    if (args.has(QStringLiteral("vat"))) {
        bool ok = false;
        const int rate = args.value(QStringLiteral("vat")).toInt(&ok);
        // The rate is refused when toInt fails or when it lies outside kMinVatRate..kMaxVatRate.
        if (!ok || rate < kMinVatRate || rate > kMaxVatRate)
            throw UserError(QStringLiteral("--vat wants a rate from 0 to 200"));
        order.vatRate = rate;
    }
    // Every option is parsed before the database is opened, so a bad option fails without touching
    // it.
    OpenForNewPaymentOrder(args, order.accountId);
    return ReportNewPaymentOrder(CreatePaymentOrder(order));
}

int document(const QStringList &words)
{
    if (words.isEmpty())
        throw UsageError();
    const QString sub = words.first();
    if (sub == u"check")
        return checkDocument(words.mid(1));
    if (sub == u"new") {
        // Currency orders have their own rules.
        const qsizetype classAt = words.indexOf(QStringLiteral("--class"));
        const int docClass = classAt > 0 ? words.value(classAt + 1).toInt() : 0;
        if (docClass >= 201 && docClass <= 204)
            return CurrencyDocumentNew(words);
        return newDocument(words.mid(1));
    }
    if (sub == u"from-qr")
        return DocumentFromQr(words.mid(1));
    // An empty word list or an unknown subcommand is a usage error.
    throw UsageError();
}

const CliRegistration accountKeyCommand(QStringLiteral("account-key"),
                                        QStringLiteral("account-key --db PATH ACCOUNT BIC"),
                                        accountKey);
const CliRegistration documentCommand(
    QStringLiteral("document"),
    QStringLiteral("document check --db PATH --document ID | document new --db PATH --account ID "
                   "--class 101 [--template ID] [--set COLUMN=VALUE]... [--vat RATE] "
                   "[--date YYYY-MM-DD] [--user NAME] | document new --db PATH --account ID "
                   "--class 201|202|203|204 [--set COLUMN=VALUE]... | document from-qr --db PATH "
                   "--account ID [--user NAME] [--code N] [--dump] FILE"),
    document);

} // namespace
