// The bank statement of an account written for the accounting program.
#include "Cli.h"

#include "exchange/StatementExport.h"

namespace {

// Checks the db, account, from and to options and exactly one positional output path, then exports
// and prints one tab-separated summary line.
int exportStatement1c(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("account"),
                               QStringLiteral("from"), QStringLiteral("to")});
    args.expectPositional(1, 1);
    const qint64 account = args.requiredId(QStringLiteral("account"));
    const QDate from = args.requiredDate(QStringLiteral("from"));
    const QDate to = args.requiredDate(QStringLiteral("to"));
    // The database is opened only after every option has passed its check, so a bad option fails
    // before the database is touched.
    openCliDatabase(args);
    const QString path = args.positional().first();
    AccountStatementPeriod period;
    try {
        period = ExportStatementOneCFile(path, account, from, to);
    } catch (const ExchangeFileError &e) {
        // An exchange file error is rethrown as a UserError with the same message.
        throw UserError(e.message());
    }
    // Cent totals print as units with two decimals; for example, openingCents 123456 prints as
    // 1234.56.
    cliOut(QStringLiteral("%1\t%2 documents\topening %3\tin %4\tout %5\tclosing %6")
               .arg(path)
               .arg(period.movements.size())
               .arg(double(period.openingCents) / 100, 0, 'f', 2)
               .arg(double(period.inCents) / 100, 0, 'f', 2)
               .arg(double(period.outCents) / 100, 0, 'f', 2)
               .arg(double(period.closingCents) / 100, 0, 'f', 2));
    return 0;
}

const CliRegistration exportStatementCommand(
    QStringLiteral("export-statement-1c"),
    QStringLiteral("export-statement-1c --db PATH --account ID --from YYYY-MM-DD --to YYYY-MM-DD "
                   "OUT.txt"),
    exportStatement1c);

} // namespace
