/*
 * Describes and serves a document/literal SOAP 1.1 service backed by the Bank. One static table
 * lists each operation with its typed input and output parts. parse checks an incoming envelope
 * against that table and collects the parameters as strings. invoke dispatches the call to the
 * Bank and writes the response envelope; faultEnvelope renders a SoapFault, and wsdl generates the
 * service description from the same table. Adding an operation therefore takes a table entry plus
 * a dispatch branch in invoke that yields exactly as many outputs as the entry declares.
 */
#include "SoapService.h"

#include "Bank.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// A string-typed part: its schema type is s:string with minOccurs 0, and parse does not validate
// its text.
SoapOperation::Part str(const char *name)
{
    return {QString::fromLatin1(name), false};
}

// An integer-typed part: its schema type is s:int with minOccurs 1, and parse rejects a request
// whose value for it does not convert with toInt.
SoapOperation::Part num(const char *name)
{
    return {QString::fromLatin1(name), true};
}

// Every operation's first output is named after it plus "Result". The extra outputs follow in
// order. For example, taliron750_write yields taliron750_writeResult (integer), reply and refID,
// which is the three-value list that invoke builds for it.
SoapOperation op(const char *name, QList<SoapOperation::Part> in,
                 QList<SoapOperation::Part> extraOut, bool integerResult)
{
    SoapOperation o;
    o.name = QString::fromLatin1(name);
    o.in = std::move(in);
    o.out.append({o.name + QStringLiteral("Result"), integerResult});
    o.out += extraOut;
    return o;
}

} // namespace

// Built once on first use and shared by parse, invoke and wsdl. The lookups in parse and invoke
// keep the last entry with a matching name, so names must stay unique for each lookup to find the
// entry meant.
const QList<SoapOperation> &transportOperations()
{
    static const QList<SoapOperation> ops = {
        op("Ver", {}, {}, false),
        op("Ver1", {}, {}, false),
        op("Ip", {}, {}, false),
        op("taliron750_requestsession",
           {str("netuid"), str("netcode"), str("ver"), str("ipaddress"), str("sessiondescription")},
           {str("sessionID"), str("invite")}, true),
        op("taliron750_opensession",
           {str("netuid"), str("netcode"), str("sessionID"), str("smscode")}, {}, true),
        op("taliron750_closesession", {str("netuid"), str("netcode"), str("sessionID")}, {}, true),
        op("taliron750_write",
           {str("netuid"), str("netcode"), str("sessionID"), str("reference"), str("data")},
           {str("reply"), num("refID")}, true),
        op("taliron750_readcount", {str("netuid"), str("netcode")}, {}, true),
        op("taliron750_listforread", {str("netuid"), str("netcode")}, {str("data")}, true),
        op("taliron750_read", {str("netuid"), str("netcode"), num("mid")}, {str("data")}, true),
        op("taliron750_confirmreading", {str("netuid"), str("netcode"), num("mid")}, {}, true),
        op("taliron750_readmail", {str("netuid"), str("netcode")}, {str("data")}, true),
        op("taliron6_vrl_webhelo", {str("netuid"), str("ticketID"), str("srequest")}, {str("data")},
           true),
        op("taliron6_vrl_webstatement", {str("netuid"), str("ticketID"), str("srequest")},
           {str("data")}, true),
        op("taliron6_vrl_xmlstatement", {str("netuid"), str("ticketID"), str("srequest")},
           {str("data")}, true),
        op("taliron6_vrl_txtstatement", {str("netuid"), str("ticketID"), str("srequest")},
           {str("data")}, true),
        op("taliron6_vrl_1cstatement", {str("netuid"), str("ticketID"), str("srequest")},
           {str("data")}, true),
    };
    return ops;
}

SoapService::SoapService(Bank &bank, const QString &serviceNamespace)
    : m_bank(bank), m_ns(serviceNamespace)
{
}

SoapCall SoapService::parse(const QByteArray &body, const QString &soapAction) const
{
    QXmlStreamReader xml(body);
    SoapCall call;
    // Walks three states: the first start element must be the envelope, Body is sought among its
    // children, and the first element inside Body is taken as the operation.
    enum { Outside, InEnvelope, InBody } where = Outside;
    const SoapOperation *operation = nullptr;
    // Stops as soon as the operation has been read, so anything after the operation element in the
    // document is never parsed.
    while (!xml.atEnd() && call.operation.isEmpty()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (where == Outside) {
            if (xml.name() != QStringLiteral("Envelope") || xml.namespaceUri() != kSoapNs)
                throw SoapFault(QStringLiteral("soap:VersionMismatch"),
                                QStringLiteral("not a SOAP 1.1 envelope"));
            where = InEnvelope;
        } else if (where == InEnvelope) {
            // Any envelope child other than the SOAP Body, such as a Header, is skipped whole,
            // including its descendants.
            if (xml.name() == QStringLiteral("Body") && xml.namespaceUri() == kSoapNs)
                where = InBody;
            else
                xml.skipCurrentElement(); // a header: nothing in it is understood or required
        } else {
            // Document/literal style: the operation element must be in the service namespace given
            // to the constructor.
            if (xml.namespaceUri() != m_ns)
                throw SoapFault(QStringLiteral("soap:Client"),
                                QStringLiteral("operation element not in namespace ") + m_ns);
            for (const SoapOperation &o : transportOperations()) {
                if (o.name == xml.name())
                    operation = &o;
            }
            if (!operation)
                throw SoapFault(QStringLiteral("soap:Client"),
                                QStringLiteral("unknown operation ") + xml.name().toString());
            call.operation = operation->name;
            // Each direct child of the operation becomes a parameter keyed by its local name.
            // Grandchildren are skipped rather than faulted, so a parameter with nested markup
            // yields only its own text. No parameter name can start with '#', because XML names
            // cannot, so keys such as "#peer" can only be added after parsing.
            while (xml.readNextStartElement())
                call.params.insert(xml.name().toString(),
                                   xml.readElementText(QXmlStreamReader::SkipChildElements));
        }
    }
    // A reader error before an operation was found means the envelope or body was broken.
    if (xml.hasError() && call.operation.isEmpty())
        throw SoapFault(QStringLiteral("soap:Client"),
                        QStringLiteral("malformed request: ") + xml.errorString());
    // An error raised while reading the parameters also rejects the call, even though the
    // operation name was already read.
    if (xml.hasError())
        throw SoapFault(QStringLiteral("soap:Client"),
                        QStringLiteral("malformed request: ") + xml.errorString());
    if (!operation)
        throw SoapFault(QStringLiteral("soap:Client"),
                        QStringLiteral("no operation in the request body"));
    // An empty or absent SOAPAction is accepted. Otherwise surrounding quotes are stripped, so a
    // header value of "<namespace>Ver" in quotes must equal the namespace directly followed by
    // Ver. The namespace and the name are joined with no separator, matching the soapAction values
    // that wsdl advertises.
    QString action = soapAction.trimmed();
    if (action.size() >= 2 && action.startsWith(QLatin1Char('"')) &&
        action.endsWith(QLatin1Char('"')))
        action = action.mid(1, action.size() - 2);
    if (!action.isEmpty() && action != m_ns + operation->name)
        throw SoapFault(QStringLiteral("soap:Client"),
                        QStringLiteral("SOAPAction does not match the operation: ") + action);
    // Only integer parts are validated. A missing integer parameter reads as empty and fails here,
    // whereas a missing string parameter passes and reaches the Bank as an empty string. For
    // example, " 42 " passes after trimming, but "4x" faults.
    for (const SoapOperation::Part &part : operation->in) {
        if (!part.integer)
            continue;
        bool ok = false;
        call.params.value(part.name).trimmed().toInt(&ok);
        if (!ok)
            throw SoapFault(QStringLiteral("soap:Client"),
                            part.name + QStringLiteral(" must be an integer"));
    }
    return call;
}

QByteArray SoapService::invoke(const SoapCall &call)
{
    // Looks up a parameter by name and yields an empty string when it is absent.
    const auto p = [&call](const char *name) {
        return call.params.value(QString::fromLatin1(name));
    };
    const QString &name = call.operation;
    QList<QString> out;
    if (name == QStringLiteral("Ver")) {
        out = {m_bank.config().versionText};
    } else if (name == QStringLiteral("Ver1")) {
        out = {m_bank.config().versionText + QStringLiteral(" (") + m_bank.config().bankName +
               QLatin1Char(')')};
    } else if (name == QStringLiteral("Ip")) {
        // Reports the "#peer" parameter, which parse never produces, so the caller must add it to
        // the call.
        out = {p("#peer")};
    } else if (name == QStringLiteral("taliron750_requestsession")) {
        const SessionOutcome r = m_bank.requestSession(p("netuid"), p("netcode"), p("ver"),
                                                       p("ipaddress"), p("sessiondescription"));
        out = {QString::number(r.result), r.sessionID, r.invite};
    } else if (name == QStringLiteral("taliron750_opensession")) {
        out = {QString::number(
            m_bank.openSession(p("netuid"), p("netcode"), p("sessionID"), p("smscode")))};
    } else if (name == QStringLiteral("taliron750_closesession")) {
        out = {QString::number(m_bank.closeSession(p("netuid"), p("netcode"), p("sessionID")))};
    } else if (name == QStringLiteral("taliron750_write")) {
        const WriteOutcome r =
            m_bank.write(p("netuid"), p("netcode"), p("sessionID"), p("reference"), p("data"));
        out = {QString::number(r.result), r.reply, QString::number(r.refID)};
    } else if (name == QStringLiteral("taliron750_readcount")) {
        out = {QString::number(m_bank.readCount(p("netuid"), p("netcode")))};
    } else if (name == QStringLiteral("taliron750_listforread")) {
        const DataOutcome r = m_bank.listForRead(p("netuid"), p("netcode"));
        out = {QString::number(r.result), r.data};
    } else if (name == QStringLiteral("taliron750_read")) {
        // The integer was checked in parse. A call built some other way with a bad mid would get 0
        // from toInt.
        const DataOutcome r = m_bank.read(p("netuid"), p("netcode"), p("mid").trimmed().toInt());
        out = {QString::number(r.result), r.data};
    } else if (name == QStringLiteral("taliron750_confirmreading")) {
        out = {QString::number(
            m_bank.confirmReading(p("netuid"), p("netcode"), p("mid").trimmed().toInt()))};
    } else if (name == QStringLiteral("taliron750_readmail")) {
        const DataOutcome r = m_bank.readMail(p("netuid"), p("netcode"));
        out = {QString::number(r.result), r.data};
    } else if (name.startsWith(QStringLiteral("taliron6_vrl_"))) {
        // Strips the 13-character "taliron6_vrl_" prefix, so taliron6_vrl_webhelo passes "webhelo"
        // to webBank. Only netuid and srequest are forwarded.
        const DataOutcome r = m_bank.webBank(name.mid(13), p("netuid"), p("srequest"));
        out = {QString::number(r.result), r.data};
    }

    const SoapOperation *operation = nullptr;
    for (const SoapOperation &o : transportOperations()) {
        if (o.name == name)
            operation = &o;
    }
    // Ties every dispatch branch above to its table entry: the number of values built must equal
    // the declared outputs, since the writer below indexes out by them.
    Q_ASSERT(operation && operation->out.size() == out.size());
    // Overrides replace outputs by position. A null entry keeps the computed value, while an empty
    // but non-null entry blanks it. Entries beyond the output count are ignored. For
    // taliron750_write, the overrides {null, "x"} leave the result and refID as computed and set
    // reply to "x".
    for (int i = 0; i < call.answerOverride.size() && i < out.size(); ++i) {
        if (!call.answerOverride.at(i).isNull())
            out[i] = call.answerOverride.at(i);
    }
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    // Declares the service namespace as the default on Body, so the response element and its
    // children are written unprefixed.
    w.writeDefaultNamespace(m_ns);
    w.writeStartElement(m_ns, name + QStringLiteral("Response"));
    // Outputs are written in table order, which is also the sequence order the description
    // declares for the response element.
    for (int i = 0; i < operation->out.size(); ++i)
        w.writeTextElement(m_ns, operation->out.at(i).name, out.at(i));
    // Closing the document closes the response, Body and Envelope elements that are still open.
    w.writeEndDocument();
    return bytes;
}

QByteArray SoapService::faultEnvelope(const SoapFault &fault) const
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    w.writeStartElement(kSoapNs, QStringLiteral("Fault"));
    // faultcode and faultstring are written without a namespace, as unqualified children of the
    // SOAP Fault element.
    w.writeTextElement(QStringLiteral("faultcode"), fault.code());
    w.writeTextElement(QStringLiteral("faultstring"), fault.text());
    w.writeEndDocument();
    return bytes;
}

QByteArray SoapService::wsdl(const QString &location) const
{
    const QString wsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
    const QString soapBindNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
    const QString xsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeNamespace(wsdlNs, QStringLiteral("wsdl"));
    w.writeNamespace(soapBindNs, QStringLiteral("soap"));
    w.writeNamespace(xsdNs, QStringLiteral("s"));
    w.writeNamespace(m_ns, QStringLiteral("tns"));
    w.writeStartElement(wsdlNs, QStringLiteral("definitions"));
    w.writeAttribute(QStringLiteral("targetNamespace"), m_ns);

    w.writeStartElement(wsdlNs, QStringLiteral("types"));
    w.writeStartElement(xsdNs, QStringLiteral("schema"));
    w.writeAttribute(QStringLiteral("elementFormDefault"), QStringLiteral("qualified"));
    w.writeAttribute(QStringLiteral("targetNamespace"), m_ns);
    // Writes one schema element whose sequence holds the parts in table order. String parts are
    // optional and integer parts are required, which matches what parse enforces.
    const auto writeElement = [&](const QString &name, const QList<SoapOperation::Part> &parts) {
        w.writeStartElement(xsdNs, QStringLiteral("element"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeStartElement(xsdNs, QStringLiteral("complexType"));
        w.writeStartElement(xsdNs, QStringLiteral("sequence"));
        for (const SoapOperation::Part &part : parts) {
            w.writeEmptyElement(xsdNs, QStringLiteral("element"));
            w.writeAttribute(QStringLiteral("minOccurs"),
                             part.integer ? QStringLiteral("1") : QStringLiteral("0"));
            w.writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("1"));
            w.writeAttribute(QStringLiteral("name"), part.name);
            w.writeAttribute(QStringLiteral("type"),
                             part.integer ? QStringLiteral("s:int") : QStringLiteral("s:string"));
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    };
    // Each operation gets a request element named after it and a response element with the
    // "Response" suffix, the same names that parse and invoke use.
    for (const SoapOperation &o : transportOperations()) {
        writeElement(o.name, o.in);
        writeElement(o.name + QStringLiteral("Response"), o.out);
    }
    w.writeEndElement(); // schema
    w.writeEndElement(); // types

    for (const SoapOperation &o : transportOperations()) {
        // Two messages per operation: the SoapIn message refers to the request element and the
        // SoapOut message to the response element.
        for (const char *dir : {"SoapIn", "SoapOut"}) {
            const bool in = qstrcmp(dir, "SoapIn") == 0;
            w.writeStartElement(wsdlNs, QStringLiteral("message"));
            w.writeAttribute(QStringLiteral("name"), o.name + QString::fromLatin1(dir));
            w.writeEmptyElement(wsdlNs, QStringLiteral("part"));
            w.writeAttribute(QStringLiteral("name"), QStringLiteral("parameters"));
            w.writeAttribute(QStringLiteral("element"),
                             QStringLiteral("tns:") + o.name +
                                 (in ? QString() : QStringLiteral("Response")));
            w.writeEndElement();
        }
    }

    w.writeStartElement(wsdlNs, QStringLiteral("portType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("taliron750Soap"));
    for (const SoapOperation &o : transportOperations()) {
        w.writeStartElement(wsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), o.name);
        w.writeEmptyElement(wsdlNs, QStringLiteral("input"));
        w.writeAttribute(QStringLiteral("message"),
                         QStringLiteral("tns:") + o.name + QStringLiteral("SoapIn"));
        w.writeEmptyElement(wsdlNs, QStringLiteral("output"));
        w.writeAttribute(QStringLiteral("message"),
                         QStringLiteral("tns:") + o.name + QStringLiteral("SoapOut"));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(wsdlNs, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("taliron750Soap"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:taliron750Soap"));
    w.writeEmptyElement(soapBindNs, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("transport"),
                     QStringLiteral("http://schemas.xmlsoap.org/soap/http"));
    w.writeAttribute(QStringLiteral("style"), QStringLiteral("document"));
    for (const SoapOperation &o : transportOperations()) {
        w.writeStartElement(wsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), o.name);
        w.writeEmptyElement(soapBindNs, QStringLiteral("operation"));
        // Advertises the namespace joined to the operation name, the exact value parse accepts in
        // a non-empty SOAPAction.
        w.writeAttribute(QStringLiteral("soapAction"), m_ns + o.name);
        w.writeAttribute(QStringLiteral("style"), QStringLiteral("document"));
        for (const char *dir : {"input", "output"}) {
            w.writeStartElement(wsdlNs, QString::fromLatin1(dir));
            w.writeEmptyElement(soapBindNs, QStringLiteral("body"));
            w.writeAttribute(QStringLiteral("use"), QStringLiteral("literal"));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(wsdlNs, QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("taliron750"));
    w.writeStartElement(wsdlNs, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("taliron750Soap"));
    w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:taliron750Soap"));
    w.writeEmptyElement(soapBindNs, QStringLiteral("address"));
    // The endpoint address is whatever the caller passes. Closing the document then ends the port,
    // service and definitions elements.
    w.writeAttribute(QStringLiteral("location"), location);
    w.writeEndDocument();
    return bytes;
}
