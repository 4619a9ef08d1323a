#pragma once

#include "BankConfig.h"
#include "StateDb.h"

#include <QDate>
#include <QList>
#include <QString>

// The statement request of the internet bank: <stmtreq account= date1= date2=/>.
struct StatementRequest
{
    QString account;
    QDate from;
    QDate to;
    bool valid() const
    {
        return !account.isEmpty() && from.isValid() && to.isValid() && from <= to;
    }
};
StatementRequest parseStatementRequest(const QString &xml);

// One booking on an account with the document behind it.
struct Movement
{
    qint64 paymentId = 0;
    qint64 tlServerId = 0;
    QDate booked;
    double amount = 0; // negative: debit
    QVariantMap payment;
};

// What the bank writes about accounts: statements for the transport queue,
// payment lists, and the internet bank's pages and files.
class BankReports
{
public:
    BankReports(StateDb &state, const BankConfig &config) : m_state(state), m_config(config) {}

    // Opening balance plus every movement up to and including asOf (all when invalid).
    double balance(const QString &account, const QDate &asOf = {});
    QList<Movement> movements(const QString &account, const QDate &from, const QDate &to);

    QString statementMessage(const QString &account, const QDate &from, const QDate &to);
    QString syncMessage(const BankClient &client, const QString &account, const QDate &from,
                        const QDate &to);

    QString accountsPage(const BankClient &client);
    QString statementPage(const StatementRequest &request);
    QString statementText(const StatementRequest &request);
    QString statementSpreadsheet(const StatementRequest &request);
    QString statement1C(const StatementRequest &request);

private:
    StateDb &m_state;
    const BankConfig &m_config;
};
