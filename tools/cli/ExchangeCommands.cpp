// The exchange session from the command line: send the out-box, receive and
// process, with the SMS code given, asked from a command or typed.
#include "Cli.h"

#include "app/MainData.h"
#include "exchange/ExchangeSession.h"

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kExitCouldNotStart = 1;
constexpr int kExitCancelled = 3;
// A service, database or bank error ended the session part-way: what was
// done before it stays done, the rest waits for the next session.
constexpr int kExitSessionFailed = 4;

// Ctrl+C (or SIGTERM) asks the session to stop after the message it is on;
// a second one ends the program at once, as the handler gives the signal
// back to the system.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void askStop(int signalNumber)
{
    g_stopSignal = 1;
    std::signal(signalNumber, SIG_DFL);
}

// Status and log lines go to stdout as the log window shows them; errors
// and refusals too, prefixed so a script can tell them apart.
class CliExchangeUi : public ExchangeUi
{
public:
    QString fixedCode;
    QString codeCommand;
    bool askTerminal = false;

    // One line an entry, as the log window shows it: an error's sentence and
    // its "Подробности:" joined.
    void Log(const QString &line) override { cliOut(line.simplified()); }
    void ShowError(const QString &text) override
    {
        cliOut(QStringLiteral("!! ") + text.simplified());
    }
    void BankNotice(const QString &caption, const QString &text) override
    {
        cliOut(caption + QLatin1Char('\n') + text);
    }
    void ProcessingError(const QString &text) override { ShowError(text); }
    void BankMailArrived(int count) override
    {
        cliOut(QStringLiteral("ПОСТУПИЛИ ВАЖНЫЕ СООБЩЕНИЯ: %1").arg(count));
    }

    bool SmsCode(const QString &description, int attempt, QString &code) override
    {
        if (!fixedCode.isEmpty()) {
            code = fixedCode;
            return true;
        }
        if (!codeCommand.isEmpty())
            return codeFromCommand(description, attempt, code);
        if (!askTerminal)
            return false;
        cliErr(QStringLiteral("код из SMS-сообщения (%1, %2/3): ").arg(description).arg(attempt));
        code = readStdinLine().trimmed();
        return !code.isEmpty();
    }

private:
    // The command gets the description and the attempt in its environment
    // and prints the code; an empty answer or a failure is a cancel.
    bool codeFromCommand(const QString &description, int attempt, QString &code)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALIRON_SMS_DESCRIPTION"), description);
        env.insert(QStringLiteral("TALIRON_SMS_ATTEMPT"), QString::number(attempt));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), codeCommand});
        if (!process.waitForFinished(300000)) {
            process.kill();
            process.waitForFinished(5000);
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return false;
        code = QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0)
                   .trimmed();
        return !code.isEmpty();
    }
};

QString readPassword(const CliArgs &args)
{
    if (!args.has(QStringLiteral("password-file")))
        return readStdinLine();
    return passwordFromFile(args.value(QStringLiteral("password-file")));
}

int exchange(const QStringList &words)
{
    const CliArgs args(words,
                       {QStringLiteral("db"), QStringLiteral("user"), QStringLiteral("password-file"),
                        QStringLiteral("sms-code"), QStringLiteral("sms-code-command")},
                       {QStringLiteral("send"), QStringLiteral("receive"), QStringLiteral("both"),
                        QStringLiteral("process-only"), QStringLiteral("no-pause")});
    args.expectPositional(0, 0);
    const QString user = args.required(QStringLiteral("user"));
    int modes = 0;
    for (const char *mode : {"send", "receive", "both", "process-only"})
        modes += args.has(QString::fromLatin1(mode)) ? 1 : 0;
    if (modes != 1 || (args.has(QStringLiteral("sms-code")) &&
                       args.has(QStringLiteral("sms-code-command"))))
        throw UsageError();
    openCliDatabase(args);
    const QString password = readPassword(args);
    if (!TData::instance().CheckUser(user, password))
        throw UserError(QStringLiteral("the user name or the password is wrong"));

    CliExchangeUi ui;
    ui.fixedCode = args.value(QStringLiteral("sms-code"));
    ui.codeCommand = args.value(QStringLiteral("sms-code-command"));
    ui.askTerminal = args.has(QStringLiteral("password-file"));

    TPostThread *session = nullptr;
    if (args.has(QStringLiteral("process-only"))) {
        session = StartProcessingOnly(ui);
    } else {
        const bool both = args.has(QStringLiteral("both"));
        const bool send = both || args.has(QStringLiteral("send"));
        const bool receive = both || args.has(QStringLiteral("receive"));
        StartFailure failure = StartFailure::None;
        session = StartExchange(send, receive, ui, &failure);
        if (!session) {
            if (failure == StartFailure::NoRight)
                cliErr(QStringLiteral("У пользователя %1 нет права на обмен с банком").arg(user));
            else if (failure == StartFailure::NoConnection)
                cliErr(ConnectionErrorText());
            return kExitCouldNotStart;
        }
    }
    session->setPausesEnabled(!args.has(QStringLiteral("no-pause")));
    ExchangeSummary summary;
    QEventLoop loop;
    QObject::connect(session, &TPostThread::finished, &loop,
                     [&](const ExchangeSummary &done) {
                         summary = done;
                         loop.quit();
                     });
    // Each line as it happens, so a log file or a terminal follows the session.
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_stopSignal = 0;
    std::signal(SIGINT, askStop);
    std::signal(SIGTERM, askStop);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&watch, session] {
        if (g_stopSignal) {
            watch.stop();
            session->stop();
        }
    });
    watch.start(100);
    loop.exec();
    watch.stop();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    cliOut(QStringLiteral("sent %1, refused %2, received %3, statements %4")
               .arg(summary.sent)
               .arg(summary.refused)
               .arg(summary.received)
               .arg(summary.statements));
    if (summary.cancelled || summary.stopped)
        return kExitCancelled;
    return summary.failed ? kExitSessionFailed : 0;
}

const CliRegistration exchangeCommand(
    QStringLiteral("exchange"),
    QStringLiteral("exchange --db PATH --user NAME [--password-file F] "
                   "(--send | --receive | --both | --process-only) "
                   "[--sms-code CODE | --sms-code-command CMD] [--no-pause]   "
                   "(password on standard input without --password-file; Ctrl+C stops after "
                   "the message on its way, exit 3)"),
    exchange);

} // namespace
