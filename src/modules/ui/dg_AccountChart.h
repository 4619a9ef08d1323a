#pragma once

#include "modules/AccountMoney.h"

#include <QDialog>

class QChartView;
class QPagedPaintDevice;

// The account's money at a glance: the closing balance of each day and the
// month's incoming and outgoing turnovers over the chosen period, drawn from
// the bank's statements; values show on hover. "Печать…" and "Сохранить в
// PDF…" put the charts and the list of statements on paper.
class TdgAccountChart : public QDialog
{
    Q_OBJECT
public:
    TdgAccountChart(qint64 accountId, const QDate &from, const QDate &to,
                    QWidget *parent = nullptr);

    const AccountMoney &money() const { return m_money; }
    // The charts on the first page, the statements after them.
    void PrintTo(QPagedPaintDevice &device);
    void SaveAsPdf(const QString &path);

private:
    void buildBalanceChart();
    void buildTurnoverChart();
    void print();
    void savePdf();

    QString m_account;
    QDate m_from, m_to;
    AccountMoney m_money;
    QChartView *m_balance = nullptr;
    QChartView *m_turnover = nullptr;
};
