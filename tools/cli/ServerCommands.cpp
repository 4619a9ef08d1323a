// Commands that talk to the bank's transport server: server ver, server ip.
#include "Cli.h"

#include "exchange/TransportService.h"

namespace {

int server(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("db")});
    args.expectPositional(1, 1);
    const QString what = args.positional().first();
    if (what != QStringLiteral("ver") && what != QStringLiteral("ip"))
        throw UsageError();
    openCliDatabase(args);
    try {
        // "ip" asks through the service description, as the main window does;
        // both use the installation's server address.
        const QString endpoint = ServiceEndpoint();
        if (what == QStringLiteral("ver")) {
            cliOut(CreateServiceProxy(false, endpoint)->Ver());
        } else {
            cliOut(CreateServiceProxy(true, endpoint + QStringLiteral("?wsdl"))->Ip());
        }
    } catch (const TransportError &error) {
        cliErr(error.message());
        throw UserError(QStringLiteral("Ошибка соединения с транспортным сервером банка"));
    }
    return 0;
}

const CliRegistration serverCommand(QStringLiteral("server"),
                                    QStringLiteral("server ver|ip --db PATH"), server);

} // namespace
