// taliron-cli: the workstation's core without windows.
#include "Cli.h"

#include "app/MainData.h"
#include "data/DbError.h"

#include "data/ProgramConfig.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

namespace {

void printUsage()
{
    QList<CliCommand> commands = cliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    cliErr(QStringLiteral("usage: taliron-cli COMMAND [ARGS]"));
    for (const CliCommand &command : std::as_const(commands))
        cliErr(QStringLiteral("  taliron-cli ") + command.usage);
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and paint devices work without a display.
    PrepareHeadlessGui();
    QGuiApplication app(argc, argv);
    // The connection must close while Qt SQL still exists.
    struct CloseDatabase
    {
        ~CloseDatabase() { TData::instance().CloseDatabase(); }
    } closeDatabase;
    QGuiApplication::setApplicationName(QStringLiteral("Taliron"));
    // What the commands write and print reads as the program's windows do,
    // whatever language the system speaks.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // A server that wants a password the password file does not hold: asked
    // once on the terminal (never taken from the command line), whichever
    // command opens the database (init-db and copy-db included).
    Database::setPasswordPrompt(
        [] { return askHidden(QStringLiteral("Password for the database server: ")); });

    QStringList words = QGuiApplication::arguments().mid(1);
    if (words.isEmpty() || words.first() == u"--help" || words.first() == u"-h") {
        printUsage();
        return words.isEmpty() ? 2 : 0;
    }
    const QString name = words.takeFirst();
    for (const CliCommand &command : cliCommands()) {
        if (command.name != name)
            continue;
        try {
            return command.run(words);
        } catch (const UsageError &) {
            cliErr(QStringLiteral("usage: taliron-cli ") + command.usage);
            return 2;
        } catch (const DbConnectionError &e) {
            // One line: the sentence, then the server's own text.
            cliErr(QStringLiteral("taliron-cli: ") + e.sentence() +
                   QStringLiteral(" Подробности: ") + e.message().simplified());
            return 1;
        } catch (const AppError &e) {
            cliErr(QStringLiteral("taliron-cli: ") + e.message());
            return 1;
        } catch (const std::exception &e) {
            cliErr(QStringLiteral("taliron-cli: ") + QString::fromLocal8Bit(e.what()));
            return 1;
        }
    }
    cliErr(QStringLiteral("taliron-cli: unknown command: ") + name);
    printUsage();
    return 2;
}
