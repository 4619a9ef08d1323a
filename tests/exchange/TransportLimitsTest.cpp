// A server that never stops answering, or stops half-way, cannot hold the
// workstation: every answer is capped in size and in silence.
#include "exchange/TransportService.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// An HTTP server on 127.0.0.1 that answers every request with a header and
// then either streams blanks without end or sends a little and falls silent.
class HostileServer
{
public:
    explicit HostileServer(bool endless) : m_endless(endless)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<a>");
                if (!m_endless)
                    return;
                auto *pump = new QTimer(socket);
                QObject::connect(pump, &QTimer::timeout, socket, [socket] {
                    if (socket->bytesToWrite() < 4 * 1024 * 1024)
                        socket->write(QByteArray(256 * 1024, ' '));
                });
                pump->start(1);
            });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/taliron750/taliron750.asmx")
                        .arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
    bool m_endless;
};

} // namespace

namespace {

// A call to the server within the limits fails soon with the reason given.
void expectCutOff(const HostileServer &server, const TransportLimits &limits,
                  const QString &reason)
{
    taliron750Soap soap(server.url());
    soap.setLimits(limits);
    QElapsedTimer clock;
    clock.start();
    try {
        soap.Ver();
        ADD_FAILURE() << "the answer was taken";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.message().contains(reason)) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 20000);
}

} // namespace

TEST(TransportLimits, AnEndlessAnswerIsCutOffAtItsCap)
{
    HostileServer server(true);
    TransportLimits limits;
    limits.totalMs = 60000;
    limits.idleMs = 60000;
    limits.maxBytes = 2 * 1024 * 1024;
    expectCutOff(server, limits, QStringLiteral("larger than 2097152 bytes"));
    EXPECT_THROW(FetchUrl(server.url(), limits), TransportError);
}

TEST(TransportLimits, AServerThatFallsSilentIsGivenUpAfterTheIdleTime)
{
    HostileServer server(false);
    TransportLimits limits;
    limits.totalMs = 60000;
    limits.idleMs = 700;
    expectCutOff(server, limits, QStringLiteral("sent nothing for 0.7 s"));
}

TEST(TransportLimits, DefaultsWithoutAnInstallation)
{
    const TransportLimits service = TransportLimits::forService();
    EXPECT_EQ(service.maxBytes, 16 * 1024 * 1024);
    EXPECT_EQ(service.idleMs, 30000);
    EXPECT_EQ(TransportLimits::forDownload().maxBytes, 64 * 1024 * 1024);
}
