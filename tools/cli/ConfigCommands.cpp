// Commands over the bank's configuration files: load-config, reconfigure,
// load-initial-data.
#include "Cli.h"

#include "app/Configuration.h"

namespace {

// Runs a load; a file that cannot be loaded is the user's error.
template <typename Load> auto userErrors(Load load)
{
    // The return type is deduced from what load returns, so one wrapper serves the summary string,
    // the stored count and the block list. A ConfigurationError becomes a UserError with the same
    // message, and any other exception passes through unchanged.
    try {
        return load();
    } catch (const ConfigurationError &e) {
        throw UserError(e.message());
    }
}

// Turns CRLF into LF and drops every trailing line feed, so the summary prints without blank lines
// at its end. For example, "a\r\nb\r\n\r\n" becomes "a\nb".
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A loop rather than a single chop, because a summary can end in several line feeds.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

int loadConfig(const QStringList &words)
{
    // The first list names the options that take a value, like --db PATH, and the second names the
    // plain switches.
    const CliArgs args(words, {QStringLiteral("db")}, {QStringLiteral("clear-accounts")});
    // Exactly one positional word is accepted: the configuration file.
    args.expectPositional(1, 1);
    openCliDatabase(args);
    const QString path = args.positional().first();
    // A reload: on a new installation the same as the first load.
    const QString summary = userErrors(
        [&] { return ReloadConfiguration(path, args.has(QStringLiteral("clear-accounts"))); });
    cliOut(withLineFeeds(summary));
    return 0;
}

int reconfigure(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    args.expectPositional(1, 1);
    openCliDatabase(args);
    QStringList refused;
    // Reconfigure fills refused with the keys it did not store and returns how many it did store.
    const int stored =
        userErrors([&] { return Reconfigure(args.positional().first(), &refused); });
    cliOut(QStringLiteral("settings stored: %1").arg(stored));
    // Each refused key gets a line of its own after the count.
    for (const QString &key : std::as_const(refused))
        cliOut(QStringLiteral("setting refused: %1 (set on the workstation only)").arg(key));
    return 0;
}

int loadInitialData(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    args.expectPositional(1, 1);
    openCliDatabase(args);
    const auto blocks = userErrors([&] { return LoadInitialData(args.positional().first()); });
    // Prints one line per block: the table name, a tab, then the row count.
    for (const InitialDataBlock &block : blocks)
        cliOut(block.table + QLatin1Char('\t') + QString::number(block.rows));
    return 0;
}

const CliRegistration
    loadConfigCommand(QStringLiteral("load-config"),
                      QStringLiteral("load-config --db PATH [--clear-accounts] FILE"), loadConfig);
const CliRegistration reconfigureCommand(QStringLiteral("reconfigure"),
                                         QStringLiteral("reconfigure --db PATH FILE"), reconfigure);
const CliRegistration loadInitialDataCommand(QStringLiteral("load-initial-data"),
                                             QStringLiteral("load-initial-data --db PATH FILE.xml"),
                                             loadInitialData);

} // namespace
