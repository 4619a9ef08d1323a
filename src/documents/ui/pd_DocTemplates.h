#pragma once

#include "documents/ui/CustDDlg.h"
#include "documents/ui/DocControls.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// A payment template: the beneficiary, the purpose, the priority and the
// budget fields a payment order takes from it. Saved without checks.
class TpdDocTemplates : public TCustomDataDlg, public BeneficiaryControls, public TaxFieldControls
{
    Q_OBJECT
public:
    explicit TpdDocTemplates(QWidget *parent = nullptr);

    void InitNewRecord() override;

    void edGetterBICExit();
    void edGetterBICButtonClick();
    void edGetterAccountDblClick();
    void bTaxMasterClick();

    bool bicIsRed() const { return m_bicRed; }

    QComboBox *lcbCodeStp;
    QSpinBox *dbseQueue;
    QPlainTextEdit *dbmDetails;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_bicRed = false;
};

// The template dialog for the id and mode; true after OK.
bool OpenDocTemplateDialog(qint64 &id, DialogMode mode, QWidget *parent = nullptr);
