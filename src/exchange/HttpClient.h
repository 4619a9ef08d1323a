#pragma once

#include "data/AppError.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

// A transport or SOAP error of a service call, a malformed answer, or no
// answer within the time-out. text() is the reason, fit for the log.
class TransportError : public AppError
{
public:
    using AppError::AppError;
};

// A call cut off by its limits' cancelled() check.
class TransportCancelled : public TransportError
{
public:
    TransportCancelled() : TransportError(QStringLiteral("stopped by the user")) {}
};

// What one HTTP exchange may take: a total deadline, a longest silence and
// the size of the answer kept in memory. A call that passes any of them is
// cut off with a TransportError.
struct TransportLimits
{
    int totalMs = 120000;
    int idleMs = 30000;
    qint64 maxBytes = 16 * 1024 * 1024;
    // Asked ten times a second while the call waits; true cuts the call off.
    // With it the wait also lets the user press a Stop button.
    std::function<bool()> cancelled;
    // Service calls: TransportTimeoutMs, TransportIdleTimeoutMs and the
    // setting `taliron.maxreplymb` (default 16 MiB).
    static TransportLimits forService();
    // Downloads (archives, descriptions): the same times and the setting
    // `download.maxmb` (default 64 MiB).
    static TransportLimits forDownload();
};

// The answer to one HTTP request: its status, the reason phrase of its
// status line, its content type and its body (decoded when the server
// compressed it).
struct HttpReply
{
    int status = 0;
    QByteArray reason;
    QByteArray contentType;
    QByteArray body;
};

// The one HTTP client of the program (the transport service, the directory
// download, the web update), on libcurl: TCP_NODELAY, kept-alive connections
// reused between calls, HTTPS against the system's certificates, the proxy of
// the environment (http_proxy, https_proxy, no_proxy) and redirects that never
// go from https to http. A file:// address is read as a local file (status 0).
//
// A request blocks its caller until the answer, running the caller's event
// loop meanwhile (socket notifiers and timers, no other thread), so the
// windows are repainted; while limits.cancelled is set, user input is handled
// too so a Stop button works. Lives on the thread that made it.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Throws TransportError when there is no answer (no connection, a limit
    // passed) and TransportCancelled when limits.cancelled said so; any HTTP
    // status is an answer.
    HttpReply get(const QUrl &url, const TransportLimits &limits);
    // The body is sent as it is, with the given "Name: value" header lines.
    HttpReply post(const QUrl &url, const QByteArray &body, const QList<QByteArray> &headers,
                   const TransportLimits &limits);

    class Private;

private:
    HttpReply perform(const QUrl &url, const QByteArray *body, const QList<QByteArray> &headers,
                      const TransportLimits &limits);

    std::unique_ptr<Private> d;
};
