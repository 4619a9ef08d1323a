#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

// The VAT included in an order's amount at the stored rate; every change of
// the rate is stored at once.
class TdgNds : public QDialog
{
    Q_OBJECT
public:
    TdgNds(double amount, QWidget *parent = nullptr);

    int Rate() const;
    // "В том числе НДС ..." for the amount and the rate shown.
    QString Sentence() const;

    QSpinBox *edRate;
    QLabel *lAmount;
    QLabel *lNds;

private:
    void rateChanged();

    double m_amount;
};
