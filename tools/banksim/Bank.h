#pragma once

#include "BankConfig.h"
#include "StateDb.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class BankEnvelope;

// Result codes of the transport operations.
namespace BankResult {
constexpr int Ok = 0;
constexpr int BadCredentials = -1;
constexpr int NotConfirmed = -2; // no opened confirmation session for the message
constexpr int SessionDead = -3;  // expired, closed or killed by wrong codes
constexpr int WrongCode = -4;
constexpr int Refused = -5;        // the message was checked and refused; reply says why
constexpr int UnknownMessage = -6; // no such message in the client's queue
} // namespace BankResult

struct WriteOutcome
{
    int result = BankResult::Ok;
    QString reply;
    int refID = 0;
};

struct SessionOutcome
{
    int result = BankResult::Ok;
    QString sessionID;
    QString invite;
};

struct DataOutcome
{
    int result = BankResult::Ok;
    QString data;
};

// A payment document as the bank reads it from a message or books it.
struct PaymentData
{
    QString kind; // PAYMENT.RUR, PAYMENT.MT100, V/BUY, V/SELL, V/MOVE, CREDIT
    QString docNumber;
    QDate docDate;
    double amount = 0;
    QString priority;
    QString details;
    QString payerAccount, payerName, payerInn, payerKpp, payerBic, payerBank, payerCa;
    QString benAccount, benName, benInn, benKpp, benBic, benBank, benCa;
    QString stp, f104, f105, f106, f107, f108, f109, f110, uin;
};

// The simulated bank behind the transport service: credentials, confirmation
// sessions, the checks and booking of documents, the clients' queues, bank
// letters and the internet-bank views. All state lives in the StateDb.
class Bank : public QObject
{
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString &)>;

    Bank(BankConfig config, const QString &statePath, LogSink log, QObject *parent = nullptr);

    const BankConfig &config() const { return m_config; }
    StateDb &state() { return m_state; }
    void setFixedSmsCode(const QString &code) { m_fixedSmsCode = code; }

    // The transport operations (names as the service has them).
    SessionOutcome requestSession(const QString &netuid, const QString &netcode, const QString &ver,
                                  const QString &ipaddress, const QString &descriptionBase64);
    int openSession(const QString &netuid, const QString &netcode, const QString &sessionID,
                    const QString &smscode);
    int closeSession(const QString &netuid, const QString &netcode, const QString &sessionID);
    WriteOutcome write(const QString &netuid, const QString &netcode, const QString &sessionID,
                       const QString &reference, const QString &dataBase64);
    int readCount(const QString &netuid, const QString &netcode);
    DataOutcome listForRead(const QString &netuid, const QString &netcode);
    DataOutcome read(const QString &netuid, const QString &netcode, int mid);
    int confirmReading(const QString &netuid, const QString &netcode, int mid);
    DataOutcome readMail(const QString &netuid, const QString &netcode);
    // Internet bank: operation is the part after "taliron6_vrl_".
    DataOutcome webBank(const QString &operation, const QString &uid, const QString &srequest);

    // Control of the simulation.
    qint64 queueLetter(const QString &netuid, const QString &text);
    qint64 queueMessage(const QString &netuid, const QString &subject, const QString &text);
    // An incoming payment from outside the bank; returns its server id.
    qint64 addIncomingCredit(const PaymentData &payment);
    // Executes every accepted document that is due (all of them when force).
    int executePending(bool force);
    double balance(const QString &account, const QDate &asOf = {});
    // Refuses an accepted document: its reply carries the refusal. Returns
    // an empty text, or why it cannot be refused.
    QString refuseDocument(const QString &reference, const QString &reason);
    // Queues a statement and a payment list of the account for its client now,
    // as a bank does at the end of the day. False for an unknown account.
    bool pushStatement(const QString &account, const QDate &from, const QDate &to);

private:
    const BankClient *authenticate(const QString &netuid, const QString &netcode) const;
    void log(const QString &line) const { m_log(line); }

    WriteOutcome handleMessage(const BankClient &client, const QString &sessionID,
                               const QString &reference, const QString &text);
    int checkSession(const BankClient &client, const QString &sessionID, QString &reason);
    WriteOutcome acceptPayment(const BankClient &client, const QString &kind,
                               const QString &reference, const BankEnvelope &envelope,
                               const QString &text);
    bool currencyLegs(const BankClient &client, const QString &kind, const BankEnvelope &envelope,
                      PaymentData &payment, QList<QPair<QString, double>> &legs,
                      QString &error) const;
    WriteOutcome stopPayment(const BankClient &client, const BankEnvelope &envelope);
    WriteOutcome statementRequest(const BankClient &client, const BankEnvelope &envelope,
                                  bool sync);
    WriteOutcome registerAccessKey(const BankClient &client, const QString &text);
    WriteOutcome storeForStaff(const BankClient &client, const QString &kind,
                               const QString &reference, const QString &text, const QString &reply);
    void executePayment(const QVariantMap &row);
    void queueReply(const QString &netuid, const QString &subject, const QString &reference,
                    const QString &status, const QList<QPair<QString, QString>> &data);
    QString newSmsCode() const;

    BankConfig m_config;
    StateDb m_state;
    LogSink m_log;
    QString m_fixedSmsCode;
    QTimer m_executor;
};

// Parses an amount as a document writes it: "1 500.00", "1500,00", "1500-00".
double parseAmount(const QString &text, bool *ok = nullptr);
// yyyymmdd or dd.mm.yyyy.
QDate parseBankDate(const QString &text);
// The account control key of a 20-digit account at a bank with that BIC.
bool accountKeyValid(const QString &account, const QString &bic);
