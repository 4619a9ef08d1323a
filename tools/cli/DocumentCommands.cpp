// The numbering of new documents, as a document dialog would number them.
#include "Cli.h"

#include "documents/DocumentRules.h"

#include <QDate>

namespace {

int nextNumber(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("account"),
                               QStringLiteral("class"), QStringLiteral("date")});
    // Takes no positional words; everything comes as options.
    args.expectPositional(0, 0);
    bool classOk = false;
    const qint64 account = args.requiredId(QStringLiteral("account"));
    const int docClass = args.required(QStringLiteral("class")).toInt(&classOk);
    const QDate date = args.requiredDate(QStringLiteral("date"));
    // The class is tested only after the account and the date have been read, so their errors are
    // reported first.
    if (!classOk)
        throw UsageError();
    openCliDatabase(args);
    // Prints the number NewDocumentNumber gives for this account, class and date.
    cliOut(QString::number(NewDocumentNumber(account, docClass, date)));
    return 0;
}

const CliRegistration nextNumberCommand(
    QStringLiteral("next-number"),
    QStringLiteral("next-number --db PATH --account ID --class N --date YYYY-MM-DD"), nextNumber);

} // namespace
