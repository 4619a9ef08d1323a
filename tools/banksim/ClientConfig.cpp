#include "ClientConfig.h"

#include "data/Codepage.h"
#include "data/Scramble.h"

#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

namespace {

QString randomSalt()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString salt;
    for (int i = 0; i < 8; ++i)
        salt += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
    return salt;
}

} // namespace

QByteArray ClientConfigText(const BankConfig &bank, const BankClient &client,
                            const QString &serverAddress)
{
    QStringList lines{
        QStringLiteral("; Конфигурация клиента банка ") + bank.bankName,
        QStringLiteral("[Settings]"),
        QStringLiteral("client.name=") + client.name,
        QStringLiteral("client.number=") + client.number,
        QStringLiteral("client.inn=") + client.inn,
        QStringLiteral("client.kpp=") + client.kpp,
        QStringLiteral("netuid=") + client.netuid,
        QStringLiteral("netpass=") + ScrambleSettingValue(client.netpass, randomSalt()),
        QStringLiteral("bank.name=") + bank.bankName,
        QStringLiteral("bank.bic=") + bank.bic,
        QStringLiteral("bank.cab=") + bank.correspondentAccount,
        QStringLiteral("taliron.server=") + serverAddress,
        QString(),
        QStringLiteral("[Accounts]"),
    };
    int index = 0;
    for (const BankAccount &account : client.accounts)
        lines.append(QStringLiteral("%1=%2").arg(++index).arg(account.number));
    lines.append(QString());
    return toCp1251(lines.join(QStringLiteral("\r\n")));
}

void WriteClientConfig(const BankConfig &bank, const QString &netuid, const QString &serverAddress,
                       const QString &path)
{
    const BankClient *client = bank.clientByNetuid(netuid);
    if (!client)
        throw ConfigError(QStringLiteral("--client-config: no client with netuid ") + netuid);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(ClientConfigText(bank, *client, serverAddress)) < 0 || !file.commit())
        throw ConfigError(QStringLiteral("--client-config: cannot write ") + path);
}
