#include "documents/AccountBalance.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/DocumentTotals.h"

#include <cmath>

AccountBalance ComputeAccountBalance(qint64 accountId, const QDate &periodEnd)
{
    AccountBalance result;
    const QString id = IntToText(accountId);
    const auto account = OpenQuery(QStringLiteral("SELECT * FROM [Accounts] WHERE [ID]=") + id);
    if (!account->isEmpty()) {
        result.balance = account->field(QStringLiteral("Balance")).asFloat();
        const QDateTime date = account->field(QStringLiteral("BalanceDate")).asDateTime();
        if (date.isValid())
            result.balanceDate = date.date();
    }
    // Documents dated after the statement day come from the per-day sums; of
    // the statement day itself only those the bank has not confirmed count,
    // read directly (a few rows on the account's date index). A document of
    // that day without any icon (never sent) is not confirmed by the bank
    // either: "<>'OK'" alone would drop it as NULL. With no statement date
    // nothing is added.
    // (The statement day past the period's end is compared here, not in the
    // query: beside "=" a second condition on the date may lead the engine
    // to read the account's whole history.)
    double added = 0;
    if (result.balanceDate.isValid() && periodEnd.isValid()) {
        added = SignedAmountAfter(accountId, result.balanceDate, periodEnd);
        if (result.balanceDate <= periodEnd) {
            const auto statementDay = OpenQuery(
                QStringLiteral("SELECT SUM([Amount]*[Sign]) AS [V] FROM [Documents] WHERE "
                               "[AccountID]=") +
                id + QStringLiteral(" AND [TheDate]=") + DateToSQL(result.balanceDate) +
                QStringLiteral(" AND ([IconName]<>'OK' or [IconName] is null)"));
            added += statementDay->isEmpty() ? 0 : statementDay->field(0).asFloat();
        }
    }
    // Sums of floats drift by fractions of a kopeck; the list shows kopecks.
    result.running = std::round((result.balance + added) * 100.0) / 100.0;
    return result;
}

QString BalanceCaption(const QDate &balanceDate)
{
    return QStringLiteral("По данным последней выписки (") +
           (balanceDate.isValid() ? balanceDate.toString(QStringLiteral("dd.MM.yyyy"))
                                  : QStringLiteral("нет")) +
           QLatin1Char(')') + QString(40, QLatin1Char('.'));
}
