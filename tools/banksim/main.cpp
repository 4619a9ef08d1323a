// taliron-banksim: plays the bank's servers on 127.0.0.1 for tests and the demo.
#include "Bank.h"
#include "BankConfig.h"
#include "ClientConfig.h"
#include "HttpFront.h"

#include "data/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <climits>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

// A line of the log on standard output. The log never holds the bank up:
// when whoever started the simulator does not read its output (a pipe left
// full), the line is dropped instead of stopping every request after it.
// A line fits one pipe buffer, so it is written whole or not at all.
void logLine(const QString &line)
{
    // The timestamp is prefixed and the bytes are cut to PIPE_BUF - 1, so with the newline the
    // line is at most PIPE_BUF bytes, the size POSIX writes to a pipe in one piece.
    QByteArray bytes = (QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) +
                        line)
                           .toUtf8()
                           .left(PIPE_BUF - 1);
    bytes += '\n';
    // A zero timeout only asks whether stdout can take data right now; a full pipe, an error or no
    // POLLOUT drops the line at once.
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT))
        return;
    // write may take fewer bytes than asked (a terminal or a file), so the rest is written in
    // turn; a failed or empty write drops what is left.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + written,
                                  size_t(bytes.size() - written));
        if (n <= 0)
            return;
        written += n;
    }
}

// Prints the prefixed message on stderr and hands back the exit code, so main can return it
// directly: 2 for wrong arguments or configuration, 1 for a failure while running.
int fail(const QString &message, int code)
{
    std::fputs(
        (QStringLiteral("taliron-banksim: ") + message + QLatin1Char('\n')).toUtf8().constData(),
        stderr);
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("taliron-banksim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The bank's servers for the workstation's tests and demo."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("Bank configuration (INI)."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption stateOption(QStringLiteral("state"),
                                         QStringLiteral("State database (SQLite)."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption listenOption(
        QStringLiteral("listen"), QStringLiteral("Address and port; port 0 picks a free one."),
        QStringLiteral("127.0.0.1:PORT"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption smsOption(QStringLiteral("fixed-sms-code"),
                                       QStringLiteral("Every confirmation session gets this code."),
                                       QStringLiteral("CODE"));
    const QCommandLineOption clientConfigOption(
        QStringLiteral("client-config"),
        QStringLiteral("Also write the configuration file of that client, pointing at this "
                       "server, to OUT.ini (before the first line on stdout)."),
        QStringLiteral("NETUID"));
    parser.addOptions({configOption, stateOption, listenOption, smsOption, clientConfigOption});
    parser.addPositionalArgument(QStringLiteral("OUT.ini"),
                                 QStringLiteral("The file written for --client-config."));
    parser.process(app);
    if (!parser.isSet(configOption) || !parser.isSet(stateOption))
        return fail(QStringLiteral("--config FILE and --state FILE are required"), 2);
    // One positional word exactly when --client-config is set, none otherwise: "--client-config N
    // out.ini" passes, and a stray word without the option fails.
    if (parser.positionalArguments().size() != (parser.isSet(clientConfigOption) ? 1 : 0))
        return fail(QStringLiteral("--client-config NETUID wants one OUT.ini"), 2);

    const QString listen = parser.value(listenOption);
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    const QHostAddress address(listen.left(colon));
    bool portOk = false;
    const uint port = listen.mid(colon + 1).toUInt(&portOk);
    // A missing colon, a port that is not a number or one above 65535 all give the same usage
    // message with exit code 2.
    if (colon < 0 || !portOk || port > 65535)
        return fail(QStringLiteral("--listen wants 127.0.0.1:PORT"), 2);
    // The simulator holds test credentials in clear: it never leaves this machine.
    if (!address.isLoopback())
        return fail(QStringLiteral("only a loopback address may be listened on"), 2);

    try {
        // The Bank logs through logLine, so a stalled reader of stdout never blocks a request; a
        // bad configuration or state file surfaces as the errors caught below.
        Bank bank(BankConfig::load(parser.value(configOption)), parser.value(stateOption), logLine);
        if (parser.isSet(smsOption))
            bank.setFixedSmsCode(parser.value(smsOption));
        HttpFront front(bank);
        // The port actually bound is returned, 0 meaning failure; with port 0 requested this is
        // the free port chosen, and that is the one printed and written into the client's URL.
        const quint16 bound = listenLowDelay(front, address, quint16(port));
        if (bound == 0)
            return fail(QStringLiteral("cannot listen on ") + listen, 1);
        // The client configuration is written before the "listening on" line, so a test that waits
        // for that line finds the file already in place.
        if (parser.isSet(clientConfigOption))
            WriteClientConfig(bank.config(), parser.value(clientConfigOption),
                              QStringLiteral("http://%1:%2").arg(address.toString()).arg(bound),
                              parser.positionalArguments().first());
        // The first stdout line announces the real URL; the flush matters because logLine writes
        // straight to the descriptor and would otherwise overtake this buffered line.
        std::fprintf(stdout, "listening on http://%s:%u\n",
                     address.toString().toLatin1().constData(), unsigned(bound));
        std::fflush(stdout);
        // The Bank and the HTTP front live in this block, so they stay alive for the whole event
        // loop.
        return app.exec();
    } catch (const ConfigError &error) {
        return fail(QString::fromUtf8(error.what()), 2);
    } catch (const DbError &error) {
        return fail(QStringLiteral("state database: ") + QString::fromUtf8(error.what()), 1);
    }
}
