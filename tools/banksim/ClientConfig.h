#pragma once

#include "BankConfig.h"

#include <QString>

// The configuration file the bank hands a client (taliron.ini): the
// client's and the bank's details, the transport login with its password in
// the scrambled stored form, the address of the transport server and the
// client's accounts. Windows-1251, as the bank's tools write it.
QByteArray ClientConfigText(const BankConfig &bank, const BankClient &client,
                            const QString &serverAddress);

// Writes it for the client of that netuid to path, readable by the owner
// only (it carries a credential). Throws ConfigError for an unknown client
// or a file that cannot be written.
void WriteClientConfig(const BankConfig &bank, const QString &netuid, const QString &serverAddress,
                       const QString &path);
