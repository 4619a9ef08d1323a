#include "exchange/HttpClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <curl/curl.h>
#include <sys/socket.h>
#include <utility>

namespace {

// One request under way: what the callbacks fill in and why it was stopped.
struct Transfer
{
    enum class Stop { None, Deadline, Idle, TooLarge, Cancelled };

    const TransportLimits *limits = nullptr;
    HttpReply reply;
    bool done = false;
    CURLcode result = CURLE_OK;
    Stop stop = Stop::None;
    QEventLoop *loop = nullptr;
    QElapsedTimer clock;    // since the start of the request
    qint64 lastMovedMs = 0; // on the clock: when bytes last went either way
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    char error[CURL_ERROR_SIZE] = {};

    void finish(Stop why)
    {
        stop = why;
        loop->quit();
    }
    // A mark on the clock rather than a timer started afresh: the callbacks
    // come many times a request.
    void moved() { lastMovedMs = clock.elapsed(); }
    // Stops the transfer when its deadline or its longest silence has
    // passed; else the milliseconds until one of them may.
    int checkTimes()
    {
        const qint64 now = clock.elapsed();
        const qint64 toDeadline = limits->totalMs - now;
        const qint64 toIdle = lastMovedMs + limits->idleMs - now;
        if (toDeadline <= 0)
            finish(Stop::Deadline);
        else if (toIdle <= 0)
            finish(Stop::Idle);
        return int(qMax<qint64>(1, qMin(toDeadline, toIdle)));
    }
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    if (transfer->reply.body.size() + qint64(bytes) > transfer->limits->maxBytes) {
        transfer->finish(Transfer::Stop::TooLarge);
        return 0; // anything short of bytes makes libcurl abort the transfer
    }
    transfer->reply.body.append(data, qsizetype(bytes));
    transfer->moved();
    return bytes;
}

// Keeps the reason phrase of the last status line (a redirect has several).
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    const QByteArrayView line(data, qsizetype(bytes));
    if (line.startsWith("HTTP/")) {
        const QByteArray status = line.trimmed().toByteArray();
        const qsizetype code = status.indexOf(' ');
        const qsizetype reason = code < 0 ? -1 : status.indexOf(' ', code + 1);
        transfer->reply.reason = reason < 0 ? QByteArray() : status.mid(reason + 1);
        transfer->reply.contentType.clear();
    } else if (line.size() > 13 && qstrnicmp(data, "content-type:", 13) == 0) {
        transfer->reply.contentType = line.sliced(13).trimmed().toByteArray();
    }
    transfer->moved();
    return bytes;
}

int onProgress(void *user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
               curl_off_t uploaded)
{
    auto *transfer = static_cast<Transfer *>(user);
    if (downloadTotal > transfer->limits->maxBytes) {
        transfer->finish(Transfer::Stop::TooLarge);
        return 1;
    }
    if (downloaded != transfer->downloaded || uploaded != transfer->uploaded) {
        transfer->downloaded = downloaded;
        transfer->uploaded = uploaded;
        transfer->moved();
    }
    return 0;
}

// What libcurl hands the kernel at once when it sends a request body, and
// the send buffer asked for on a new connection to hold it.
constexpr int kUploadBuffer = 512 * 1024;

int onSocketOptions(void *, curl_socket_t socket, curlsocktype purpose)
{
    if (purpose == CURLSOCKTYPE_IPCXN) {
        const int size = kUploadBuffer;
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return CURL_SOCKOPT_OK;
}

// Sets a request of the transfer up on a handle with no options set: the
// address, the body and headers (plus one that turns "Expect: 100-continue"
// off, so a server that never answers it cannot hold a large body back), the
// callbacks and the rules. The header list is the caller's to free after the
// request.
void setUpEasy(CURL *easy, const QUrl &url, const QByteArray *body,
               const QList<QByteArray> &headers, Transfer &transfer, curl_slist *&headerList)
{
    headerList = curl_slist_append(headerList, "Expect:");
    for (const QByteArray &header : headers)
        headerList = curl_slist_append(headerList, header.constData());
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData()); // libcurl keeps a copy
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     url.scheme() == QStringLiteral("https") ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    if (body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->constData());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        // A message of a few hundred kilobytes goes to the kernel in one
        // piece instead of waiting for the socket between 64 KiB pieces.
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, long(kUploadBuffer));
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &onSocketOptions);
    }
}

// Throws the error of a transfer that was cut off or got no answer.
void throwUnlessAnswered(const Transfer &transfer, const QUrl &url, const TransportLimits &limits)
{
    const QString where = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    switch (transfer.stop) {
    case Transfer::Stop::None:
        break;
    case Transfer::Stop::Cancelled:
        throw TransportCancelled();
    case Transfer::Stop::TooLarge:
        throw TransportError(QStringLiteral("the answer from %1 is larger than %2 bytes")
                                 .arg(where)
                                 .arg(limits.maxBytes));
    case Transfer::Stop::Idle:
        if (!transfer.done)
            throw TransportError(
                QStringLiteral("%1 sent nothing for %2 s").arg(where).arg(limits.idleMs / 1000.0));
        break;
    case Transfer::Stop::Deadline:
        if (!transfer.done)
            throw TransportError(QStringLiteral("no answer from %1 within %2 s")
                                     .arg(where)
                                     .arg(limits.totalMs / 1000.0));
        break;
    }
    if (transfer.result != CURLE_OK)
        throw TransportError(QString::fromUtf8(transfer.error[0]
                                                   ? transfer.error
                                                   : curl_easy_strerror(transfer.result)),
                             where);
}

// The notifiers of one socket libcurl asked us to watch; a child of the
// client's context, so connections still cached at the end go with it.
class SocketWatch : public QObject
{
public:
    SocketWatch(qintptr socket, QObject *parent)
        : QObject(parent), read(socket, QSocketNotifier::Read, this),
          write(socket, QSocketNotifier::Write, this)
    {
    }
    // The notifiers may be the very ones whose signal is being handled.
    void dropLater()
    {
        read.setEnabled(false);
        write.setEnabled(false);
        deleteLater();
    }

    QSocketNotifier read;
    QSocketNotifier write;
};

} // namespace

// The multi handle and its connection cache, driven by the event loop of the
// thread: libcurl names the sockets and the time-out it wants watched, socket
// notifiers and a timer hand the events back to it.
class HttpClient::Private
{
public:
    Private()
    {
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        Q_UNUSED(initialised);
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Private::onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Private::onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &context,
                         [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~Private()
    {
        if (spare)
            curl_easy_cleanup(spare);
        // Closes the cached connections; their watches go with the context.
        curl_multi_cleanup(multi);
    }
    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;

    CURLM *multi = nullptr;
    QObject context; // parent of the socket notifiers
    QTimer timer;

    // A handle for a request: the one the last request left, with its
    // buffers, or a new one when a request is already under way on it.
    CURL *takeEasy() { return spare ? std::exchange(spare, nullptr) : curl_easy_init(); }
    void giveBack(CURL *easy)
    {
        if (spare) {
            curl_easy_cleanup(easy);
            return;
        }
        curl_easy_reset(easy);
        spare = easy;
    }

    void act(curl_socket_t socket, int events)
    {
        int running = 0;
        curl_multi_socket_action(multi, socket, events, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer *transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            transfer->done = true;
            transfer->result = message->data.result;
            transfer->loop->quit();
        }
    }

private:
    CURL *spare = nullptr;

    static int onSocket(CURL *, curl_socket_t socket, int what, void *user, void *socketData)
    {
        auto *self = static_cast<Private *>(user);
        auto *watch = static_cast<SocketWatch *>(socketData);
        if (what == CURL_POLL_REMOVE) {
            if (watch)
                watch->dropLater();
            return 0;
        }
        if (!watch) {
            watch = new SocketWatch(qintptr(socket), &self->context);
            QObject::connect(&watch->read, &QSocketNotifier::activated, &self->context,
                             [self, socket] { self->act(socket, CURL_CSELECT_IN); });
            QObject::connect(&watch->write, &QSocketNotifier::activated, &self->context,
                             [self, socket] { self->act(socket, CURL_CSELECT_OUT); });
            curl_multi_assign(self->multi, socket, watch);
        }
        watch->read.setEnabled(what & CURL_POLL_IN);
        watch->write.setEnabled(what & CURL_POLL_OUT);
        return 0;
    }

    static int onTimer(CURLM *, long timeoutMs, void *user)
    {
        auto *self = static_cast<Private *>(user);
        if (timeoutMs < 0)
            self->timer.stop();
        else
            self->timer.start(int(timeoutMs));
        return 0;
    }
};

HttpClient::HttpClient() : d(std::make_unique<Private>()) {}

HttpClient::~HttpClient() = default;

HttpReply HttpClient::get(const QUrl &url, const TransportLimits &limits)
{
    return perform(url, nullptr, {}, limits);
}

HttpReply HttpClient::post(const QUrl &url, const QByteArray &body,
                           const QList<QByteArray> &headers, const TransportLimits &limits)
{
    return perform(url, &body, headers, limits);
}

HttpReply HttpClient::perform(const QUrl &url, const QByteArray *body,
                              const QList<QByteArray> &headers, const TransportLimits &limits)
{
    QEventLoop loop;
    // One timer watches the deadline and the silence; it looks at the clock
    // when it fires and sets itself for the nearer of the two.
    QTimer watch, poll;
    watch.setSingleShot(true);
    Transfer transfer;
    transfer.limits = &limits;
    transfer.loop = &loop;
    transfer.clock.start();

    curl_slist *headerList = nullptr;
    CURL *easy = d->takeEasy();
    setUpEasy(easy, url, body, headers, transfer, headerList);
    if (limits.cancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (limits.cancelled())
                transfer.finish(Transfer::Stop::Cancelled);
        });
        poll.start(100);
    }
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const int next = transfer.checkTimes();
        if (transfer.stop == Transfer::Stop::None)
            watch.start(next);
    });
    watch.start(transfer.checkTimes());

    curl_multi_add_handle(d->multi, easy);
    // The request goes out now rather than on the event loop's next turn.
    if (transfer.stop == Transfer::Stop::None)
        d->act(CURL_SOCKET_TIMEOUT, 0);
    if (!transfer.done && transfer.stop == Transfer::Stop::None)
        loop.exec(limits.cancelled ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Removing a transfer that has not finished closes its connection.
    curl_multi_remove_handle(d->multi, easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    d->giveBack(easy);
    curl_slist_free_all(headerList);

    throwUnlessAnswered(transfer, url, limits);
    transfer.reply.status = int(status);
    return transfer.reply;
}
