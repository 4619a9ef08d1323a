#include "documents/AccountBalance.h"

#include "data/Query.h"
#include "data/TextUtils.h"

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
    const QString b = DateToSQL(result.balanceDate);
    // A document of the statement day without any icon (never sent) is not
    // confirmed by the bank either: "<>'OK'" alone would drop it as NULL.
    const auto sum = OpenQuery(
        QStringLiteral("SELECT SUM([Amount]*[Sign]) AS [V] FROM [Documents] WHERE [AccountID]=") +
        id + QStringLiteral(" AND ") + QStringLiteral("(([TheDate]>") + b +
        QStringLiteral(") OR ") + QStringLiteral(" ([TheDate]>=") + b +
        QStringLiteral(" and ([IconName]<>'OK' or [IconName] is null))") +
        QStringLiteral(") AND (") + QStringLiteral(" ([TheDate]<=") + DateToSQL(periodEnd) +
        QStringLiteral(")") + QStringLiteral(")"));
    const double added = sum->isEmpty() ? 0 : sum->field(0).asFloat();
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
