/*
 * Builds the edit controls that the payment order and template dialogs share. Free helpers make
 * named line edits and fixed-height memos, cap a memo's length, recolour text, and show the INN
 * and account-key hints. BeneficiaryControls and TaxFieldControls create their widgets into public
 * pointer fields, which stay null until the make method runs. The binding methods pair those same
 * pointers with record column names, so they give null widgets if called before the controls
 * exist.
 */
#include "documents/ui/DocControls.h"

#include "directory/ui/dg_SelectBIC.h"
#include "documents/AccountKey.h"
#include "documents/PaymentOrder.h"
#include "widgets/CommandRunner.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

// The parent owns the edit. readOnly defaults to false in the declaration.
QLineEdit *MakeLineEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

// The height is fixed at lines times the font's line spacing plus 10 pixels: with a spacing of 16
// and 2 lines, the memo is 42 high. Tab moves the focus instead of inserting a tab character.
QPlainTextEdit *MakeMemo(QWidget *parent, const char *name, int lines, bool readOnly)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 10);
    return edit;
}

void LimitLength(QPlainTextEdit *memo, int max)
{
    // The check runs after every change, so typing and pasting are both caught. Pasting 200
    // characters into a memo capped at 160 keeps the first 160 and puts the cursor at the end.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, max] {
        const QString text = memo->toPlainText();
        if (text.size() <= max)
            return;
        // Signals are blocked while the text is replaced, so setPlainText does not fire
        // textChanged and re-enter this handler.
        const QSignalBlocker block(memo);
        memo->setPlainText(text.left(max));
        memo->moveCursor(QTextCursor::End);
    });
}

void SetTextColor(QWidget *edit, const QColor &color)
{
    // Only the enabled look: a disabled field (view mode) keeps the grey text
    // that tells it cannot be typed into.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Active, QPalette::Text, color);
    palette.setColor(QPalette::Inactive, QPalette::Text, color);
    edit->setPalette(palette);
}

// An empty hint from InnCheckHint gives black text and clears the tooltip. Any other hint turns
// the text maroon and becomes the tooltip.
void ShowInnCheckState(QLineEdit *edit)
{
    const QString hint = InnCheckHint(edit->text().trimmed());
    SetTextColor(edit, hint.isEmpty() ? QColor(Qt::black) : kMaroon);
    edit->setToolTip(hint);
}

// The key is worked out inside RunCommand, and when that reports failure no box is shown.
void ShowAccountKeyHint(QWidget *parent, const QString &account, const QString &bic)
{
    QString hint;
    if (!RunCommand(parent, [&] { hint = AccountKeyHint(account, bic); }))
        return;
    // Carriage returns in the hint become newlines, so the message box breaks its lines there.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ключ"),
                    hint.replace(QLatin1Char('\r'), QLatin1Char('\n')), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("AccountKeyHint"));
    box.exec();
}

// This only creates the widgets on the parent. Placing them in a layout and connecting the
// directory action's triggered signal are left to the caller. The BIC takes at most 9 characters,
// the correspondent account and the bank memo are read-only, and the name memo is capped at 160.
void BeneficiaryControls::makeBeneficiaryControls(QWidget *parent)
{
    edGetterBIC = MakeLineEdit(parent, "edGetterBIC");
    edGetterBIC->setMaxLength(9);
    edGetterBICButton =
        edGetterBIC->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                               QLineEdit::TrailingPosition);
    edGetterBICButton->setObjectName(QStringLiteral("edGetterBICButton"));
    edGetterBICButton->setToolTip(QStringLiteral("Справочник банков"));
    edGetterCorAccount = MakeLineEdit(parent, "edGetterCorAccount", true);
    mmBeneficiaryBank = MakeMemo(parent, "mmBeneficiaryBank", 2, true);
    edBeneficiaryINN = MakeLineEdit(parent, "edBeneficiaryINN");
    edBeneficiaryKPP = MakeLineEdit(parent, "edBeneficiaryKPP");
    mmBeneficiaryName = MakeMemo(parent, "mmBeneficiaryName", 2);
    LimitLength(mmBeneficiaryName, 160);
    edGetterAccount = MakeLineEdit(parent, "edGetterAccount");
}

bool BeneficiaryControls::pickBankBIC(QWidget *parent)
{
    const QString typed = edGetterBIC->text().trimmed();
    TdgSelectBIC dialog(parent);
    // The picker searches bank names first; the typed text is its search.
    dialog.setSearchText(typed);
    dialog.Search();
    // Cancelling, or accepting with no BIC selected, returns false and leaves the edit unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedBIC().isEmpty())
        return false;
    edGetterBIC->setText(dialog.SelectedBIC());
    return true;
}

// Widget names differ from the column names: edGetterCorAccount, for example, shows
// BeneficiaryBankCA. The pointers are null before makeBeneficiaryControls runs.
QList<QPair<QWidget *, QString>> BeneficiaryControls::beneficiaryBindings() const
{
    return {{edBeneficiaryINN, QStringLiteral("BeneficiaryINN")},
            {edBeneficiaryKPP, QStringLiteral("BeneficiaryKPP")},
            {mmBeneficiaryName, QStringLiteral("Beneficiary")},
            {edGetterBIC, QStringLiteral("BeneficiaryBankBIC")},
            {edGetterCorAccount, QStringLiteral("BeneficiaryBankCA")},
            {mmBeneficiaryBank, QStringLiteral("BeneficiaryBank")},
            {edGetterAccount, QStringLiteral("BeneficiaryAccount")}};
}

void TaxFieldControls::makeTaxControls(QWidget *editsParent, QHBoxLayout *editsRow,
                                       QWidget *buttonParent, QHBoxLayout *buttonRow)
{
    // hints and edits are parallel seven-entry arrays, indexed together by the loop below.
    static const char16_t *hints[] = {u"(104) Код бюджетной классификации",
                                      u"(105) Код ОКАТО",
                                      u"(106) Основание платежа",
                                      u"(107) Налоговый период",
                                      u"(108) Номер документа",
                                      u"(109) Дата документа",
                                      u"(110) Тип платежа"};
    QLineEdit **edits[] = {&eF104, &eF105, &eF106, &eF107, &eF108, &eF109, &eF110};
    // For i = 2, the edit is named eF106, shows 106 as its placeholder, gets stretch 1 and is
    // stored into eF106. Only field 104 (i = 0) gets stretch 3 in the row.
    for (int i = 0; i < 7; ++i) {
        auto *edit = new QLineEdit(editsParent);
        edit->setObjectName(QStringLiteral("eF%1").arg(104 + i));
        edit->setToolTip(QString::fromUtf16(hints[i]));
        edit->setPlaceholderText(QString::number(104 + i));
        editsRow->addWidget(edit, i == 0 ? 3 : 1);
        *edits[i] = edit;
    }
    bTaxMaster = new QPushButton(QStringLiteral(">"), buttonParent);
    bTaxMaster->setObjectName(QStringLiteral("bTaxMaster"));
    // Not auto-default, so it does not become the dialog's default button when it has focus.
    bTaxMaster->setAutoDefault(false);
    bTaxMaster->setToolTip(QStringLiteral("Налоговая информация"));
    buttonRow->addWidget(bTaxMaster);
}

// Each column name is F followed by the field number.
QList<QPair<QWidget *, QString>> TaxFieldControls::taxBindings() const
{
    return {{eF104, QStringLiteral("F104")}, {eF105, QStringLiteral("F105")},
            {eF106, QStringLiteral("F106")}, {eF107, QStringLiteral("F107")},
            {eF108, QStringLiteral("F108")}, {eF109, QStringLiteral("F109")},
            {eF110, QStringLiteral("F110")}};
}
