#pragma once

#include "documents/ui/CurrencyDocDlg.h"

// The transfer order in SWIFT style (class 201).
class TpdMT100 : public TCustomCurrencyDocDlg
{
    Q_OBJECT
public:
    explicit TpdMT100(QWidget *parent = nullptr);

    void InitNewRecord() override;
    void RecordLoaded() override;
    void CopyRecord() override;
    void DisableControls() override;

    TSwiftMemo *mmOriginator;
    TSwiftMemo *mmIntermediary;
    TSwiftMemo *mmPayThru;
    TSwiftMemo *mmBeneficiary;
    TSwiftMemo *mmDetails;
    QComboBox *cbCurrency;
    QComboBox *cbBankCountry;
    QComboBox *cbCountry;
    QLabel *lbBankCountry;
    QLabel *lbCountry;
    QComboBox *cbFees;
    QLabel *lbFees;
    QComboBox *cbChargesAccount;
    QPushButton *RzDBEdit3;

protected:
    // The SWIFT texts: the first bad character or line is shown and selected.
    bool CheckBeforeSave() override;

private:
    void cbFeesChange();
    void RzDBEdit3ButtonClick();
    QWidget *countryLookup(const QString &caption, const QString &column, QComboBox *&box,
                           QLabel *&name);
};

// The orders to buy (202) and to sell (203) foreign currency.
class TpdDocVBuy : public TCustomCurrencyDocDlg
{
    Q_OBJECT
public:
    explicit TpdDocVBuy(QWidget *parent = nullptr, int docClass = 202);

    void InitNewRecord() override;
    void RecordLoaded() override;

    QComboBox *cbCurrentAccount;
    QComboBox *cbRoubleAccount;
    QLineEdit *edCurrency;
    QRadioButton *RzRadioButton1; // amount in currency
    QRadioButton *RzRadioButton2; // amount in roubles
    QDoubleSpinBox *RzDBEdit1;    // Amount
    QDoubleSpinBox *edAmountRub;  // AmountRub

protected:
    void setMode(int mode, bool clearOther);
    void RzDBEdit1Click();
    void RzRadioButton1Click();
    void RzRadioButton2Click();
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TpdDocVSell1 : public TpdDocVBuy
{
    Q_OBJECT
public:
    explicit TpdDocVSell1(QWidget *parent = nullptr);
};

// The order to debit the transit currency account (class 204).
class TpdDocValmove : public TCustomCurrencyDocDlg
{
    Q_OBJECT
public:
    explicit TpdDocValmove(QWidget *parent = nullptr);

    void InitNewRecord() override;

    QComboBox *cbTransit;
    QComboBox *cbAccountRub;
    QComboBox *cbAccountVal;
    QComboBox *cbAccountFes;
};

// The dialogs as the documents list opens them.
bool OpenCurrencyDocumentDialog(int docClass, qint64 &id, DialogMode mode, qint64 accountId,
                                const QDate &date);
