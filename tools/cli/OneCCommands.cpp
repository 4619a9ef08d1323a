// Exchange of payment orders with accounting programs: the 1C exchange file
// and the program's own INI document file.
#include "Cli.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/ExchangeFileText.h"
#include "exchange/IniDocuments.h"
#include "exchange/OneCExport.h"
#include "exchange/OneCImport.h"

namespace {

// Opens the database and acts as the named user, who must exist: the
// history rows of imported documents carry the name.
void openAsUser(const CliArgs &args)
{
    // The user name is read before the database is opened, so a call without --user fails before
    // any database work.
    const QString user = args.required(QStringLiteral("user"));
    openCliDatabase(args);
    // The name reaches the SQL only through QuotedStr; a count of zero means no row in Users has
    // exactly this name.
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users] WHERE [Name]=") + QuotedStr(user)) ==
        0)
        throw UserError(QStringLiteral("no such user: ") + user);
    // The current user is set on the shared TData login, so every later call in this process, each
    // import included, acts for this name.
    TData::instance().login().CurrentUser = user;
}

// Messages of the boards are written with "\r" as the line break.
QString oneLine(const QString &text)
{
    // The text is copied and each "\r" becomes a blank, so a board message "A\rB" prints as "A B"
    // on one stderr line.
    return QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

int import1c(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("user")});
    // At least one file path must follow the options; the usage shows FILE... for the rest.
    args.expectPositional(1, -1);
    openAsUser(args);
    for (const QString &path : args.positional()) {
        // Files are imported in the order given, and each result is reported before the next file
        // is read.
        const OneCImportResult result = ImportOneCFile(path);
        // Only the path and the stored count go to stdout, as "path<TAB>N documents". Warnings,
        // notes and the deletion notice go to stderr, so a script can parse stdout alone.
        cliOut(QStringLiteral("%1\t%2 documents").arg(path).arg(result.stored));
        // Only the warnings go through oneLine; the notes are printed as they come.
        for (const QString &warning : result.warnings)
            cliErr(path + QStringLiteral(": ") + oneLine(warning));
        for (const QString &note : result.notes)
            cliErr(path + QStringLiteral(": ") + note);
        if (result.deleted)
            cliErr(path + QStringLiteral(": deleted after the import"));
        // A stopped file ends the import: the files after it are not read.
        if (result.stopped())
            throw UserError(path + QStringLiteral(": ") + result.error);
    }
    // Reaching here means no file stopped; warnings and notes leave the exit code at 0.
    return 0;
}

int export1c(const QStringList &words)
{
    const CliArgs args(
        words, {QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("document")});
    const qint64 account = args.requiredId(QStringLiteral("account"));
    // The document IDs are collected before the database is opened, so bad arguments fail without
    // opening it.
    const QList<qint64> ids = recordIds(args, QStringLiteral("document"), 1);
    openCliDatabase(args);
    // The template may name settings and the program's version.
    LoadSettingsPool();
    // An empty designation is taken as an unknown account, and this is checked before any output
    // file is written.
    if (AccountDesignation(account).isEmpty())
        throw UserError(QStringLiteral("no such account: %1").arg(account));
    const QString path = args.positional().last();
    try {
        // The export's ExchangeFileError is turned into a UserError carrying the same message.
        ExportOneCFile(path, account, ids);
    } catch (const ExchangeFileError &e) {
        throw UserError(e.message());
    }
    // The count printed is the number of IDs asked for; it is not a count returned by the export.
    cliOut(QStringLiteral("%1\t%2 documents").arg(path).arg(ids.size()));
    return 0;
}

int exportIni(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("document")});
    const QList<qint64> ids = recordIds(args, QStringLiteral("document"), 1);
    openCliDatabase(args);
    const QString path = args.positional().last();
    try {
        // Unlike export-1c, this path loads no settings pool and takes no account.
        ExportIniDocuments(path, ids);
    } catch (const ExchangeFileError &e) {
        throw UserError(e.message());
    }
    cliOut(QStringLiteral("%1\t%2 documents").arg(path).arg(ids.size()));
    return 0;
}

int importIni(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db"), QStringLiteral("user")});
    args.expectPositional(1, -1);
    openAsUser(args);
    for (const QString &path : args.positional()) {
        const IniImportResult result = ImportIniDocuments(path);
        // The count printed here is the result's added count.
        cliOut(QStringLiteral("%1\t%2 documents").arg(path).arg(result.added));
        if (result.deleted)
            cliErr(path + QStringLiteral(": deleted after the import"));
        if (result.stopped())
            throw UserError(result.error);
    }
    return 0;
}

// Each CliRegistration pairs a command word with its usage line and its handler function.
const CliRegistration import1cCommand(QStringLiteral("import-1c"),
                                      QStringLiteral("import-1c --db PATH --user NAME FILE..."),
                                      import1c);
const CliRegistration
    export1cCommand(QStringLiteral("export-1c"),
                    QStringLiteral("export-1c --db PATH --account ID --document ID... OUT.txt"),
                    export1c);
const CliRegistration
    exportIniCommand(QStringLiteral("export-ini"),
                     QStringLiteral("export-ini --db PATH --document ID... OUT.ini"), exportIni);
const CliRegistration importIniCommand(QStringLiteral("import-ini"),
                                       QStringLiteral("import-ini --db PATH --user NAME FILE..."),
                                       importIni);

} // namespace
