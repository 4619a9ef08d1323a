// Round trips per second of the transport service over loopback: the
// workstation's client in this process, taliron-banksim in its own. The
// bare POST row sends the same 100 KB write envelope over a plain socket with
// TCP_NODELAY on one kept-alive connection: the floor our client is held to.
#include "GoalRow.h"
#include "MedianReporter.h"

#include "exchange/TransportService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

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
        // The simulator logs a line for every request. Its log goes to a file:
        // a pipe is read only while this process runs its event loop, which
        // the bare row never does, and a full pipe stops the simulator in the
        // middle of a request (the bare request then never got its answer).
        const QString log = dir.filePath(QStringLiteral("banksim.log"));
        process.setStandardOutputFile(log);
        process.start(program, {QStringLiteral("--config"), ini.fileName(),
                                QStringLiteral("--state"), dir.filePath(QStringLiteral("state.db")),
                                QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        if (!process.waitForStarted(10000))
            return false;
        QByteArray line;
        for (QElapsedTimer waited; !line.endsWith('\n') && waited.elapsed() < 10000;) {
            QThread::msleep(20);
            QFile file(log);
            if (file.open(QIODevice::ReadOnly))
                line = file.readLine();
        }
        line = line.trimmed();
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

// The data of the 100 KB write: a long letter, base64 as the session sends it.
QString letterData()
{
    QByteArray body = "YZYZ\r\nSUBJECT: MSG\r\n\r\n";
    while (body.size() < 100 * 1024)
        body += "A line of a long letter to the bank's staff, repeated to fill one hundred "
                "kilobytes.\r\n";
    body += "NNNN\r\n";
    return QString::fromLatin1(body.toBase64());
}

void BM_Write100K(benchmark::State &state)
{
    taliron750Soap soap{QUrl(g_simulator->endpoint)};
    const QString data = letterData();
    for (auto _ : state) {
        const auto result =
            soap.taliron750_write(QStringLiteral("bench"), QStringLiteral("bench-pass"),
                                  QStringLiteral("x"), QString(), data);
        if (result.result != 0)
            state.SkipWithError("write refused");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * data.size());
}

// One HTTP/1.1 connection with TCP_NODELAY: writes a request whole and reads
// the answer by its Content-Length.
class BareConnection
{
public:
    explicit BareConnection(const QUrl &url)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(url.port(80)));
        ::inet_pton(AF_INET, url.host().toLatin1().constData(), &address.sin_addr);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const timeval patience{10, 0}; // a lost answer fails the row instead of hanging it
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~BareConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BareConnection(const BareConnection &) = delete;
    BareConnection &operator=(const BareConnection &) = delete;

    bool ok() const { return m_fd >= 0; }

    // The HTTP status of the answer to the request; 0 on a broken connection,
    // with what broke in failure().
    int post(const QByteArray &request)
    {
        for (qsizetype sent = 0; sent < request.size();) {
            const ssize_t n = ::send(m_fd, request.constData() + sent,
                                     size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return fail("sending", sent);
            sent += n;
        }
        std::string answer;
        char buffer[65536];
        std::size_t headerEnd = std::string::npos;
        std::size_t total = 0;
        while (headerEnd == std::string::npos || answer.size() < total) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return fail(n == 0 ? "closed by the server after" : "no answer in 10 s after",
                            qsizetype(answer.size()));
            answer.append(buffer, std::size_t(n));
            if (headerEnd == std::string::npos) {
                headerEnd = answer.find("\r\n\r\n");
                if (headerEnd == std::string::npos)
                    continue;
                const QByteArray head = QByteArray::fromStdString(answer.substr(0, headerEnd))
                                            .toLower();
                const qsizetype at = head.indexOf("content-length:");
                const qsizetype lineEnd = head.indexOf('\r', at);
                total = headerEnd + 4 +
                        std::size_t(head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15)
                                        .trimmed()
                                        .toLongLong());
            }
        }
        return std::atoi(answer.c_str() + 9);
    }

    const std::string &failure() const { return m_failure; }

private:
    int fail(const char *what, qsizetype bytes)
    {
        m_failure = std::string(what) + " " + std::to_string(bytes) + " bytes";
        return 0;
    }

    int m_fd = -1;
    std::string m_failure;
};

void BM_BarePostWrite100K(benchmark::State &state)
{
    const QUrl url(g_simulator->endpoint);
    const QString ns = TransportNamespace();
    const QString operation = QStringLiteral("taliron750_write");
    const QString data = letterData();
    const QByteArray envelope =
        SoapEnvelope(ns, operation,
                     {{QStringLiteral("netuid"), QStringLiteral("bench")},
                      {QStringLiteral("netcode"), QStringLiteral("bench-pass")},
                      {QStringLiteral("sessionID"), QStringLiteral("x")},
                      {QStringLiteral("reference"), QString()},
                      {QStringLiteral("data"), data}});
    const QByteArray request = "POST " + url.path().toLatin1() + " HTTP/1.1\r\nHost: " +
                               url.authority().toLatin1() +
                               "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"" +
                               (ns + operation).toUtf8() + "\"\r\nContent-Length: " +
                               QByteArray::number(envelope.size()) + "\r\n\r\n" + envelope;
    BareConnection connection(url);
    if (!connection.ok()) {
        state.SkipWithError("cannot connect");
        return;
    }
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = connection.post(request);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
        if (status != 200) {
            const std::string error =
                "bare POST failed: " +
                (status ? "HTTP " + std::to_string(status) : connection.failure()) +
                " (request " + std::to_string(state.iterations() + 1) + " on its connection)";
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["slowest_ms"] = slowest;
}

// The bare row runs three times over, each run on a connection of its own:
// a request the server drops shows as a failed row.
BENCHMARK(BM_Ver)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BarePostWrite100K)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_Write100K)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->UseRealTime();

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
    MedianReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    // Wall-clock time: a write waits for the network and the bank.
    const auto bare = summary.figures.find("BM_BarePostWrite100K/min_time:1.000");
    const auto write = summary.figures.find("BM_Write100K/min_time:1.000");
    std::printf("\n(medians of three runs, wall-clock milliseconds per write)\n");
    if (bare != summary.figures.end())
        printGoalRow({"bare-post-100k", bare->second.realMs, "ms", 0, {}, 0, 0});
    if (write != summary.figures.end())
        printGoalRow({"transport-write-100k", write->second.realMs, "ms", 0, "bare-post-100k",
                      bare != summary.figures.end() ? bare->second.realMs : 0, 1.2});
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
