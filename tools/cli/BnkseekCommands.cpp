// The bank directory: import of an ED807 file, download of the published
// archive, and the search of the bank directory dialog.
#include "Cli.h"

#include "data/ProgramConfig.h"
#include "directory/ed807.h"

#include <QDate>

namespace {

// The first positional word is the action "import" and the second the file; the count returned by
// the import is printed, and a directory error becomes a one-line user error.
int importFile(const CliArgs &args)
{
    args.expectPositional(2, 2);
    openCliDatabase(args);
    try {
        cliOut(QString::number(ImportDirectoryFile(args.positional()[1])));
    } catch (const DirectoryError &e) {
        throw UserError(e.message());
    }
    return 0;
}

int download(const CliArgs &args)
{
    args.expectPositional(1, 1);
    // --date stands in for today's date in the download, so a run can be made as of a given day.
    const QDate today = args.has(QStringLiteral("date")) ? args.requiredDate(QStringLiteral("date"))
                                                         : QDate::currentDate();
    openCliDatabase(args);
    try {
        // The folder and the download location fall back to the program folder and the configured
        // location when their options are absent.
        const DirectoryDownload result = DownloadAndImportDirectory(
            args.value(QStringLiteral("folder"), ProgramFolder()),
            args.value(QStringLiteral("location"), DirectoryDownloadLocation()), today);
        // Prints the imported directory's date as YYYY-MM-DD and the bank count, separated by a
        // tab.
        cliOut(QStringLiteral("%1\t%2").arg(result.date.toString(Qt::ISODate)).arg(result.banks));
    } catch (const DirectoryError &e) {
        throw UserError(e.message());
    }
    return 0;
}

int find(const CliArgs &args)
{
    args.expectPositional(1, 1);
    const bool byBic = args.has(QStringLiteral("bic"));
    // Exactly one of --bic and --name must be given: both or neither is a usage error.
    if (byBic == args.has(QStringLiteral("name")))
        throw UsageError();
    openCliDatabase(args);
    const QList<BankRow> rows =
        byBic ? FindBanks(BankSearchMode::Bic, args.value(QStringLiteral("bic")))
              : FindBanks(BankSearchMode::Name, args.value(QStringLiteral("name")));
    // One tab-separated line per bank found: BIC, name, city, correspondent account.
    for (const BankRow &row : rows)
        cliOut(QStringList{row.bic, row.name, row.city, row.corrAcc}.join(QLatin1Char('\t')));
    return 0;
}

int bnkseek(const QStringList &words)
{
    // Every option is accepted for each action; the action functions check the positional counts
    // and the options they need.
    const CliArgs args(words,
                       {QStringLiteral("db"), QStringLiteral("folder"), QStringLiteral("location"),
                        QStringLiteral("date"), QStringLiteral("bic"), QStringLiteral("name")});
    if (args.positional().isEmpty())
        throw UsageError();
    const QString action = args.positional().first();
    if (action == u"import")
        return importFile(args);
    if (action == u"download")
        return download(args);
    if (action == u"find")
        return find(args);
    throw UsageError();
}

const CliRegistration bnkseekCommand(
    QStringLiteral("bnkseek"),
    QStringLiteral("bnkseek import --db PATH FILE | download --db PATH [--folder DIR] "
                   "[--location URL] [--date YYYY-MM-DD] | find --db PATH (--bic TEXT | --name "
                   "TEXT)"),
    bnkseek);

} // namespace
