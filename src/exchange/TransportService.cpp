/*
 * Client side of the bank's SOAP transport service. It builds request envelopes, posts them
 * through HttpClient and reads the answer's output elements into a name-to-text map. Every
 * operation method goes through call, then takes its result code and data from that map through
 * integerOut or dataCall. Size limits and timeouts come from the settings while a database is
 * open, and from defaults otherwise. CreateServiceProxy can find the endpoint and namespace by
 * first reading the service description, which it fetches with FetchUrl, the same function used
 * for plain downloads.
 */
#include "exchange/TransportService.h"

#include "data/Database.h"
#include "data/ProgramConfig.h"
#include "data/Settings.h"
#include "exchange/Connectivity.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The SOAP envelope namespace. The hand-written envelope, the XML writer and both answer readers
// all match elements by it.
const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
constexpr int kDefaultTimeoutSeconds = 120;
constexpr int kDefaultIdleSeconds = 30;
constexpr int kDefaultReplyMb = 16;
constexpr int kDefaultDownloadMb = 64;

// Without a current database the default is used, and a zero or negative setting also falls back
// to defaultMb. The product is taken in qint64, so settings of 2048 MB and more do not overflow
// int; 16 gives 16777216 bytes.
qint64 megabytesSetting(const char *key, int defaultMb)
{
    int mb = defaultMb;
    if (Database::hasCurrent())
        mb = GetSettingInt(QLatin1String(key), defaultMb);
    return qint64(mb > 0 ? mb : defaultMb) * 1024 * 1024;
}

// The faultstring of a SOAP fault envelope; empty when the body is not one.
QString soapFaultText(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    bool inFault = false;
    QString code, text;
    // Reads the whole body. faultcode and faultstring count only after a Fault element in the SOAP
    // namespace has been seen, and if either appears twice the last one wins.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("Fault") && xml.namespaceUri() == kSoapNs)
            inFault = true;
        else if (inFault && xml.name() == QStringLiteral("faultcode"))
            code = xml.readElementText();
        else if (inFault && xml.name() == QStringLiteral("faultstring"))
            text = xml.readElementText();
    }
    if (!inFault)
        return QString();
    // A code "soap:Server" with the text "X" gives "soap:Server: X". A fault with neither element
    // gives an empty string, the same as a body that is no fault.
    return code.isEmpty() ? text : code + QStringLiteral(": ") + text;
}

} // namespace

QString TransportNamespace()
{
    // Passes ProgramConfigValue a configuration key, an environment variable name and a built-in
    // default.
    return ProgramConfigValue(QStringLiteral("service.namespace"), "TALIRON_SERVICE_NAMESPACE",
                              QStringLiteral("http://www.omnivex.ru/taliron750/"));
}

QString DefaultServiceAddress()
{
    // The endpoint used when neither the caller nor a service description names one, looked up in
    // the same way as the namespace.
    return ProgramConfigValue(QStringLiteral("service.address"), "TALIRON_SERVICE_ADDRESS",
                              QStringLiteral("http://www.omnivex.ru/taliron750/taliron750.asmx"));
}

TransportLimits TransportLimits::forService()
{
    TransportLimits limits;
    limits.totalMs = TransportTimeoutMs();
    // The idle limit is capped by the total one: an idle setting of 30 seconds under a total of 20
    // seconds gives 20 seconds.
    limits.idleMs = qMin(limits.totalMs, TransportIdleTimeoutMs());
    limits.maxBytes = megabytesSetting("taliron.maxreplymb", kDefaultReplyMb);
    return limits;
}

TransportLimits TransportLimits::forDownload()
{
    // The same time limits as the service, with a separate and larger default size cap taken from
    // its own setting.
    TransportLimits limits = forService();
    limits.maxBytes = megabytesSetting("download.maxmb", kDefaultDownloadMb);
    return limits;
}

int TransportIdleTimeoutMs()
{
    int seconds = kDefaultIdleSeconds;
    if (Database::hasCurrent())
        seconds = GetSettingInt(QStringLiteral("taliron.idletimeout"), kDefaultIdleSeconds);
    // The setting is in seconds; zero or negative falls back to 30. The result is in milliseconds.
    return (seconds > 0 ? seconds : kDefaultIdleSeconds) * 1000;
}

int TransportTimeoutMs()
{
    int seconds = kDefaultTimeoutSeconds;
    if (Database::hasCurrent())
        seconds = GetSettingInt(QStringLiteral("taliron.timeout"), kDefaultTimeoutSeconds);
    return (seconds > 0 ? seconds : kDefaultTimeoutSeconds) * 1000;
}

taliron750Soap::taliron750Soap(const QUrl &endpoint, const QString &serviceNamespace)
    : m_endpoint(endpoint), m_namespace(serviceNamespace), m_limits(TransportLimits::forService()),
      m_http(std::make_unique<HttpClient>())
{
    // The namespace always ends in "/", because call appends the operation name to it for
    // SOAPAction: namespace "urn:x/" and operation Ver give "urn:x/Ver".
    if (!m_namespace.endsWith(QLatin1Char('/')))
        m_namespace += QLatin1Char('/');
}

taliron750Soap::~taliron750Soap() = default;

QMap<QString, QString> taliron750Soap::call(const QString &operation, const Params &params)
{
    // Checked before anything is sent: an invalid URL, or one without a host, fails at once.
    if (!m_endpoint.isValid() || m_endpoint.host().isEmpty())
        throw TransportError(QStringLiteral("no server address for the transport service"));
    const QByteArray body = SoapEnvelope(m_namespace, operation, params);

    // SOAPAction is the namespace plus the operation, in quotes. The limits are those taken when
    // the proxy was constructed.
    const HttpReply answer = m_http->post(
        m_endpoint, body,
        {QByteArrayLiteral("Content-Type: text/xml; charset=utf-8"),
         "SOAPAction: \"" + (m_namespace + operation).toUtf8() + '"'},
        m_limits);

    // A fault, then an error status, tells the caller more than what the
    // answer lacks; an answer read whole has neither, so it is read once.
    const auto throwFailure = [&answer] {
        const QString fault = soapFaultText(answer.body);
        if (!fault.isEmpty())
            throw TransportError(QStringLiteral("SOAP fault from the server: ") + fault);
        if (answer.status != 200)
            throw TransportError(QStringLiteral("HTTP status %1 (%2) from the server")
                                     .arg(answer.status)
                                     .arg(QString::fromLatin1(answer.reason)));
    };
    // A non-200 status always throws here, naming the fault when the body carries one and the
    // status otherwise. Only a 200 answer reaches parsing.
    if (answer.status != 200)
        throwFailure();
    // When a 200 answer cannot be parsed, a fault in its body is reported in place of the parse
    // error. With no fault, throwFailure returns and the parse error is rethrown.
    try {
        return ParseSoapResponse(answer.body, operation);
    } catch (const TransportError &) {
        throwFailure();
        throw;
    }
}

namespace {

bool notPlainXml(char16_t c, char16_t lowest)
{
    // True for control characters (and the blank when lowest is 0x21), for anything above "~", and
    // for the four characters the envelope must escape.
    return c < lowest || c > 0x7E || c == u'<' || c == u'>' || c == u'&' || c == u'"';
}

// Appends text that stands in the envelope as it is: printable ASCII without
// the characters XML escapes (and without blanks unless allowed), one byte a
// character. A message travels as base64, which is all such. False, with
// what was appended left for the caller to drop, when some character is not.
bool appendPlainXmlText(QByteArray &out, QStringView text, bool blankAllowed)
{
    // 0x21 leaves out the blank, for element names and the namespace; parameter values allow it.
    const char16_t lowest = blankAllowed ? 0x20 : 0x21;
    const qsizetype at = out.size();
    // One byte per character is reserved up front. Every character is stored even when it is not
    // plain, and the caller then discards the whole envelope.
    out.resize(at + text.size());
    char *to = out.data() + at;
    const char16_t *from = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    bool plain = true;
#ifdef __SSE2__
    // Sixteen characters at a time without an early way out: a message is a
    // hundred thousand of them. A character is in range when its distance
    // above the lowest is at most the span; '<' and '>' differ in one bit,
    // as '"' and '&' do, so each pair takes one comparison.
    const __m128i low = _mm_set1_epi16(short(lowest));
    // After lowest is subtracted, a plain character lies between 0 and span. Saturating
    // subtraction of span leaves a non-zero lane only for characters above that range. Characters
    // below lowest wrap round to large values and are caught the same way.
    const __m128i span = _mm_set1_epi16(short(0x7E - lowest));
    const __m128i bit1 = _mm_set1_epi16(2), bit2 = _mm_set1_epi16(4);
    const __m128i angle = _mm_set1_epi16('>'), amp = _mm_set1_epi16('&');
    __m128i odd = _mm_setzero_si128(); // a lane not zero: a character that is not plain
    for (; i + 16 <= size; i += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i + 8));
        for (const __m128i units : {first, second}) {
            odd = _mm_or_si128(odd, _mm_subs_epu16(_mm_sub_epi16(units, low), span));
            // "<" (0x3C) ORed with 2 gives 0x3E, which is ">", and only these two do. In the same
            // way '"' (0x22) ORed with 4 gives 0x26, which is "&".
            odd = _mm_or_si128(odd, _mm_cmpeq_epi16(_mm_or_si128(units, bit1), angle));
            odd = _mm_or_si128(odd, _mm_cmpeq_epi16(_mm_or_si128(units, bit2), amp));
        }
        // Plain characters are below 0x80, so the saturating narrowing keeps them.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), _mm_packus_epi16(first, second));
    }
    // All sixteen mask bits set means every 16-bit lane of odd stayed zero, so no block held a
    // character that is not plain.
    plain = _mm_movemask_epi8(_mm_cmpeq_epi16(odd, _mm_setzero_si128())) == 0xFFFF;
#endif
    // The characters after the last block of sixteen, or all of them without SSE2, are checked one
    // by one. Once plain is false, the copy still runs to the end.
    for (; i < size; ++i) {
        plain = plain && !notPlainXml(from[i], lowest);
        to[i] = char(from[i]);
    }
    return plain;
}

// The bytes the XML writer gives for an envelope of plain text (see
// appendPlainXmlText), written at once: the writer takes a hundred-kilobyte
// message character by character. False when some text is not plain.
bool writePlainEnvelope(QByteArray &body, const QString &serviceNamespace, const QString &operation,
                        const QList<QPair<QString, QString>> &params)
{
    body += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"";
    body += kSoapNs.toLatin1();
    body += "\"><soap:Body><";
    const qsizetype operationAt = body.size();
    if (!appendPlainXmlText(body, operation, false))
        return false;
    const QByteArray operationName = body.mid(operationAt);
    body += " xmlns=\"";
    if (!appendPlainXmlText(body, serviceNamespace, false))
        return false;
    body += '"';
    if (params.isEmpty()) {
        // With no parameters the operation element is closed at once, as an empty element.
        body += "/>";
    } else {
        body += '>';
        for (const auto &param : params) {
            body += '<';
            const qsizetype nameAt = body.size();
            if (!appendPlainXmlText(body, param.first, false))
                return false;
            const QByteArray name = body.mid(nameAt);
            body += '>';
            if (!appendPlainXmlText(body, param.second, true))
                return false;
            body += "</" + name + '>';
        }
        body += "</" + operationName + '>';
    }
    body += "</soap:Body></soap:Envelope>\n";
    return true;
}

} // namespace

QByteArray SoapEnvelope(const QString &serviceNamespace, const QString &operation,
                        const QList<QPair<QString, QString>> &params)
{
    // A size estimate: fixed markup, the namespace, the operation name twice, and each parameter's
    // name twice plus its value and a few bytes of brackets. With it the plain path usually writes
    // without reallocating.
    qsizetype size = 200 + serviceNamespace.size() + 2 * operation.size();
    for (const auto &param : params)
        size += 2 * param.first.size() + param.second.size() + 5;
    QByteArray body;
    body.reserve(size);
    if (writePlainEnvelope(body, serviceNamespace, operation, params))
        return body;
    // The plain path failed, so its partial bytes are dropped and QXmlStreamWriter writes the
    // envelope, escaping the text as XML needs.
    body.clear();
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    // The operation element is written without a prefix and declares the service namespace as its
    // default, so it and the unprefixed parameter elements all fall in that namespace.
    w.writeStartElement(operation);
    w.writeDefaultNamespace(serviceNamespace);
    for (const auto &param : params)
        w.writeTextElement(param.first, param.second);
    w.writeEndDocument();
    return body;
}

QMap<QString, QString> ParseSoapResponse(const QByteArray &body, const QString &operation)
{
    QXmlStreamReader xml(body);
    QMap<QString, QString> out;
    bool inBody = false, found = false;
    // Skips start elements until the SOAP Body. The first element inside the Body must then be the
    // operation's response; its children become the map.
    while (!xml.atEnd() && !found) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!inBody) {
            inBody = xml.name() == QStringLiteral("Body") && xml.namespaceUri() == kSoapNs;
            continue;
        }
        // For Ver that element must be VerResponse. Any other element, a Fault for one, throws
        // here, and call then looks in the body for the fault.
        if (xml.name() != QString(operation + QStringLiteral("Response")))
            throw TransportError(QStringLiteral("unexpected answer element ") +
                                 xml.name().toString());
        found = true;
        // Each child is read as text with nested elements skipped. A child name that appears twice
        // keeps its last value, since QMap::insert replaces.
        while (xml.readNextStartElement())
            out.insert(xml.name().toString(),
                       xml.readElementText(QXmlStreamReader::SkipChildElements));
    }
    if (xml.hasError())
        throw TransportError(QStringLiteral("malformed answer from the server: ") +
                             xml.errorString());
    // A Body without the response, or a reply with no Body at all, ends here.
    if (!found)
        throw TransportError(QStringLiteral("no %1 answer in the server's reply").arg(operation));
    return out;
}

int taliron750Soap::integerOut(const QMap<QString, QString> &out, const QString &name) const
{
    bool ok = false;
    // A missing output reads as an empty string, and that or any non-number throws instead of
    // reading as 0; blanks around the number are allowed.
    const int value = out.value(name).trimmed().toInt(&ok);
    if (!ok)
        throw TransportError(QStringLiteral("the answer has no integer %1").arg(name));
    return value;
}

QString taliron750Soap::Ver()
{
    // Each result is the output element named after the operation plus "Result". A missing one
    // gives an empty string here, unlike the integer results, which throw.
    return call(QStringLiteral("Ver"), {}).value(QStringLiteral("VerResult"));
}

QString taliron750Soap::Ver1()
{
    return call(QStringLiteral("Ver1"), {}).value(QStringLiteral("Ver1Result"));
}

QString taliron750Soap::Ip()
{
    return call(QStringLiteral("Ip"), {}).value(QStringLiteral("IpResult"));
}

taliron750Soap::RequestSessionResult
taliron750Soap::taliron750_requestsession(const QString &netuid, const QString &netcode,
                                          const QString &ver, const QString &ipaddress,
                                          const QString &sessiondescription)
{
    const QString op = QStringLiteral("taliron750_requestsession");
    const auto out = call(op, {{QStringLiteral("netuid"), netuid},
                               {QStringLiteral("netcode"), netcode},
                               {QStringLiteral("ver"), ver},
                               {QStringLiteral("ipaddress"), ipaddress},
                               {QStringLiteral("sessiondescription"), sessiondescription}});
    // The integer result code throws when it is missing; sessionID and invite are empty strings
    // when absent.
    return {integerOut(out, op + QStringLiteral("Result")), out.value(QStringLiteral("sessionID")),
            out.value(QStringLiteral("invite"))};
}

int taliron750Soap::taliron750_opensession(const QString &netuid, const QString &netcode,
                                           const QString &sessionID, const QString &smscode)
{
    const QString op = QStringLiteral("taliron750_opensession");
    return integerOut(call(op, {{QStringLiteral("netuid"), netuid},
                                {QStringLiteral("netcode"), netcode},
                                {QStringLiteral("sessionID"), sessionID},
                                {QStringLiteral("smscode"), smscode}}),
                      op + QStringLiteral("Result"));
}

int taliron750Soap::taliron750_closesession(const QString &netuid, const QString &netcode,
                                            const QString &sessionID)
{
    const QString op = QStringLiteral("taliron750_closesession");
    return integerOut(call(op, {{QStringLiteral("netuid"), netuid},
                                {QStringLiteral("netcode"), netcode},
                                {QStringLiteral("sessionID"), sessionID}}),
                      op + QStringLiteral("Result"));
}

taliron750Soap::WriteResult taliron750Soap::taliron750_write(const QString &netuid,
                                                             const QString &netcode,
                                                             const QString &sessionID,
                                                             const QString &reference,
                                                             const QString &data)
{
    const QString op = QStringLiteral("taliron750_write");
    const auto out = call(op, {{QStringLiteral("netuid"), netuid},
                               {QStringLiteral("netcode"), netcode},
                               {QStringLiteral("sessionID"), sessionID},
                               {QStringLiteral("reference"), reference},
                               {QStringLiteral("data"), data}});
    WriteResult result;
    result.result = integerOut(out, op + QStringLiteral("Result"));
    result.reply = out.value(QStringLiteral("reply"));
    // Unlike result, a refID that is missing or unreadable gives 0 and no error.
    result.refID = out.value(QStringLiteral("refID")).trimmed().toInt(); // not used by the callers
    return result;
}

int taliron750Soap::taliron750_readcount(const QString &netuid, const QString &netcode)
{
    const QString op = QStringLiteral("taliron750_readcount");
    return integerOut(
        call(op, {{QStringLiteral("netuid"), netuid}, {QStringLiteral("netcode"), netcode}}),
        op + QStringLiteral("Result"));
}

// Shared by every operation whose answer is an integer result code plus a "data" output.
taliron750Soap::DataResult taliron750Soap::dataCall(const QString &operation, const Params &params)
{
    const auto out = call(operation, params);
    return {integerOut(out, operation + QStringLiteral("Result")),
            out.value(QStringLiteral("data"))};
}

taliron750Soap::DataResult taliron750Soap::taliron750_listforread(const QString &netuid,
                                                                  const QString &netcode)
{
    return dataCall(QStringLiteral("taliron750_listforread"),
                    {{QStringLiteral("netuid"), netuid}, {QStringLiteral("netcode"), netcode}});
}

taliron750Soap::DataResult taliron750Soap::taliron750_read(const QString &netuid,
                                                           const QString &netcode, int mid)
{
    return dataCall(QStringLiteral("taliron750_read"),
                    {{QStringLiteral("netuid"), netuid},
                     {QStringLiteral("netcode"), netcode},
                     {QStringLiteral("mid"), QString::number(mid)}});
}

int taliron750Soap::taliron750_confirmreading(const QString &netuid, const QString &netcode,
                                              int mid)
{
    const QString op = QStringLiteral("taliron750_confirmreading");
    return integerOut(call(op, {{QStringLiteral("netuid"), netuid},
                                {QStringLiteral("netcode"), netcode},
                                {QStringLiteral("mid"), QString::number(mid)}}),
                      op + QStringLiteral("Result"));
}

taliron750Soap::DataResult taliron750Soap::taliron750_readmail(const QString &netuid,
                                                               const QString &netcode)
{
    return dataCall(QStringLiteral("taliron750_readmail"),
                    {{QStringLiteral("netuid"), netuid}, {QStringLiteral("netcode"), netcode}});
}

// Defines each statement operation as a call that sends netuid, ticketID and srequest through
// dataCall. #name makes the operation name the same as the method's name.
#define TALIRON_VRL_CALL(name)                                                                     \
    taliron750Soap::DataResult taliron750Soap::name(                                               \
        const QString &netuid, const QString &ticketID, const QString &srequest)                   \
    {                                                                                              \
        return dataCall(QStringLiteral(#name), {{QStringLiteral("netuid"), netuid},                \
                                                {QStringLiteral("ticketID"), ticketID},            \
                                                {QStringLiteral("srequest"), srequest}});          \
    }
TALIRON_VRL_CALL(taliron6_vrl_webhelo)
TALIRON_VRL_CALL(taliron6_vrl_webstatement)
TALIRON_VRL_CALL(taliron6_vrl_xmlstatement)
TALIRON_VRL_CALL(taliron6_vrl_txtstatement)
TALIRON_VRL_CALL(taliron6_vrl_1cstatement)
#undef TALIRON_VRL_CALL

QByteArray FetchUrl(const QUrl &url, const TransportLimits &limits)
{
    // A new client for each fetch, with the limits the caller gives.
    HttpClient http;
    const HttpReply answer = http.get(url, limits);
    // The status is checked only for URLs that are not local files, and any 2xx passes. The error
    // text leaves the URL's user info and query out.
    if (!url.isLocalFile() && (answer.status < 200 || answer.status > 299))
        throw TransportError(QStringLiteral("HTTP status %1 (%2) for %3")
                                 .arg(answer.status)
                                 .arg(QString::fromLatin1(answer.reason),
                                      url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    return answer.body;
}

std::unique_ptr<taliron750Soap> CreateServiceProxy(bool useDescription, const QString &address)
{
    QString where = address.trimmed();
    // Without useDescription, the given address, or the default one when it is blank, becomes the
    // endpoint.
    if (!useDescription)
        return std::make_unique<taliron750Soap>(
            QUrl(where.isEmpty() ? DefaultServiceAddress() : where));
    if (where.isEmpty())
        where = DefaultServiceAddress() + QStringLiteral("?wsdl");
    const QByteArray description = FetchUrl(QUrl(where));
    QXmlStreamReader xml(description);
    QString targetNamespace, location;
    bool inService = false, inPort = false;
    // Takes the description's targetNamespace and the location of the first address element inside
    // port taliron750Soap of service taliron750. The end tags of service and port clear the flags,
    // so an address outside that port is ignored.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QStringLiteral("service"))
                inService = false;
            else if (xml.name() == QStringLiteral("port"))
                inPort = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        if (xml.name() == QStringLiteral("definitions"))
            targetNamespace = attrs.value(QStringLiteral("targetNamespace")).toString();
        else if (xml.name() == QStringLiteral("service"))
            inService = attrs.value(QStringLiteral("name")) == QStringLiteral("taliron750");
        else if (xml.name() == QStringLiteral("port"))
            inPort = inService &&
                     attrs.value(QStringLiteral("name")) == QStringLiteral("taliron750Soap");
        else if (inPort && xml.name() == QStringLiteral("address") && location.isEmpty())
            location = attrs.value(QStringLiteral("location")).toString();
    }
    if (xml.hasError())
        throw TransportError(QStringLiteral("malformed service description: ") + xml.errorString());
    // Both must be found. The proxy then uses the endpoint and namespace from the description
    // instead of the defaults.
    if (location.isEmpty() || targetNamespace.isEmpty())
        throw TransportError(QStringLiteral(
            "the service description has no port taliron750Soap of service taliron750"));
    return std::make_unique<taliron750Soap>(QUrl(location), targetNamespace);
}

QString ServiceEndpoint()
{
    // The bank server's scheme and host with port, followed by a fixed service path.
    const ServerAddress server = BankServerAddress();
    return server.scheme + QStringLiteral("://") + server.hostAndPort() +
           QStringLiteral("/taliron750/taliron750.asmx");
}
