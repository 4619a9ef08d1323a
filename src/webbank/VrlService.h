#pragma once

#include "data/AppError.h"
#include "exchange/TransportService.h"
#include "webbank/VrlKey.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

// The internet-bank pages and statements, fetched through the transport
// service's internet-bank operations with the loaded access key.

// The bank's server could not be reached or gave no version.
class VrlConnectError : public AppError
{
public:
    explicit VrlConnectError(const QString &detail)
        : AppError(QStringLiteral("Ошибка соединения с транспортным сервером банка"), detail)
    {
    }
};

// A page or statement call failed or the bank refused it.
class VrlDataError : public AppError
{
public:
    explicit VrlDataError(const QString &detail)
        : AppError(QStringLiteral("Ошибка получения данных с транспортного сервера банка"), detail)
    {
    }
};

enum class VrlOperation {
    AccountsPage,  // taliron6_vrl_webhelo, HTML
    StatementPage, // taliron6_vrl_webstatement, HTML
    TextStatement, // taliron6_vrl_txtstatement, plain text
    XlsStatement,  // taliron6_vrl_xmlstatement, a spreadsheet file
    OneCStatement, // taliron6_vrl_1cstatement, 1C exchange text
};

// The statement request for an account designation and a period, one line.
QString StatementRequestXml(const QString &account, const QDate &from, const QDate &to);
// The account designations offered for statements, in order. Throws DbError.
QStringList VirelineAccounts();
// Proposed names of the downloaded statement files.
QString XlsStatementFileName(const QString &account, const QDate &from, const QDate &to);
QString OneCStatementFileName(const QString &account);
// Writes a downloaded statement: Windows-1251, lines ending in CR LF.
// Throws AppError.
void SaveStatementFile(const QString &path, const QString &text);

// One call of an internet-bank operation with the key; the answer's data in
// clear. The request (empty for the accounts page) is scrambled with the
// key's net. Throws VrlDataError on a transport error or a refusal.
QString CallVireline(taliron750Soap &soap, const TVIRELINEKEY &key, VrlOperation operation,
                     const QString &request = {});

// The connection of one internet-bank window: the service proxy, made once,
// and the server's version (non-empty: connected).
class VirelineConnection
{
public:
    // With the loaded key: stores its uid as vrl.uid, brings the VPN up as
    // configured, makes the proxy when there is none and asks the version
    // while none is known. Throws VrlConnectError.
    void Connect();
    bool connected() const { return !m_version.isEmpty(); }
    QString version() const { return m_version; }
    // A call with the loaded key; throws VrlDataError (also when not connected).
    QString call(VrlOperation operation, const QString &request = {});

private:
    std::unique_ptr<taliron750Soap> m_proxy;
    QString m_version;
};
