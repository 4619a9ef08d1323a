// A whole exchange session against taliron-banksim over loopback: queued
// payments sent with the (fixed) SMS code, then waiting messages received
// and processed. Prints the time per message beside the time of the bare
// service round trips, and the processor time each side spent (this process
// and the simulator's, from /proc), so one sees whether our code or the
// simulator dominates; what neither spent is waiting (disk syncs, scheduling).
//
//   bench_exchange [PAYMENTS=1000] [MESSAGES=10000]
#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "exchange/ExchangeSession.h"
#include "exchange/TransportService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

// Must match an account of client_1 in the simulator's bank.ini and the OriginatorAccount of each
// payment.
const QString kAccount = QStringLiteral("40702810600000000001");
// The simulator is started with this code as its fixed SMS code, and Quiet answers every prompt
// with it, so the send step confirms without a user.
const QString kCode = QStringLiteral("424242");

// An ExchangeUi with no one at the screen: it supplies the SMS code, drops log lines and bank
// notices, and writes only errors to stderr.
struct Quiet : ExchangeUi
{
    bool SmsCode(const QString &, int, QString &code) override
    {
        code = kCode;
        return true;
    }
    void Log(const QString &) override {}
    void ShowError(const QString &text) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
    void BankNotice(const QString &, const QString &) override {}
};

// Processor time of a process so far, in milliseconds (user + system).
double cpuMs(qint64 pid)
{
    // A pid of 0 reads this process's own stat file.
    QFile stat(pid ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name in parentheses; utime and stime are 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    // Clock ticks become milliseconds: 250 ticks at 100 ticks per second give 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The processor time of both sides over one phase.
struct CpuSplit
{
    qint64 simPid = 0;
    double self0 = 0, sim0 = 0;
    // Both sides' processor times are snapshotted at construction, so print() reports only what
    // was spent after that point.
    explicit CpuSplit(qint64 pid) : simPid(pid), self0(cpuMs(0)), sim0(cpuMs(pid)) {}
    void print(const char *phase, double wallMs) const
    {
        // The 'neither' share is clamped at 0 because the two CPU times together can exceed the
        // wall time; with wall 1000, self 600 and simulator 300 it is 10%.
        const double self = cpuMs(0) - self0, sim = cpuMs(simPid) - sim0;
        std::printf("  %s: wall %.0f ms; workstation CPU %.0f ms (%.0f%%), simulator CPU %.0f ms "
                    "(%.0f%%), neither %.0f%%\n",
                    phase, wallMs, self, 100 * self / wallMs, sim, 100 * sim / wallMs,
                    qMax(0.0, 100 - 100 * (self + sim) / wallMs));
    }
};

QString payment(int number)
{
    // %1 is the payment number in both the title and DocNumber; %2 is the originator account.
    return QStringLiteral("YZYZ\r\n;TALIRON7 DATA RECORD\r\nSUBJECT: PAYMENT.RUR\r\n:: ПЛАТЕЖНОЕ "
                          "ПОРУЧЕНИЕ No %1\r\n\r\nDocNumber: %1\r\nTheDate: 05.03.2024\r\n"
                          "Amount: 1.00\r\nOriginatorAccount: %2\r\nOriginator: OOO Alpha\r\n"
                          "Beneficiary: OOO Beta\r\nBeneficiaryAccount: 40702810900000000002\r\n"
                          "BeneficiaryBankBIC: 044525999\r\nDetails: bench\r\n\r\nNNNN\r\n")
        .arg(number)
        .arg(kAccount);
}

double runSession(bool send, bool receive, ExchangeSummary &summary)
{
    Quiet ui;
    QElapsedTimer timer;
    timer.start();
    TPostThread *session = StartExchange(send, receive, ui);
    // -1 means no session could be started.
    if (!session)
        return -1;
    // Pauses are turned off so the measured time is the exchange's work, not its waits.
    session->setPausesEnabled(false);
    QEventLoop loop;
    QObject::connect(session, &TPostThread::finished, &loop, [&](const ExchangeSummary &done) {
        summary = done;
        loop.quit();
    });
    // The local event loop blocks until the session emits finished, whose handler copies the
    // summary and quits the loop.
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // toInt gives 0 for a non-numeric argument, so such a run queues no payments or posts no
    // notices.
    const int payments = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int messages = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;

    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("bank.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    // The client's netuid, netpass and accounts must agree with the settings and kAccount below.
    ini.write("[bank]\nname=Bench\nbic=044525999\nexecute_delay_ms=-1\nsession_seconds=3600\n\n"
              "[client_1]\nnetuid=bench\nnetpass=bench-pass\nnumber=0001\n"
              "accounts=40702810600000000001:100000000, 40702810900000000002:0\n");
    ini.close();
    QProcess sim;
    // TALIRON_BANKSIM overrides the simulator's path; listening on port 0 lets the system pick a
    // free port, which the simulator reports in its first output line.
    sim.start(qEnvironmentVariable("TALIRON_BANKSIM", QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/../taliron-banksim")),
              {QStringLiteral("--config"), ini.fileName(), QStringLiteral("--state"),
               dir.filePath(QStringLiteral("state.db")), QStringLiteral("--listen"),
               QStringLiteral("127.0.0.1:0"), QStringLiteral("--fixed-sms-code"), kCode});
    if (!sim.waitForStarted(10000) || !sim.waitForReadyRead(10000))
        return 1;
    // Dropping the "listening on " prefix leaves the base address that every URL below is built
    // from.
    const QString base =
        QString::fromLatin1(sim.readLine().trimmed().mid(int(qstrlen("listening on "))));

    const QString path = dir.filePath(QStringLiteral("bench.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("bench"), {});
    TData::instance().OpenDatabase(path);
    TData::instance().login().CurrentUser = QStringLiteral("Admin");
    TData::instance().login().acPost = true;
    SetSetting(QStringLiteral("netuid"), QStringLiteral("bench"));
    SetSetting(QStringLiteral("netpass"), QStringLiteral("bench-pass"));
    // The workstation is pointed at the simulator with the same credentials bank.ini gives
    // client_1.
    SetSetting(QStringLiteral("taliron.server"), base);
    SetSetting(QStringLiteral("client.number"), QStringLiteral("1"));
    {
        // All payments are queued in one transaction before any timing starts.
        DbTransaction transaction;
        for (int i = 0; i < payments; ++i)
            AddOutBoxMessage(0, 0, NewReference(), payment(i + 1), QStringLiteral("PAYMENT.RUR"), 1,
                             QStringLiteral("Платеж No. %1").arg(i + 1));
        transaction.commit();
    }

    // The bare round trip of one call, for comparison.
    taliron750Soap proxy{QUrl(base + QStringLiteral("/taliron750/taliron750.asmx"))};
    QElapsedTimer timer;
    timer.start();
    constexpr int kProbe = 50;
    for (int i = 0; i < kProbe; ++i)
        proxy.taliron750_readcount(QStringLiteral("bench"), QStringLiteral("bench-pass"));
    // The average of 50 readcount calls is the cost of one bare round trip.
    const double callMs = timer.nsecsElapsed() / 1e6 / kProbe;

    // The simulator's own round trip of a confirmed payment: the four calls
    // of the send step with nothing of ours around them.
    constexpr int kBare = 50;
    // Request, open, write and close, the send step's four calls, repeated 50 times and averaged.
    timer.restart();
    for (int i = 0; i < kBare; ++i) {
        const QString user = QStringLiteral("bench"), pass = QStringLiteral("bench-pass");
        const auto session = proxy.taliron750_requestsession(user, pass, QStringLiteral("1.0.0.0"),
                                                             QStringLiteral("x.x.x.x"),
                                                             QStringLiteral("YmVuY2g="));
        proxy.taliron750_opensession(user, pass, session.sessionID, kCode);
        proxy.taliron750_write(user, pass, session.sessionID, NewReference(),
                               QString::fromLatin1(payment(90000 + i).toUtf8().toBase64()));
        proxy.taliron750_closesession(user, pass, session.sessionID);
    }
    const double barePaymentMs = timer.nsecsElapsed() / 1e6 / kBare;

    ExchangeSummary sent;
    // The CpuSplit is built just before the session, so it covers the send phase alone.
    const CpuSplit sendCpu(sim.processId());
    const double sendMs = runSession(true, false, sent);
    // Simulator share is the bare cost times the payments sent over the session time: 2 ms × 1000
    // over 4000 ms gives 50%.
    std::printf("send:    %d payments in %.0f ms, %.2f ms each; the simulator's 4 calls alone "
                "%.2f ms -> simulator share %.0f%%\n",
                sent.sent, sendMs, sendMs / qMax(1, sent.sent), barePaymentMs,
                100.0 * barePaymentMs * sent.sent / qMax(1.0, sendMs));
    sendCpu.print("send", sendMs);

    // Waiting messages: notices queued at the bank through its control API.
    HttpClient http;
    // The notices are posted before receiveCpu is taken, so queueing them counts in neither phase.
    for (int i = 0; i < messages; ++i)
        http.post(QUrl(base + QStringLiteral("/sim/notice")),
                  QStringLiteral("{\"netuid\":\"bench\",\"text\":\"notice %1\"}").arg(i).toUtf8(),
                  {QByteArrayLiteral("Content-Type: application/json")}, TransportLimits());
    ExchangeSummary received;
    const CpuSplit receiveCpu(sim.processId());
    const double receiveMs = runSession(false, true, received);
    // The estimate counts two calls per message plus one: 10 000 messages at 0.5 ms over 20 000 ms
    // give about 50%.
    std::printf("receive: %d messages received and processed in %.0f ms, %.2f ms each; "
                "a bare call %.2f ms -> share of its 2 calls %.0f%%\n",
                received.received, receiveMs, receiveMs / qMax(1, received.received), callMs,
                100.0 * (2 * received.received + 1) * callMs / qMax(1.0, receiveMs));
    receiveCpu.print("receive", receiveMs);
    TData::instance().CloseDatabase();
    // The simulator is stopped and given up to 5 s to exit before the temporary directory holding
    // its state goes away.
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
