#pragma once

#include "documents/ui/CustDDlg.h"

#include <QPlainTextEdit>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QDateEdit;
class QVBoxLayout;

// A field of SWIFT text: Latin capitals and the allowed punctuation only,
// lines of at most 35 characters, 200 in all, upper-cased when left.
class TSwiftMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TSwiftMemo(const QString &column, QWidget *parent = nullptr);
    // The value as stored: lines separated by CR LF.
    QString value() const;
    void setValue(const QString &value);
    // Puts the caret at a line and position, both from 1.
    void moveCaret(int line, int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void CheckStrLengthOnChange();
    bool m_cutting = false;
};

// What the four currency dialogs share: the columns shown in lists and
// SWIFT fields, the client block and contact panel, the number and date,
// and the class's rules of new, copied, loaded and saved documents.
class TCustomCurrencyDocDlg : public TCustomDataDocDlg
{
    Q_OBJECT
public:
    explicit TCustomCurrencyDocDlg(int docClass, QWidget *parent = nullptr);

    void InitNewRecord() override;
    void RecordLoaded() override;
    void CopyRecord() override;
    void BeforeSave() override;

    QSpinBox *edDocNumber;
    QDateEdit *edTheDate;

protected:
    // A drop-down shown with the column's value; editable ones take any text.
    QComboBox *comboFor(const QString &column, const QStringList &items, bool editable);
    TSwiftMemo *memoFor(const QString &column);
    QLineEdit *editFor(const QString &column, int maxLength = 0);
    QDoubleSpinBox *moneyFor(const QString &column);
    QDateEdit *dateFor(const QString &column);
    // The header row: heading, number and date.
    QWidget *headerRow(const QString &heading);
    // The client's name, OKPO, INN and address, read-only.
    QWidget *clientBlock();
    // The contact of the person responsible for the deal.
    QWidget *contactPanel(bool withFax);
    // Values of the record shown in the unbound controls and back.
    virtual void showValues();
    virtual void storeValues();

private:
    QList<QPair<QComboBox *, QString>> m_combos;
    QList<TSwiftMemo *> m_memos;
    QList<QDateEdit *> m_dates;
};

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
