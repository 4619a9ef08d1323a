// The program's one HTTP client against a small server of the test's own:
// redirects, error statuses, kept-alive connections, local files, and a
// caller whose timers keep running while it waits.
#include "exchange/HttpClient.h"
#include "exchange/TransportService.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers GET /moved with a redirect to /here, /here with "here", /slow with
// "slow" after 300 ms, a POST with the size of its body, anything else with 404.
class SmallServer
{
public:
    SmallServer()
    {
        // Each accepted socket is counted and then handed to serve() on every readyRead. The
        // socket is the connection's context object, so the slot goes away with the socket.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            ++connections;
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { serve(socket); });
        });
        // With no port given, QTcpServer picks a free one, and url() reads that port back.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // This counts accepted sockets, not requests, so a client that keeps its connection alive
    // leaves it at 1.
    int connections = 0;

private:
    // A readyRead may bring only part of a request, so the bytes received so far are kept in the
    // socket's "request" property. The request is served only once its headers and Content-Length
    // bytes of body have arrived. Whatever follows is kept as the start of the next request on the
    // same socket.
    void serve(QTcpSocket *socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            socket->setProperty("request", request);
            return;
        }
        // Headers are lowercased so the Content-Length match ignores case.
        const QByteArray head = request.left(headerEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // The 15 is the length of "content-length:", and the value runs to the next CR. For
        // example, "content-length: 307200\r" gives 307200. With no such header the length is 0.
        const qint64 length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (request.size() < headerEnd + 4 + length) {
            socket->setProperty("request", request);
            return;
        }
        // Only the bytes after this request's body stay buffered, so a second request on a
        // kept-alive socket starts clean.
        socket->setProperty("request", request.mid(headerEnd + 4 + length));
        // This is the second space-separated word of the request line: "GET /here HTTP/1.1" gives
        // "/here".
        const QByteArray path = request.split(' ').value(1);
        // Every reply carries Content-Length, so the client can find the end of the body without
        // the connection closing. The extra text must end in CRLF.
        const auto answer = [socket](const QByteArray &status, const QByteArray &extra,
                                     const QByteArray &body) {
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
        };
        // POST is checked before the path and answered with the body's length in decimal, for
        // example "307200".
        if (request.startsWith("POST"))
            answer("200 OK", {}, QByteArray::number(length));
        else if (path == "/moved")
            answer("302 Found", "Location: /here\r\n", {});
        else if (path == "/here")
            answer("200 OK", {}, "here");
        else if (path == "/slow")
            QTimer::singleShot(300, socket, [answer] { answer("200 OK", {}, "slow"); });
        else
            answer("404 Not Found", {}, "no such page");
    }

    QTcpServer m_server;
};

} // namespace

// FetchUrl follows 302 from /moved to /here. A 404 must raise TransportError with a message
// holding the code and reason as "404 (Not Found)".
TEST(HttpClient, FollowsARedirectAndRefusesAnErrorStatusByItsReason)
{
    SmallServer server;
    EXPECT_EQ(FetchUrl(server.url(QStringLiteral("/moved"))), QByteArray("here"));
    try {
        FetchUrl(server.url(QStringLiteral("/missing")));
        ADD_FAILURE() << "a 404 page was taken";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("404 (Not Found)")))
            << e.message().toStdString();
    }
}

// Three 300 KiB POSTs and a GET each get the right answer, and a single accepted connection shows
// they all went over one socket.
TEST(HttpClient, OneClientKeepsItsConnectionAndSendsALargeBodyWhole)
{
    SmallServer server;
    HttpClient http;
    const QByteArray body(300 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        const HttpReply reply =
            http.post(server.url(QStringLiteral("/post")), body,
                      {QByteArrayLiteral("Content-Type: text/plain")}, TransportLimits());
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, QByteArray::number(body.size()));
    }
    EXPECT_EQ(http.get(server.url(QStringLiteral("/here")), TransportLimits()).body,
              QByteArray("here"));
    EXPECT_EQ(server.connections, 1);
}

// The /slow reply comes after 300 ms, so the 50 ms timer fires only if get() keeps the caller's
// event loop turning while it waits.
TEST(HttpClient, TheCallersTimersRunWhileItWaits)
{
    SmallServer server;
    HttpClient http;
    bool fired = false;
    QTimer::singleShot(50, [&fired] { fired = true; });
    EXPECT_EQ(http.get(server.url(QStringLiteral("/slow")), TransportLimits()).body,
              QByteArray("slow"));
    EXPECT_TRUE(fired);
}

// A file URL is read straight from disk, and a missing file raises TransportError rather than
// returning an empty body.
TEST(HttpClient, ReadsALocalFileAndReportsAMissingOne)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("list.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a local list");
    file.close();
    EXPECT_EQ(FetchUrl(QUrl::fromLocalFile(file.fileName())), QByteArray("a local list"));
    EXPECT_THROW(FetchUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.txt")))),
                 TransportError);
}
