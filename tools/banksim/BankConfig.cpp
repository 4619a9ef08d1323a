/*
 * Loads the simulated bank's INI file into a BankConfig and checks it on the way, throwing
 * ConfigError at the first problem. Bank-wide settings come from [bank] and [serve], and path
 * settings are resolved against the file's own folder. Each group whose name begins with "client"
 * becomes a BankClient with its parsed accounts. The two lookups scan the clients in load order,
 * and loading also uses them to refuse a netuid or an account that an earlier client already has.
 */
#include "BankConfig.h"

#include "data/Scramble.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

// Turns a path setting into a cleaned absolute path relative to the configuration's folder; an
// unset or blank key gives an empty string. With the file in /srv/bank and the value "../upd", the
// result is /srv/upd; an absolute value is kept as given.
QString folderOf(const QSettings &ini, const QString &key, const QDir &base)
{
    const QString value = ini.value(key).toString().trimmed();
    if (value.isEmpty())
        return QString();
    return QDir::cleanPath(base.absoluteFilePath(value));
}

// "40702810900000000001:150000.00" or "40702810900000000001 150000.00".
BankAccount parseAccount(const QString &text, const QString &section)
{
    QString entry = text.trimmed();
    // Treating ":" as a space lets both entry forms split the same way; any parts after the second
    // are ignored.
    entry.replace(QLatin1Char(':'), QLatin1Char(' '));
    const QStringList parts = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    BankAccount account;
    account.number = parts.value(0);
    // The number must be exactly 20 characters, each a digit; an empty entry gives an empty
    // number, which is refused here.
    bool numeric = account.number.size() == 20;
    for (const QChar c : account.number)
        numeric = numeric && c.isDigit();
    if (!numeric)
        throw ConfigError(QStringLiteral("[%1] accounts: \"%2\" is not a 20-digit account number")
                              .arg(section, account.number));
    // Without a second part the balance keeps its default of 0 and ok stays true, so no error is
    // raised.
    bool ok = true;
    if (parts.size() > 1)
        account.openingBalance = parts.at(1).toDouble(&ok);
    if (!ok)
        throw ConfigError(
            QStringLiteral("[%1] accounts: bad opening balance \"%2\"").arg(section, parts.at(1)));
    return account;
}

} // namespace

BankConfig BankConfig::load(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw ConfigError(QStringLiteral("configuration file not found: ") + path);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw ConfigError(QStringLiteral("cannot read the configuration file: ") + path);
    // This is the base for folderOf, so relative paths do not depend on the process's working
    // directory.
    const QDir base = QFileInfo(path).absoluteDir();

    BankConfig config;
    config.bankName = ini.value(QStringLiteral("bank/name")).toString();
    config.bic = ini.value(QStringLiteral("bank/bic")).toString();
    config.correspondentAccount = ini.value(QStringLiteral("bank/corr_account")).toString();
    config.serviceNamespace =
        ini.value(QStringLiteral("bank/namespace"), defaultServiceNamespace()).toString();
    // A namespace without a trailing slash gets one, so "urn:bank" becomes "urn:bank/".
    if (!config.serviceNamespace.endsWith(QLatin1Char('/')))
        config.serviceNamespace += QLatin1Char('/');
    config.versionText =
        ini.value(QStringLiteral("bank/version"), QStringLiteral("taliron-banksim 1.0")).toString();
    config.executeDelayMs = ini.value(QStringLiteral("bank/execute_delay_ms"), 0).toInt();
    config.sessionSeconds = ini.value(QStringLiteral("bank/session_seconds"), 300).toInt();
    config.currencyRate = ini.value(QStringLiteral("bank/rate"), 90.0).toDouble();
    // The test is written as a negated comparison so that NaN is refused along with zero and
    // negative rates.
    if (!(config.currencyRate > 0))
        throw ConfigError(path + QStringLiteral(": [bank] rate must be above zero"));
    config.updateFolder = folderOf(ini, QStringLiteral("serve/update_folder"), base);
    config.directoryFolder = folderOf(ini, QStringLiteral("serve/directory_folder"), base);
    config.updateSigningKey = folderOf(ini, QStringLiteral("serve/update_signing_key"), base);
    if (config.bic.size() != 9)
        throw ConfigError(QStringLiteral("[bank] bic must have 9 digits in ") + path);

    QStringList sections = ini.childGroups();
    // Sorting gives a fixed load order; the comparison is textual, so "client10" loads before
    // "client2".
    sections.sort();
    for (const QString &section : sections) {
        if (!section.startsWith(QStringLiteral("client")))
            continue;
        ini.beginGroup(section);
        BankClient client;
        client.netuid = ini.value(QStringLiteral("netuid")).toString().trimmed();
        client.netpass = UnscrambleValue(ini.value(QStringLiteral("netpass")).toString());
        client.number = ini.value(QStringLiteral("number")).toString();
        client.name = ini.value(QStringLiteral("name")).toString();
        client.inn = ini.value(QStringLiteral("inn")).toString();
        client.kpp = ini.value(QStringLiteral("kpp")).toString();
        client.phone =
            ini.value(QStringLiteral("phone"), QStringLiteral("+7XXXXXXXXXX")).toString();
        const QStringList accounts = ini.value(QStringLiteral("accounts")).toStringList();
        // The group is closed before any check can throw, so every value of the section is read
        // while inside it.
        ini.endGroup();
        if (client.netuid.isEmpty() || client.netpass.isEmpty())
            throw ConfigError(QStringLiteral("[%1] needs netuid and netpass").arg(section));
        // At this point config.clients holds only earlier sections, so this catches a netuid
        // repeated in another section.
        if (config.clientByNetuid(client.netuid))
            throw ConfigError(
                QStringLiteral("[%1] netuid %2 is used twice").arg(section, client.netuid));
        for (const QString &entry : accounts) {
            if (entry.trimmed().isEmpty())
                continue;
            const BankAccount account = parseAccount(entry, section);
            // This compares against earlier clients only, because the current client is appended
            // after its account loop.
            if (config.clientByAccount(account.number))
                throw ConfigError(
                    QStringLiteral("[%1] account %2 is held twice").arg(section, account.number));
            client.accounts.append(account);
        }
        config.clients.append(client);
    }
    if (config.clients.isEmpty())
        throw ConfigError(QStringLiteral("no [client...] section in ") + path);
    return config;
}

// Searches by exact netuid; the returned pointer points into clients and is valid only while that
// list is unchanged.
const BankClient *BankConfig::clientByNetuid(const QString &netuid) const
{
    for (const BankClient &client : clients) {
        if (client.netuid == netuid)
            return &client;
    }
    return nullptr;
}

const BankClient *BankConfig::clientByAccount(const QString &account) const
{
    // Returns the first client in load order whose accounts contain exactly this number.
    for (const BankClient &client : clients) {
        for (const BankAccount &held : client.accounts) {
            if (held.number == account)
                return &client;
        }
    }
    return nullptr;
}
