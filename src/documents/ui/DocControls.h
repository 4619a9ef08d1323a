#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

class QAction;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Small pieces the payment order and the template dialogs share.

QLineEdit *MakeLineEdit(QWidget *parent, const char *name, bool readOnly = false);
QPlainTextEdit *MakeMemo(QWidget *parent, const char *name, int lines, bool readOnly = false);
// A memo that takes at most max characters, also when text is pasted.
void LimitLength(QPlainTextEdit *memo, int max);
// The colour of an edit's text (red, maroon, black).
void SetTextColor(QWidget *edit, const QColor &color);
inline const QColor kMaroon(0x80, 0, 0);
// A taxpayer number edit: maroon with the expected check digits as its
// tooltip when they disagree, black otherwise. A hint, never a refusal.
void ShowInnCheckState(QLineEdit *edit);
// The box "Ключ" with the key the account should have at that bank.
void ShowAccountKeyHint(QWidget *parent, const QString &account, const QString &bic);

// The beneficiary's bank and the beneficiary, as the order and the template
// show them: the BIC with its directory button, the bank (read-only), INN,
// KPP, name (at most 160 characters) and account. The dialogs inherit the
// controls by these names.
struct BeneficiaryControls
{
    QLineEdit *edGetterBIC = nullptr;
    QAction *edGetterBICButton = nullptr;
    QLineEdit *edGetterCorAccount = nullptr;
    QPlainTextEdit *mmBeneficiaryBank = nullptr;
    QLineEdit *edBeneficiaryINN = nullptr;
    QLineEdit *edBeneficiaryKPP = nullptr;
    QPlainTextEdit *mmBeneficiaryName = nullptr;
    QLineEdit *edGetterAccount = nullptr;

    // Creates the controls on the parent.
    void makeBeneficiaryControls(QWidget *parent);
    // The bank directory searched for the BIC typed; true when a bank was
    // chosen and its BIC put into the edit.
    bool pickBankBIC(QWidget *parent);
    // Each control with the column it shows.
    QList<QPair<QWidget *, QString>> beneficiaryBindings() const;
};

// The budget fields 104-110 as the order and the template show them: an
// edit for each and the button ">" of the tax dialog. The dialogs inherit
// the controls by these names.
struct TaxFieldControls
{
    QLineEdit *eF104 = nullptr;
    QLineEdit *eF105 = nullptr;
    QLineEdit *eF106 = nullptr;
    QLineEdit *eF107 = nullptr;
    QLineEdit *eF108 = nullptr;
    QLineEdit *eF109 = nullptr;
    QLineEdit *eF110 = nullptr;
    QPushButton *bTaxMaster = nullptr;

    // Creates the edits on editsParent, added to editsRow, and the button
    // on buttonParent, added to buttonRow after them.
    void makeTaxControls(QWidget *editsParent, QHBoxLayout *editsRow, QWidget *buttonParent,
                         QHBoxLayout *buttonRow);
    // Each edit with the column it shows.
    QList<QPair<QWidget *, QString>> taxBindings() const;
};
