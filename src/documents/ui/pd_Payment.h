#pragma once

#include "documents/ui/CustDDlg.h"
#include "documents/ui/DocControls.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// The rouble payment order (class 101).
class TpdPayment : public TCustomDataDocDlg, public BeneficiaryControls, public TaxFieldControls
{
    Q_OBJECT
public:
    explicit TpdPayment(QWidget *parent = nullptr);

    void InitNewRecord() override;
    void RecordLoaded() override;
    void BeforeSave() override;
    void CopyRecord() override;
    int NextDocNumber() override;

    // Event handlers.
    void edGetterBICExit();
    void edGetterBICButtonClick();
    void edGetterAccountExit();
    void edGetterAccountDblClick();
    void edBeneficiaryINNExit();
    void bBeneficiaryClick();
    void bTemplateClick();
    void bNDSClick();
    void bTaxMasterClick();
    void lcbCodeStpClick();
    void Label6DblClick();
    void Label9DblClick();

    // The control that shows a column (nullptr for none).
    QWidget *controlOf(const QString &column) const;
    // Run on a new order after its payer is filled (an invoice's QR code).
    std::function<void(DataRecord &)> FillNewRecord;
    // Whether the BIC edit shows the last lookup as failed.
    bool bicIsRed() const { return m_bicRed; }

    QSpinBox *dbeDocNumber;
    QDateEdit *dbcTheDate;
    QComboBox *lcbCodeStp;
    QLineEdit *edSenderINN;
    QLineEdit *edSenderKPP;
    QPlainTextEdit *mmSenderName;
    QLineEdit *edSenderAccount;
    QLineEdit *edSenderBIC;
    QLineEdit *edSenderCorrAccount;
    QPlainTextEdit *mmSenderBank;
    QDoubleSpinBox *dbeAmount;
    QSpinBox *dbseQueue;
    QComboBox *lcbNazPlat;
    QWidget *panTax1;
    QLineEdit *edUin;
    QPlainTextEdit *dbmDetails;
    QLineEdit *edReceiveDate;
    QLineEdit *edComplyDate;
    QPushButton *bBeneficiary;
    QPushButton *bTemplate;
    QPushButton *bNDS;
    QLabel *Label6;
    QLabel *Label9;

protected:
    QWidget *FirstField() override;
    // The checks of the order, in order, each with its message and focus.
    bool CheckBeforeSave() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The parts of the window, one row of the grid each (the tax part more).
    void buildHeading(QGridLayout *grid, int row);
    void buildPayer(QGridLayout *grid, int row);
    void buildBeneficiary(QGridLayout *grid, int row);
    void buildAmount(QGridLayout *grid, int row);
    void buildTaxAndDetails(QGridLayout *grid, int row);
    void bindControls();
    void connectHandlers();
    // Runs a rule on the record: the controls are stored first and shown again after.
    void changeRecord(const std::function<void(DataRecord &)> &change);
    void applyPayerStatus();
    void showBicState(bool red);
    void showAccountKeyState();
    void showInnState(QLineEdit *edit);

    bool m_bicRed = false;
};
