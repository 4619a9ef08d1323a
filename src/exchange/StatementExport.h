#pragma once

#include "exchange/ExchangeFileText.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The bank statement of one account for a period, written for the accounting
// program in the 1C exchange format ("kl_to_1c"): the header, one
// "СекцияРасчСчет" with the balances and turnovers, and one "СекцияДокумент"
// per movement of the period.
//
// The balances are the bank's own: the opening balance comes from the stored
// statement that begins the period (or the one that ends the day before), the
// closing balance from the statement that ends it. The movements are the
// documents of the account the bank reported as executed within the period
// (their execution date, `ComplyDate`). When the movements do not lead from
// the opening to the closing balance to the kopeck, the documents of the
// period are not all here (the bank's list of documents was not requested):
// nothing is written, and the user is told so. Nothing is ever invented.

// One side of a movement, as both parties are written.
struct StatementParty
{
    QString name, inn, kpp, account, bank, bic, correspondentAccount;
};

// A movement of the account: a document the bank executed within the period.
struct StatementMovement
{
    qint64 documentId = 0;
    QString kind;       // "Платежное поручение", "Банковский ордер", ...
    QDate booked;       // the day the bank executed it
    bool credit = false; // money came into the account
    qint64 cents = 0;   // always positive
    QString number;
    QDate date;
    StatementParty payer, payee;
    QString operType, queue, code, term, details;
    QString stp, f104, f105, f106, f107, f108, f109, f110;
};

struct AccountStatementPeriod
{
    QString account;
    QDate from, to;
    qint64 openingCents = 0, inCents = 0, outCents = 0, closingCents = 0;
    QList<StatementMovement> movements; // by execution day, then as stored
};

// Amount in kopecks, as the balances are compared.
inline qint64 ToCents(double amount)
{
    return qRound64(amount * 100.0);
}

// Reads the period of the account from the stored statements and documents.
// Throws ExchangeFileError with a Russian sentence when the account does not
// exist, the period is empty, no statement gives the opening or the closing
// balance, or the movements do not add up to the bank's closing balance;
// DbError from the database.
AccountStatementPeriod CollectStatementPeriod(qint64 accountId, const QDate &from,
                                              const QDate &to);

// The file's text, lines joined with CR LF (encode with EncodeExchangeText).
QString BuildStatementOneC(const AccountStatementPeriod &period);

// Collects and writes the period into the file (Windows-1251, CR LF). Throws
// as CollectStatementPeriod and WriteExchangeFile; the file is then unchanged.
AccountStatementPeriod ExportStatementOneCFile(const QString &path, qint64 accountId,
                                               const QDate &from, const QDate &to);

// The setting naming the folder of the automatic export; empty: no export.
QString StatementExportFolderKey();

// A free name in the folder for the account's statement of the day:
// "kl_to_1c_<account>_<yyyymmdd>.txt", then "_2", "_3", ... so that a file the
// accounting program has not taken yet is never overwritten.
QString FreeStatementFileName(const QString &folder, const QString &account, const QDate &day);

struct StatementAutoExport
{
    QStringList written; // paths of the files written
    QStringList errors;  // one Russian sentence for each statement not written
};

// The automatic export after an exchange: for every statement stored with an
// ID above `afterStatementId`, when the folder setting is set, writes the
// period of that statement into a new file of the folder. Never throws: a
// statement that cannot be exported is reported in `errors`.
StatementAutoExport AutoExportStatements(qint64 afterStatementId);

// The period a stored statement covers: from the day of its opening balance
// (or its closing day when it has none) to its closing day. Both invalid when
// the statement names no closing balance.
struct StatementDays
{
    QDate from, to;
};
StatementDays StoredStatementDays(qint64 statementId);

// What a stored statement of the bank says in figures.
struct StatementFigures
{
    qint64 id = 0;
    QDate from, to; // the days it covers
    qint64 openingCents = 0, closingCents = 0;
    qint64 creditCents = 0, debitCents = 0; // its turnovers, when it states them
    bool hasTurnovers = false;
};

// The statements of the account whose closing day lies within the period, by
// closing day; of several for one day the newest. Statements that name no
// closing balance are left out. Throws DbError.
QList<StatementFigures> StoredStatementFigures(qint64 accountId, const QDate &from,
                                               const QDate &to);

// The largest ID in Statements (0 when empty): taken before processing.
qint64 LastStatementId();
