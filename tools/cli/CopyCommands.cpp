// copy-db: moves an installation between a SQLite file and a PostgreSQL database.
#include "Cli.h"

#include "app/DatabaseCopy.h"
#include "data/DatabaseUrl.h"

namespace {

int copyDb(const QStringList &words)
{
    // Takes no options; the source and the target are the only two positional words.
    const CliArgs args(words, {});
    args.expectPositional(2, 2);
    const QString from = args.positional().at(0);
    const QString to = args.positional().at(1);
    qint64 total = 0;
    // Called once per copied table. It adds that table's rows to total and prints them; for
    // example, tables of 10 and 5 rows give a final total of 15.
    CopyDatabase(from, to, [&total](const QString &table, qint64 rows) {
        total += rows;
        cliOut(QStringLiteral("%1: %2").arg(table).arg(rows));
    });
    cliOut(QStringLiteral("copied %1 rows to %2")
               .arg(total)
               .arg(DatabaseUrl::isConnectionString(to) ? DatabaseUrl::displayName(to) : to));
    return 0;
}

const CliRegistration copyDbCommand(QStringLiteral("copy-db"),
                                    QStringLiteral("copy-db FROM TO   (a .db file or a PostgreSQL "
                                                   "connection string each; TO must be empty)"),
                                    copyDb);

} // namespace
