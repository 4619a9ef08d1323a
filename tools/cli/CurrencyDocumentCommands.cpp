// Currency documents from the command line: taliron-cli document new|check
// sends classes 201–204 here (see PaymentCommands.cpp).
#include "Cli.h"

#include "app/MainData.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DataRecord.h"

namespace {

// CRLF is replaced first, so the pair becomes one space rather than two; lone CR and LF follow.
// For example, "a\r\nb" becomes "a b".
QString oneLine(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// field, line, position, character, word on one line.
QString failureLine(const SwiftTextFailure &failure)
{
    // The word goes through oneLine, so a failure always prints as a single line.
    return QStringLiteral("field \"") + failure.fieldName + QStringLiteral("\", line ") +
           QString::number(failure.line) + QStringLiteral(", position ") +
           QString::number(failure.position) + QStringLiteral(", character <") +
           failure.character + QStringLiteral(">, word \"") + oneLine(failure.word) +
           QStringLiteral("\"");
}

int check(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("document")});
    args.expectPositional(1, 1);
    const qint64 id = args.requiredId(QStringLiteral("document"));
    openCliDatabase(args);
    DataRecord record(QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID"));
    record.open(id);
    // An ID of zero or below after open means no row matched.
    if (record.id() <= 0)
        throw UserError(QStringLiteral("no document with ID ") + IntToText(id));
    const int docClass = record.value(QStringLiteral("DocClass")).toInt();
    // The class is validated before any check, so an ordinary document is refused with its class
    // named.
    if (!IsCurrencyDocumentClass(docClass))
        throw UserError(QStringLiteral("document ") + IntToText(id) +
                        QStringLiteral(" is of class ") + IntToText(docClass) +
                        QStringLiteral(", not a currency document"));
    // Only the transfer order is checked; the other orders are saved as entered.
    if (const auto failure = CheckMT100(record); failure && docClass == 201) {
        cliOut(failureLine(*failure));
        return 1;
    }
    cliOut(QStringLiteral("ok"));
    return 0;
}

int create(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("account"),
                               QStringLiteral("class"), QStringLiteral("set")});
    args.expectPositional(1, 1);
    const qint64 account = args.requiredId(QStringLiteral("account"));
    bool classOk = false;
    // A class that is not an integer is a usage error rather than a user error.
    const int docClass = args.required(QStringLiteral("class")).toInt(&classOk);
    if (!classOk)
        throw UsageError();
    QList<QPair<QString, QString>> values;
    for (const QString &set : args.values(QStringLiteral("set"))) {
        // The split is at the first '=', so the value may itself hold '=': "Amount=1=2" gives
        // ("Amount", "1=2").
        const qsizetype eq = set.indexOf(QLatin1Char('='));
        // An index of -1 (no '=') or 0 (empty column name) is refused; an empty value after '=' is
        // allowed.
        if (eq <= 0)
            throw UserError(QStringLiteral("--set wants COLUMN=VALUE: ") + set);
        values.append({set.left(eq), set.mid(eq + 1)});
    }
    // The options are all checked before the database is opened.
    openCliDatabase(args);
    // Currency orders are made on a currency account, as the documents list offers them.
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts] WHERE [ID]=") + IntToText(account)) >
            0 &&
        IsRoubleAccount(account))
        throw UserError(QStringLiteral("account ") + IntToText(account) +
                        QStringLiteral(" is a rouble account; currency orders are made on a "
                                       "currency account"));
    LoadSettingsPool();
    try {
        // Prints what CreateCurrencyDocument returns, as text.
        cliOut(IntToText(CreateCurrencyDocument(account, docClass, values)));
    } catch (const CurrencyDocumentRefused &refused) {
        cliOut(failureLine(refused.failure));
        return 1;
    } catch (const DbError &) {
        throw;
    } catch (const AppError &e) {
        throw UserError(e.message());
    }
    return 0;
}

} // namespace

// The entry points the document command calls for its check and new forms.
int CurrencyDocumentCheck(const QStringList &words)
{
    return check(words);
}

int CurrencyDocumentNew(const QStringList &words)
{
    return create(words);
}
