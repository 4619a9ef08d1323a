#pragma once

#include <QByteArray>
#include <QStringList>
#include <QList>
#include <QMap>
#include <QString>
#include <stdexcept>

class Bank;

// One operation of the transport service as its description states it.
struct SoapOperation
{
    struct Part
    {
        QString name;
        bool integer = false;
    };
    QString name;
    QList<Part> in;
    QList<Part> out; // the first is the result, named <operation>Result
};

// The 17 operations in the order the interface declares them.
const QList<SoapOperation> &transportOperations();

// A SOAP fault to send back: faultcode ("soap:Client"/"soap:Server") and text.
class SoapFault : public std::runtime_error
{
public:
    SoapFault(const QString &code, const QString &text)
        : std::runtime_error(text.toStdString()), m_code(code), m_text(text)
    {
    }
    QString code() const { return m_code; }
    QString text() const { return m_text; }

private:
    QString m_code;
    QString m_text;
};

struct SoapCall
{
    QString operation;
    QMap<QString, QString> params; // by local name
    // Outputs written in place of the ones the bank computed, by position
    // (a null entry keeps its output): a hostile bank's answer.
    QStringList answerOverride;
};

// The transport service taliron750Soap: SOAP 1.1, document/literal.
class SoapService
{
public:
    SoapService(Bank &bank, const QString &serviceNamespace);

    // Reads the request envelope; throws SoapFault for anything malformed or
    // an unknown operation. soapAction, when given, must name the operation.
    SoapCall parse(const QByteArray &body, const QString &soapAction) const;
    // Runs the call on the bank and writes the response envelope.
    QByteArray invoke(const SoapCall &call);
    QByteArray faultEnvelope(const SoapFault &fault) const;
    // The service description, with the endpoint address given.
    QByteArray wsdl(const QString &location) const;

private:
    Bank &m_bank;
    QString m_ns;
};
