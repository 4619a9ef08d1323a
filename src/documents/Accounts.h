#pragma once

#include <QString>

// The client's accounts as the accounts list keeps them (Accounts).

// Adds an account under the number as typed; returns its ID. Throws DbError.
qint64 AddAccount(const QString &designation);
// Gives the account another number, as typed. Throws DbError.
void RenameAccount(qint64 accountId, const QString &designation);
