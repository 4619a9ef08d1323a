#pragma once

#include "SoapService.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QStringList>
#include <QString>

class Bank;
class QHostAddress;
class QTcpSocket;

// A fault the control API arms for a transport operation ("*" for any).
struct InjectedFault
{
    QString operation;
    QString mode; // http500, soapfault, malformed, delay, close, answer
    int delayMs = 0;
    QStringList values; // "answer": the outputs written instead, by position
    int remaining = 1; // 0: until cleared
};

// The bank's web front on 127.0.0.1: the transport service and its
// description, the update server, the directory download location and the
// simulator's control API under /sim/.
class HttpFront : public QAbstractHttpServer
{
    Q_OBJECT
public:
    HttpFront(Bank &bank, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void serveSoap(const QHttpServerRequest &request, QTcpSocket *socket);
    void serveUpdate(const QHttpServerRequest &request, QTcpSocket *socket, const QString &rest);
    void serveDirectory(QTcpSocket *socket, const QString &name);
    void serveControl(const QHttpServerRequest &request, QTcpSocket *socket, const QString &rest);
    // Takes the fault armed for the operation, if any.
    bool takeFault(const QString &operation, InjectedFault &fault);

    Bank &m_bank;
    SoapService m_soap;
    QList<InjectedFault> m_faults;
};

// Listens on the address and port (0: a free one); returns the port or 0.
quint16 listenLowDelay(HttpFront &front, const QHostAddress &address, quint16 port);

// Writes a whole HTTP/1.1 response on the socket.
void sendHttp(QTcpSocket *socket, int status, const QByteArray &contentType,
              const QByteArray &body);
