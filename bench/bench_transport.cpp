// Round trips per second of the transport service over loopback: the
// workstation's client in this process, taliron-banksim in its own.
#include "exchange/TransportService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// The simulator for the whole run; ended through its handle at exit.
struct Simulator
{
    QTemporaryDir dir;
    QProcess process;
    QString endpoint;

    bool start()
    {
        QFile ini(dir.filePath(QStringLiteral("bank.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write(
            "[bank]\nname=Bench\nbic=044525999\n\n[client_1]\nnetuid=bench\nnetpass=bench-pass\n"
            "number=0001\naccounts=40702810600000000001:1000\n");
        ini.close();
        const QString program =
            qEnvironmentVariable("TALIRON_BANKSIM", QCoreApplication::applicationDirPath() +
                                                        QStringLiteral("/../taliron-banksim"));
        process.start(program, {QStringLiteral("--config"), ini.fileName(),
                                QStringLiteral("--state"), dir.filePath(QStringLiteral("state.db")),
                                QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000))
            return false;
        const QByteArray line = process.readLine().trimmed();
        const QByteArray prefix = "listening on ";
        if (!line.startsWith(prefix))
            return false;
        endpoint = QString::fromLatin1(line.mid(prefix.size())) +
                   QStringLiteral("/taliron750/taliron750.asmx");
        return true;
    }

    ~Simulator()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
};

Simulator *g_simulator = nullptr;

void BM_Ver(benchmark::State &state)
{
    taliron750Soap soap{QUrl(g_simulator->endpoint)};
    for (auto _ : state)
        benchmark::DoNotOptimize(soap.Ver());
    state.SetItemsProcessed(state.iterations());
}

void BM_Write100K(benchmark::State &state)
{
    taliron750Soap soap{QUrl(g_simulator->endpoint)};
    QByteArray body = "YZYZ\r\nSUBJECT: MSG\r\n\r\n";
    while (body.size() < 100 * 1024)
        body += "A line of a long letter to the bank's staff, repeated to fill one hundred "
                "kilobytes.\r\n";
    body += "NNNN\r\n";
    const QString data = QString::fromLatin1(body.toBase64());
    for (auto _ : state) {
        const auto result =
            soap.taliron750_write(QStringLiteral("bench"), QStringLiteral("bench-pass"),
                                  QStringLiteral("x"), QString(), data);
        if (result.result != 0)
            state.SkipWithError("write refused");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * body.size());
}

BENCHMARK(BM_Ver)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Write100K)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto simulator = std::make_unique<Simulator>();
    if (!simulator->start()) {
        std::fprintf(stderr,
                     "bench_transport: cannot start taliron-banksim (set TALIRON_BANKSIM)\n");
        return 1;
    }
    g_simulator = simulator.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
