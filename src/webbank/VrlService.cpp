/*
 * Builds statement requests and file names, saves downloaded statements and makes the bank calls.
 * CallVireline scrambles the request with the key's net and picks the SOAP operation. A transport
 * error or a negative result becomes VrlDataError; otherwise the answer is unscrambled.
 * VirelineConnection keeps one proxy and the server version per window: Connect fills them, and
 * call refuses to run until there is both a proxy and a loaded key.
 */
#include "webbank/VrlService.h"

#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "exchange/Connectivity.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString ymd(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

QString StatementRequestXml(const QString &account, const QDate &from, const QDate &to)
{
    // Only the account is escaped, so a quote or ampersand in it cannot break the attribute; the
    // dates are digits only. The whole request stays on one line.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?><taliron><stmtreq "
                          "account=\"") +
           account.toHtmlEscaped() + QStringLiteral("\" ") + QStringLiteral("date1=\"") +
           ymd(from) + QStringLiteral("\" ") + QStringLiteral("date2=\"") + ymd(to) +
           QStringLiteral("\" ") + QStringLiteral(" />") + QStringLiteral("</taliron>");
}

QStringList VirelineAccounts()
{
    QStringList accounts;
    const auto rows =
        OpenQuery(QStringLiteral("select designation from accounts order by designation"));
    for (; !rows->eof(); rows->next())
        accounts.append(rows->field(0).asString());
    return accounts;
}

QString XlsStatementFileName(const QString &account, const QDate &from, const QDate &to)
{
    // For account 40702 the name is 40702_<from>_<to>.xls, with both dates written as yyyyMMdd.
    return account + QLatin1Char('_') + ymd(from) + QLatin1Char('_') + ymd(to) +
           QStringLiteral(".xls");
}

QString OneCStatementFileName(const QString &account)
{
    return account + QStringLiteral("_KL_TO_1C.txt");
}

void SaveStatementFile(const QString &path, const QString &text)
{
    // The alternation tries CR LF before a lone CR, so a CR LF pair counts as one break. Text "a
    // CR LF b LF" splits into a, b and an empty item, and the file gets "a CR LF b CR LF".
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // A text ending in a line break has no empty last line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString &line : std::as_const(lines))
        out += line + QStringLiteral("\r\n");
    QFile file(path);
    // Truncate drops any longer old content. A failed open, write or flush throws with Qt's error
    // text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(toCp1251(out)) < 0 ||
        !file.flush())
        throw AppError(QStringLiteral("Не удалось записать файл ") + path, file.errorString());
}

QString CallVireline(taliron750Soap &soap, const TVIRELINEKEY &key, VrlOperation operation,
                     const QString &request)
{
    const QString ticketID; // the module never gets a ticket
    // An empty request is sent empty, not scrambled.
    const QString srequest = request.isEmpty() ? QString() : ScrambleToBase64(request, key.net);
    taliron750Soap::DataResult result;
    try {
        switch (operation) {
        case VrlOperation::AccountsPage:
            // The accounts page sends no data, even when a request is passed.
            result = soap.taliron6_vrl_webhelo(key.uid, ticketID, QString());
            break;
        case VrlOperation::StatementPage:
            result = soap.taliron6_vrl_webstatement(key.uid, ticketID, srequest);
            break;
        case VrlOperation::TextStatement:
            result = soap.taliron6_vrl_txtstatement(key.uid, ticketID, srequest);
            break;
        case VrlOperation::XlsStatement:
            result = soap.taliron6_vrl_xmlstatement(key.uid, ticketID, srequest);
            break;
        case VrlOperation::OneCStatement:
            result = soap.taliron6_vrl_1cstatement(key.uid, ticketID, srequest);
            break;
        }
    } catch (const TransportError &e) {
        // Only transport errors are rewrapped here; other exceptions are not caught.
        throw VrlDataError(e.message());
    }
    // A negative result is the bank's refusal (an unknown or not yet
    // registered key, a foreign account): shown as a failure, not as an
    // empty page.
    if (result.result < 0)
        throw VrlDataError(QStringLiteral("Банк отказал в доступе (код %1)").arg(result.result));
    return UnscrambleFromBase64(result.data, key.net);
}

void VirelineConnection::Connect()
{
    const TVIRELINEKEY &key = VirelineKey();
    if (!key.loaded())
        return;
    // The uid is stored before the VPN and the server are tried, so it is kept even when
    // connecting fails.
    SetSetting(QStringLiteral("vrl.uid"), key.uid);
    VpnConnect();
    try {
        // The proxy is kept, so a repeated Connect after a failed version query reuses it.
        if (!m_proxy)
            m_proxy = CreateServiceProxy(false, ServiceEndpoint());
        // Asked again while unknown, so a failed first try can be repeated
        // in the same window.
        if (m_version.isEmpty())
            m_version = m_proxy->Ver();
    } catch (const TransportError &e) {
        throw VrlConnectError(e.message());
    }
}

QString VirelineConnection::call(VrlOperation operation, const QString &request)
{
    // The key is read again on each call, so a key loaded after Connect is the one used.
    if (!m_proxy || !VirelineKey().loaded())
        throw VrlDataError(QStringLiteral("Нет соединения с сервером"));
    return CallVireline(*m_proxy, VirelineKey(), operation, request);
}
