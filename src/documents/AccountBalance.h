#pragma once

#include <QDate>
#include <QString>

// The balances under the documents list of an account.
struct AccountBalance
{
    double balance = 0; // of the last statement (Accounts.Balance)
    QDate balanceDate;  // of that statement; null when there is none yet
    double running = 0; // balance plus the documents entered since, to the period end
};

// Reads the account's statement balance and adds the signed amounts of its
// documents dated after the statement, and of the statement day those the
// bank has not yet confirmed (icon "OK"), up to periodEnd. With no statement
// date nothing is added. Its cost follows the days from the statement to
// periodEnd, not the documents (see DocumentTotals.h). Throws DbError.
AccountBalance ComputeAccountBalance(qint64 accountId, const QDate &periodEnd);

// "По данным последней выписки (dd.mm.yyyy)" or "(нет)", followed by forty dots.
QString BalanceCaption(const QDate &balanceDate);
