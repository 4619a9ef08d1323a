#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

// The simulated bank as its configuration file describes it: the bank's own
// details, its clients with their transport credentials and accounts, and the
// folders it serves for updates and the bank directory.

class ConfigError : public std::runtime_error
{
public:
    explicit ConfigError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct BankAccount
{
    QString number; // 20 digits
    double openingBalance = 0;
    QString currencyCode() const { return number.mid(5, 3); } // "810" for roubles
};

struct BankClient
{
    QString netuid;
    QString netpass; // in clear once loaded (a scrambled "KOS" form is accepted)
    QString number;  // client number
    QString name;
    QString inn;
    QString kpp;
    QString phone; // where the SMS codes "go"
    QList<BankAccount> accounts;
};

// Whether a client number given in a message is the client's: numbers are
// compared as numbers ("1" is "0001"), anything else as written.
inline bool SameClientNumber(const QString &given, const QString &known)
{
    bool givenIsNumber = false;
    bool knownIsNumber = false;
    const qulonglong a = given.trimmed().toULongLong(&givenIsNumber);
    const qulonglong b = known.trimmed().toULongLong(&knownIsNumber);
    if (givenIsNumber && knownIsNumber)
        return a == b;
    return given.trimmed() == known.trimmed();
}

struct BankConfig
{
    QString bankName;
    QString bic;
    QString correspondentAccount;
    QString serviceNamespace;
    QString versionText;
    // Milliseconds between acceptance and execution of a document; 0 executes
    // at once, a negative value only on the control API's request.
    int executeDelayMs = 0;
    int sessionSeconds = 300;
    // Roubles for one unit of a foreign currency, for currency orders
    // ("rate" in [bank]; one rate for every currency).
    double currencyRate = 90.0;
    QString updateFolder;
    // The Ed25519 private key (PEM) the update server signs with; none: unsigned.
    QString updateSigningKey;
    QString directoryFolder;
    QList<BankClient> clients;

    // Reads the INI file; relative folders are taken from the file's folder.
    // Throws ConfigError naming the file and what is wrong.
    static BankConfig load(const QString &path);

    const BankClient *clientByNetuid(const QString &netuid) const;
    // The client holding that account, or nullptr.
    const BankClient *clientByAccount(const QString &account) const;
};

// The namespace of the transport service when the configuration names none.
inline QString defaultServiceNamespace()
{
    return QStringLiteral("http://www.omnivex.ru/taliron750/");
}
