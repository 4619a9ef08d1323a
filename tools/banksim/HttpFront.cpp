#include "HttpFront.h"

#include "Bank.h"
#include "BankEnvelope.h"

#include "data/DbError.h"
#include "update/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const QString kServicePath = QStringLiteral("/taliron750/taliron750.asmx");

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A file below the folder, or an empty text when the name leads outside it.
QString fileInside(const QString &folder, const QString &relative)
{
    if (folder.isEmpty() || relative.isEmpty())
        return QString();
    const QString root = QDir(folder).canonicalPath();
    const QString path = QFileInfo(QDir(folder).filePath(relative)).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/')) ||
        !QFileInfo(path).isFile())
        return QString();
    return path;
}

QByteArray readAll(const QString &path);

// The signature attribute of something the update server hands out, made
// with the configured private key; empty without a key.
QString signAttribute(const QString &keyPath, const QByteArray &data)
{
    if (keyPath.isEmpty())
        return QString();
    return QStringLiteral(" sign=\"%1\"").arg(SignUpdateData(readAll(keyPath), data));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Accepted connections acknowledge at once and send without delay: a client
// that sends a request's head and body in two pieces would otherwise wait
// for the delayed acknowledgement on every call.
//
// A client that sends "Expect: 100-continue" waits for "100 Continue" before
// it sends the body; the answer is given here, before the request is read.
class LowDelayServer : public QTcpServer
{
protected:
    void incomingConnection(qintptr handle) override
    {
        const int on = 1;
        ::setsockopt(int(handle), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(int(handle), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // Connected before the server's own reader, so it sees the head first.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { answerExpectContinue(socket); });
        addPendingConnection(socket);
    }

private:
    static constexpr qint64 kLongestWaitingHead = 64 * 1024;

    static void answerExpectContinue(QTcpSocket *socket)
    {
        // Only a head with nothing after it: the client is waiting for the
        // answer. A request with its body already here is not copied whole.
        const qint64 available = socket->bytesAvailable();
        if (available > kLongestWaitingHead)
            return;
        const QByteArray waiting = socket->peek(available);
        const qsizetype headEnd = waiting.indexOf("\r\n\r\n");
        if (headEnd < 0 || headEnd + 4 != waiting.size())
            return;
        const QByteArray head = waiting.left(headEnd).toLower();
        if (head.contains("\r\nexpect: 100-continue") || head.contains("\r\nexpect:100-continue"))
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
};

} // namespace

quint16 listenLowDelay(HttpFront &front, const QHostAddress &address, quint16 port)
{
    auto *server = new LowDelayServer;
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    front.bind(server); // the front takes the server as its child
    return server->serverPort();
}

void sendHttp(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + body);
    // Out now, not on the event loop's next turn: the client is waiting.
    socket->flush();
}

HttpFront::HttpFront(Bank &bank, QObject *parent)
    : QAbstractHttpServer(parent), m_bank(bank), m_soap(bank, bank.config().serviceNamespace)
{
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    try {
        if (path.compare(kServicePath, Qt::CaseInsensitive) == 0)
            serveSoap(request, socket);
        else if (path.startsWith(QStringLiteral("/webupdate/")))
            serveUpdate(request, socket, path.mid(11));
        else if (path.startsWith(QStringLiteral("/vfs/mcirabis/biknew/")))
            serveDirectory(socket, path.mid(21));
        else if (path.startsWith(QStringLiteral("/sim/")))
            serveControl(request, socket, path.mid(5));
        else if (path == QStringLiteral("/"))
            sendHttp(socket, 200, "text/html; charset=utf-8",
                     QStringLiteral("<html><body><h1>%1</h1><p>%2</p></body></html>")
                         .arg(m_bank.config().bankName.toHtmlEscaped(),
                              m_bank.config().versionText.toHtmlEscaped())
                         .toUtf8());
        else
            return false;
    } catch (const std::exception &error) {
        // A failure inside the bank answers this request only; the server goes on.
        sendHttp(socket, 500, "text/plain; charset=utf-8",
                 QByteArray("internal error: ") + error.what());
    }
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    sendHttp(socket, 404, "text/plain", "not found");
}

bool HttpFront::takeFault(const QString &operation, InjectedFault &fault)
{
    for (int i = 0; i < m_faults.size(); ++i) {
        InjectedFault &armed = m_faults[i];
        if (armed.operation != QStringLiteral("*") && armed.operation != operation)
            continue;
        fault = armed;
        if (armed.remaining > 0 && --armed.remaining == 0)
            m_faults.removeAt(i);
        return true;
    }
    return false;
}

void HttpFront::serveSoap(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (request.method() == QHttpServerRequest::Method::Get) {
        if (!request.url().query().contains(QStringLiteral("wsdl"), Qt::CaseInsensitive)) {
            sendHttp(
                socket, 200, "text/html; charset=utf-8",
                "<html><body>taliron750 transport service; description at ?wsdl</body></html>");
            return;
        }
        const QString host = QString::fromLatin1(request.value("host"));
        const QString location = QStringLiteral("http://") +
                                 (host.isEmpty() ? QStringLiteral("127.0.0.1") : host) +
                                 kServicePath;
        sendHttp(socket, 200, "text/xml; charset=utf-8", m_soap.wsdl(location));
        return;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        sendHttp(socket, 405, "text/plain", "use POST");
        return;
    }
    SoapCall call;
    try {
        call = m_soap.parse(request.body(), QString::fromLatin1(request.value("soapaction")));
    } catch (const SoapFault &fault) {
        sendHttp(socket, 500, "text/xml; charset=utf-8", m_soap.faultEnvelope(fault));
        return;
    }
    call.params.insert(QStringLiteral("#peer"), request.remoteAddress().toString());

    InjectedFault fault;
    const bool faulty = takeFault(call.operation, fault);
    if (faulty && fault.mode == QStringLiteral("http500")) {
        sendHttp(socket, 500, "text/html", "<html><body>Server Error</body></html>");
        return;
    }
    if (faulty && fault.mode == QStringLiteral("soapfault")) {
        sendHttp(socket, 500, "text/xml; charset=utf-8",
                 m_soap.faultEnvelope(
                     SoapFault(QStringLiteral("soap:Server"),
                               QStringLiteral("Server was unable to process request."))));
        return;
    }
    if (faulty && fault.mode == QStringLiteral("malformed")) {
        sendHttp(socket, 200, "text/xml; charset=utf-8",
                 "<?xml version=\"1.0\"?><soap:Envelope "
                 "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                 "<soap:Body><broken");
        return;
    }
    if (faulty && fault.mode == QStringLiteral("answer"))
        call.answerOverride = fault.values;
    QByteArray answer;
    try {
        answer = m_soap.invoke(call);
    } catch (const DbError &error) {
        answer = m_soap.faultEnvelope(
            SoapFault(QStringLiteral("soap:Server"), QString::fromUtf8(error.what())));
        sendHttp(socket, 500, "text/xml; charset=utf-8", answer);
        return;
    }
    if (faulty && fault.mode == QStringLiteral("close")) {
        // The operation is done and committed; its answer breaks off half-way,
        // as when the line drops while the answer is under way.
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
            QByteArray::number(answer.size()) + "\r\n\r\n";
        socket->write(head + answer.left(answer.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    if (faulty && fault.mode == QStringLiteral("delay")) {
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(fault.delayMs, this, [guarded, answer] {
            sendHttp(guarded, 200, "text/xml; charset=utf-8", answer);
        });
        return;
    }
    sendHttp(socket, 200, "text/xml; charset=utf-8", answer);
}

void HttpFront::serveUpdate(const QHttpServerRequest &request, QTcpSocket *socket,
                            const QString &rest)
{
    const QString folder = m_bank.config().updateFolder;
    const QString query = request.url().query(QUrl::FullyDecoded);
    const QString iniPath = fileInside(folder, QStringLiteral("update.ini"));
    QSettings ini(iniPath.isEmpty() ? QStringLiteral("/nonexistent") : iniPath,
                  QSettings::IniFormat);
    const QString page = rest.toLower();
    if (page == QStringLiteral("version.aspx")) {
        QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><update>");
        const QString file = ini.value(QStringLiteral("program/file")).toString();
        const QString path = fileInside(folder, file);
        if (!path.isEmpty()) {
            const QByteArray program = readAll(path);
            // A fixed "md5" in update.ini is served as it stands (a wrong digest for tests).
            const QByteArray md5 = ini.value(QStringLiteral("program/md5"),
                                             QCryptographicHash::hash(program, QCryptographicHash::Md5)
                                                 .toHex()
                                                 .toUpper())
                                       .toByteArray();
            const QString build = QString::number(ini.value(QStringLiteral("program/build")).toInt());
            body += QStringLiteral("<taliron7 build=\"%1\" file=\"%2\" md5=\"%3\"%4/>")
                        .arg(build, file.toHtmlEscaped(), QString::fromLatin1(md5),
                             signAttribute(m_bank.config().updateSigningKey,
                                           ProgramSignedBytes(build, program)));
        }
        sendHttp(socket, 200, "text/xml; charset=utf-8",
                 (body + QStringLiteral("</update>")).toUtf8());
    } else if (page == QStringLiteral("hash.aspx")) {
        static const QRegularExpression version(QStringLiteral("^[0-9.]+$"));
        const QString path =
            version.match(query).hasMatch()
                ? fileInside(folder, QStringLiteral("hash/") + query + QStringLiteral(".txt"))
                : QString();
        sendHttp(socket, 200, "text/plain; charset=windows-1251",
                 path.isEmpty() ? QByteArray() : readAll(path));
    } else if (page == QStringLiteral("updlist.aspx")) {
        QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><packages>");
        const QStringList uids = ini.value(QStringLiteral("packages/list")).toStringList();
        for (const QString &uid : uids) {
            if (!uid.trimmed().isEmpty()) // "list=" names no package
                body += QStringLiteral("<package uid=\"%1\"/>").arg(uid.trimmed().toHtmlEscaped());
        }
        sendHttp(socket, 200, "text/xml; charset=utf-8",
                 (body + QStringLiteral("</packages>")).toUtf8());
    } else if (page == QStringLiteral("downloadupd.aspx")) {
        const QStringList uids = ini.value(QStringLiteral("packages/list")).toStringList();
        const QString uid = query.trimmed();
        if (uid.isEmpty() || !uids.contains(uid)) {
            sendHttp(socket, 200, "text/xml; charset=utf-8", QByteArray());
            return;
        }
        ini.beginGroup(QStringLiteral("package_") + uid);
        const QByteArray data =
            readAll(fileInside(folder, ini.value(QStringLiteral("data")).toString()));
        const QString name = ini.value(QStringLiteral("name")).toString();
        const QString dbver = QString::number(ini.value(QStringLiteral("dbver"), 0).toInt());
        const QString datatype = ini.value(QStringLiteral("datatype")).toString();
        const QString file = ini.value(QStringLiteral("file")).toString();
        const QString sign = signAttribute(m_bank.config().updateSigningKey,
                                           PackageSignedBytes(uid, name, dbver, datatype, file, data));
        const QString body =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><package uid=\"%1\" "
                           "name=\"%2\" dbver=\"%3\" "
                           "datatype=\"%4\" file=\"%5\"%6>%7</package>")
                .arg(uid.toHtmlEscaped(), name.toHtmlEscaped(), dbver, datatype.toHtmlEscaped(),
                     file.toHtmlEscaped(), sign, QString::fromLatin1(data.toBase64()));
        ini.endGroup();
        sendHttp(socket, 200, "text/xml; charset=utf-8", body.toUtf8());
    } else {
        const QString path = fileInside(folder, rest);
        if (path.isEmpty())
            sendHttp(socket, 404, "text/plain", "not found");
        else
            sendHttp(socket, 200, "application/octet-stream", readAll(path));
    }
}

void HttpFront::serveDirectory(QTcpSocket *socket, const QString &name)
{
    static const QRegularExpression archive(QStringLiteral("^\\d{8}ED01OSBR\\.zip$"));
    const QString path = archive.match(name).hasMatch()
                             ? fileInside(m_bank.config().directoryFolder, name)
                             : QString();
    if (path.isEmpty())
        sendHttp(socket, 404, "text/plain", "not found");
    else
        sendHttp(socket, 200, "application/zip", readAll(path));
}

void HttpFront::serveControl(const QHttpServerRequest &request, QTcpSocket *socket,
                             const QString &rest)
{
    const QJsonObject in = QJsonDocument::fromJson(request.body()).object();
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    const auto text = [&in](const char *name) {
        return in.value(QString::fromLatin1(name)).toString();
    };
    const auto fail = [socket](const QString &message) {
        sendHttp(socket, 400, "application/json", json({{QStringLiteral("error"), message}}));
    };
    if (rest == QStringLiteral("state") && !post) {
        const QString netuid = QUrlQuery(request.url()).queryItemValue(QStringLiteral("netuid"));
        QJsonObject out;
        QJsonObject balances;
        for (const BankClient &client : m_bank.config().clients) {
            for (const BankAccount &account : client.accounts)
                balances.insert(account.number, m_bank.balance(account.number));
        }
        out.insert(QStringLiteral("balances"), balances);
        QJsonArray queue;
        for (const QVariantMap &row :
             m_bank.state().rows(QStringLiteral("SELECT mid, netuid, subject, confirmed FROM queue "
                                                "WHERE :n = '' OR netuid = :n ORDER BY mid"),
                                 {{QStringLiteral("n"), netuid}}))
            queue.append(QJsonObject::fromVariantMap(row));
        out.insert(QStringLiteral("queue"), queue);
        QJsonArray payments;
        for (const QVariantMap &row : m_bank.state().rows(
                 QStringLiteral("SELECT id, netuid, reference, kind, state, amount, payer_account, "
                                "ben_account, tlserverid "
                                "FROM payments WHERE :n = '' OR netuid = :n ORDER BY id"),
                 {{QStringLiteral("n"), netuid}}))
            payments.append(QJsonObject::fromVariantMap(row));
        out.insert(QStringLiteral("payments"), payments);
        out.insert(QStringLiteral("letters"),
                   m_bank.state()
                       .scalar(QStringLiteral("SELECT COUNT(*) FROM letters WHERE delivered = 0 "
                                              "AND (:n = '' OR netuid = :n)"),
                               {{QStringLiteral("n"), netuid}})
                       .toInt());
        QJsonArray staff;
        for (const QVariantMap &row :
             m_bank.state().rows(QStringLiteral("SELECT id, netuid, kind, reference FROM staff "
                                                "WHERE :n = '' OR netuid = :n ORDER BY id"),
                                 {{QStringLiteral("n"), netuid}}))
            staff.append(QJsonObject::fromVariantMap(row));
        out.insert(QStringLiteral("staff"), staff);
        QJsonArray keys;
        for (const QVariantMap &row : m_bank.state().rows(
                 QStringLiteral("SELECT uid, netuid FROM access_keys ORDER BY uid")))
            keys.append(QJsonObject::fromVariantMap(row));
        out.insert(QStringLiteral("keys"), keys);
        sendHttp(socket, 200, "application/json", json(out));
        return;
    }
    if (!post) {
        sendHttp(socket, 405, "text/plain", "use POST");
        return;
    }
    if (rest == QStringLiteral("letter") || rest == QStringLiteral("notice")) {
        if (!m_bank.config().clientByNetuid(text("netuid")) || text("text").isEmpty())
            return fail(QStringLiteral("netuid of a client and text are needed"));
        qint64 id = 0;
        if (rest == QStringLiteral("letter")) {
            id = m_bank.queueLetter(text("netuid"), text("text"));
        } else {
            const QString title =
                text("title").isEmpty() ? QStringLiteral("СООБЩЕНИЕ БАНКА") : text("title");
            QStringList body = text("text").split(QLatin1Char('\n'));
            for (QString &line : body)
                line.remove(QLatin1Char('\r'));
            id = m_bank.queueMessage(text("netuid"), QStringLiteral("MSG"),
                                     BankEnvelope::compose(QStringLiteral("MSG"), title, body));
        }
        sendHttp(socket, 200, "application/json", json({{QStringLiteral("id"), id}}));
    } else if (rest == QStringLiteral("credit")) {
        PaymentData p;
        p.benAccount = text("account");
        p.amount = in.value(QStringLiteral("amount")).toDouble();
        p.docNumber = text("docnumber");
        p.docDate = parseBankDate(text("docdate"));
        p.details = text("details");
        p.priority = text("priority").isEmpty() ? QStringLiteral("5") : text("priority");
        p.payerAccount = text("payer_account");
        p.payerName = text("payer_name");
        p.payerInn = text("payer_inn");
        p.payerKpp = text("payer_kpp");
        p.payerBic = text("payer_bic");
        p.payerBank = text("payer_bank");
        p.payerCa = text("payer_ca");
        const qint64 id = m_bank.addIncomingCredit(p);
        if (id == 0)
            return fail(QStringLiteral("account of a client and an amount above zero are needed"));
        sendHttp(socket, 200, "application/json", json({{QStringLiteral("serverID"), id}}));
    } else if (rest == QStringLiteral("refuse")) {
        const QString reason =
            text("reason").isEmpty() ? QStringLiteral("документ оформлен неверно") : text("reason");
        const QString error = m_bank.refuseDocument(text("reference"), reason);
        if (!error.isEmpty())
            return fail(error);
        sendHttp(socket, 200, "application/json", json({{QStringLiteral("refused"), true}}));
    } else if (rest == QStringLiteral("statement")) {
        const QDate today = QDate::currentDate();
        const QDate from = text("from").isEmpty() ? today : parseBankDate(text("from"));
        const QDate to = text("to").isEmpty() ? today : parseBankDate(text("to"));
        if (!m_bank.pushStatement(text("account"), from, to))
            return fail(QStringLiteral("account of a client and a period from <= to are needed"));
        sendHttp(socket, 200, "application/json", json({{QStringLiteral("queued"), 2}}));
    } else if (rest == QStringLiteral("execute")) {
        sendHttp(socket, 200, "application/json",
                 json({{QStringLiteral("executed"), m_bank.executePending(true)}}));
    } else if (rest == QStringLiteral("fault")) {
        const QString mode = text("mode");
        static const QStringList modes{QStringLiteral("http500"),   QStringLiteral("soapfault"),
                                       QStringLiteral("malformed"), QStringLiteral("delay"),
                                       QStringLiteral("close"),     QStringLiteral("answer"),
                                       QStringLiteral("none")};
        if (!modes.contains(mode))
            return fail(QStringLiteral("mode must be one of ") + modes.join(QStringLiteral(", ")));
        if (mode == QStringLiteral("none")) {
            m_faults.clear();
        } else {
            InjectedFault fault;
            fault.operation = text("operation").isEmpty() ? QStringLiteral("*") : text("operation");
            fault.mode = mode;
            fault.delayMs = in.value(QStringLiteral("delay_ms")).toInt(1000);
            fault.remaining = in.value(QStringLiteral("count")).toInt(1);
            for (const QJsonValue &value : in.value(QStringLiteral("values")).toArray())
                fault.values.append(value.isNull() ? QString() : value.toVariant().toString());
            m_faults.append(fault);
        }
        sendHttp(socket, 200, "application/json",
                 json({{QStringLiteral("faults"), int(m_faults.size())}}));
    } else {
        sendHttp(socket, 404, "application/json",
                 json({{QStringLiteral("error"), QStringLiteral("unknown control")}}));
    }
}
