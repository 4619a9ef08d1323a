#pragma once

#include "exchange/HttpClient.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

// The namespace of the service; SOAP actions are this + the operation name.
// A configuration value (`service.namespace`, TALIRON_SERVICE_NAMESPACE).
QString TransportNamespace();
// The maker's service address, used for an empty address (configuration
// value `service.address`, TALIRON_SERVICE_ADDRESS).
QString DefaultServiceAddress();
// The setting `taliron.timeout` in seconds (default 120) when an installation
// database is connected, else 120 s; in milliseconds.
int TransportTimeoutMs();
// The setting `taliron.idletimeout` in seconds (default 30): the longest
// silence of the server within a call; in milliseconds.
int TransportIdleTimeoutMs();

// The bank's transport service: SOAP 1.1, document/literal, UTF-8. Every call
// blocks until the answer (or the time-out) and returns the out-parameters;
// failures throw TransportError. Lives on the thread that made it.
class taliron750Soap
{
public:
    struct RequestSessionResult
    {
        int result = 0;
        QString sessionID;
        QString invite;
    };
    struct WriteResult
    {
        int result = 0;
        QString reply;
        int refID = 0;
    };
    struct DataResult
    {
        int result = 0;
        QString data;
    };

    explicit taliron750Soap(const QUrl &endpoint,
                            const QString &serviceNamespace = TransportNamespace());
    ~taliron750Soap();
    taliron750Soap(const taliron750Soap &) = delete;
    taliron750Soap &operator=(const taliron750Soap &) = delete;

    QUrl endpoint() const { return m_endpoint; }
    QString serviceNamespace() const { return m_namespace; }
    int timeoutMs() const { return m_limits.totalMs; }
    void setTimeoutMs(int ms) { m_limits.totalMs = ms; }
    const TransportLimits &limits() const { return m_limits; }
    void setLimits(const TransportLimits &limits) { m_limits = limits; }

    QString Ver();
    QString Ver1();
    QString Ip();
    RequestSessionResult taliron750_requestsession(const QString &netuid, const QString &netcode,
                                                   const QString &ver, const QString &ipaddress,
                                                   const QString &sessiondescription);
    int taliron750_opensession(const QString &netuid, const QString &netcode,
                               const QString &sessionID, const QString &smscode);
    int taliron750_closesession(const QString &netuid, const QString &netcode,
                                const QString &sessionID);
    WriteResult taliron750_write(const QString &netuid, const QString &netcode,
                                 const QString &sessionID, const QString &reference,
                                 const QString &data);
    int taliron750_readcount(const QString &netuid, const QString &netcode);
    DataResult taliron750_listforread(const QString &netuid, const QString &netcode);
    DataResult taliron750_read(const QString &netuid, const QString &netcode, int mid);
    int taliron750_confirmreading(const QString &netuid, const QString &netcode, int mid);
    DataResult taliron750_readmail(const QString &netuid, const QString &netcode);
    DataResult taliron6_vrl_webhelo(const QString &netuid, const QString &ticketID,
                                    const QString &srequest);
    DataResult taliron6_vrl_webstatement(const QString &netuid, const QString &ticketID,
                                         const QString &srequest);
    DataResult taliron6_vrl_xmlstatement(const QString &netuid, const QString &ticketID,
                                         const QString &srequest);
    DataResult taliron6_vrl_txtstatement(const QString &netuid, const QString &ticketID,
                                         const QString &srequest);
    DataResult taliron6_vrl_1cstatement(const QString &netuid, const QString &ticketID,
                                        const QString &srequest);

private:
    using Params = QList<QPair<QString, QString>>;
    // Sends one call and returns the children of its response element by name.
    QMap<QString, QString> call(const QString &operation, const Params &params);
    int integerOut(const QMap<QString, QString> &out, const QString &name) const;
    DataResult dataCall(const QString &operation, const Params &params);

    QUrl m_endpoint;
    QString m_namespace;
    TransportLimits m_limits;
    std::unique_ptr<HttpClient> m_http;
};

// The SOAP 1.1 request envelope of one call: the operation element in the
// service namespace with one text child per parameter, in order.
QByteArray SoapEnvelope(const QString &serviceNamespace, const QString &operation,
                        const QList<QPair<QString, QString>> &params);

// The out-parameters of a SOAP answer to the operation: the children of its
// "<operation>Response" element by name. Throws TransportError for an answer
// that is malformed or answers something else.
QMap<QString, QString> ParseSoapResponse(const QByteArray &body, const QString &operation);

// Fetches a text by HTTP GET within the limits; throws TransportError.
QByteArray FetchUrl(const QUrl &url,
                    const TransportLimits &limits = TransportLimits::forDownload());

// A proxy for taliron750Soap. Without description the address is the
// endpoint; with it the address is the service description ("?wsdl"), read
// for service "taliron750", port "taliron750Soap". An empty address is the
// default service address. Throws TransportError when the description cannot
// be read.
std::unique_ptr<taliron750Soap> CreateServiceProxy(bool useDescription, const QString &address);

// The endpoint of the bank's server: scheme://BankServerHost/taliron750/taliron750.asmx.
QString ServiceEndpoint();
