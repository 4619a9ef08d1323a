#pragma once

#include "exchange/StatementExport.h"

#include <QDate>
#include <QList>

// The account's money over a period as the bank's statements give it: the
// closing balance of each day a statement ends, and what came in and went out
// in each month. Read from the statements alone (never from the documents),
// so its cost follows the statements of the period, not the account's history.
struct AccountMoney
{
    struct Day
    {
        QDate day;
        qint64 closingCents = 0;
    };
    struct Month
    {
        QDate month; // its first day
        qint64 inCents = 0, outCents = 0;
    };
    QList<Day> days;
    QList<Month> months; // every month of the period, in order
    QList<StatementFigures> statements;
};

// Throws DbError.
AccountMoney ReadAccountMoney(qint64 accountId, const QDate &from, const QDate &to);

// "дек 2026": a month as the chart's axis names it.
QString ShortMonthName(const QDate &month);
