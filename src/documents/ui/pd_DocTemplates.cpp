/*
 * Edits one row of the DocTemplates table, the row whose ID fills the query's :ID parameter, in a
 * form laid out like a payment order. The payer block shows the stored amount but stays disabled.
 * The beneficiary, tax, payer status, priority and purpose controls are bound to their columns by
 * name. Leaving the BIC edit, or picking a bank with its button, copies the control values into
 * the record, runs the bank lookup on it and loads the controls again. The BIC text turns red when
 * that lookup fails. OpenDocTemplateDialog builds the dialog on the stack and runs it for the
 * given id and mode.
 */
#include "documents/ui/pd_DocTemplates.h"

#include "data/DbError.h"
#include "widgets/CommandRunner.h"
#include "documents/PaymentOrder.h"
#include "documents/ui/DocControls.h"
#include "documents/ui/MoneyEdit.h"
#include "documents/ui/dg_Tax.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

TpdDocTemplates::TpdDocTemplates(QWidget *parent)
    : TCustomDataDlg(QStringLiteral("SELECT * FROM [DocTemplates] WHERE [ID]=:ID"), parent)
{
    setObjectName(QStringLiteral("TpdDocTemplates"));
    setWindowTitle(QStringLiteral("Платеж"));
    QWidget *p = panControls;
    auto *layout = new QVBoxLayout(p);
    auto *heading = new QLabel(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"), p);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    lcbCodeStp = new QComboBox(p);
    lcbCodeStp->setObjectName(QStringLiteral("lcbCodeStp"));
    lcbCodeStp->setToolTip(QStringLiteral("Статус плательщика"));
    // The payer status list is filled from the F101 table. It stays narrow when closed, six
    // characters wide, but its popup is at least 500 pixels wide so the long descriptions can be
    // read.
    FillCodeList(lcbCodeStp, QStringLiteral("SELECT * FROM [F101]"));
    lcbCodeStp->setMaxVisibleItems(8);
    lcbCodeStp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lcbCodeStp->setMinimumContentsLength(6);
    lcbCodeStp->view()->setMinimumWidth(500);
    auto *top = new QHBoxLayout;
    top->addWidget(heading);
    top->addStretch();
    top->addWidget(lcbCodeStp);
    layout->addLayout(top);

    // The payer, its bank and the amount are not part of a template.
    auto *payer = new QGroupBox(QStringLiteral("Плательщик"), p);
    payer->setObjectName(QStringLiteral("panPayer"));
    auto *payerForm = new QFormLayout(payer);
    payerForm->addRow(QStringLiteral("Сч. №"), MakeLineEdit(payer, "edSenderAccount"));
    payerForm->addRow(QStringLiteral("Банк плательщика"), MakeLineEdit(payer, "edSenderBank"));
    // The amount a template holds is shown, in the money format; the disabled
    // block is never stored back.
    auto *amount = new MoneyEdit(payer);
    amount->setObjectName(QStringLiteral("dbeAmount"));
    amount->setSpecialValueText(QStringLiteral(" "));
    payerForm->addRow(QStringLiteral("Сумма"), amount);
    // Amount is bound like the other columns, but because the group is disabled on the next line
    // it can only be shown.
    bind(amount, QStringLiteral("Amount"));
    payer->setEnabled(false);
    layout->addWidget(payer);

    auto *getter = new QGroupBox(QStringLiteral("Получатель"), p);
    auto *form = new QFormLayout(getter);
    // makeBeneficiaryControls creates edGetterAccount, edGetterBIC and the other beneficiary
    // widgets, so it must run before any of them is used below.
    makeBeneficiaryControls(getter);
    // The trailing action on the account edit gives the key hint. With the WidgetShortcut context,
    // Ctrl+K fires only while this edit has focus.
    QAction *keyButton = edGetterAccount->addAction(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion), QLineEdit::TrailingPosition);
    keyButton->setObjectName(QStringLiteral("edGetterAccountButton"));
    keyButton->setToolTip(QStringLiteral("Предполагаемый ключ счета (Ctrl+K)"));
    keyButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    keyButton->setShortcutContext(Qt::WidgetShortcut);
    form->addRow(QStringLiteral("Банк получателя"), mmBeneficiaryBank);
    form->addRow(QStringLiteral("БИК"), edGetterBIC);
    form->addRow(QStringLiteral("Сч. №"), edGetterCorAccount);
    form->addRow(QStringLiteral("ИНН"), edBeneficiaryINN);
    form->addRow(QStringLiteral("КПП"), edBeneficiaryKPP);
    form->addRow(QStringLiteral("Получатель"), mmBeneficiaryName);
    form->addRow(QStringLiteral("Сч. №"), edGetterAccount);
    layout->addWidget(getter);

    dbseQueue = new QSpinBox(p);
    dbseQueue->setObjectName(QStringLiteral("dbseQueue"));
    // Only priorities 1 to 6 can be entered. InitNewRecord starts a new template at 6.
    dbseQueue->setRange(1, 6);
    auto *queue = new QHBoxLayout;
    queue->addWidget(new QLabel(QStringLiteral("Очередность платежа"), p));
    queue->addWidget(dbseQueue);
    queue->addStretch();
    layout->addLayout(queue);

    auto *tax = new QHBoxLayout;
    makeTaxControls(p, tax, p, tax);
    layout->addLayout(tax);

    auto *details = new QGroupBox(QStringLiteral("Назначение платежа"), p);
    auto *detailsLayout = new QVBoxLayout(details);
    dbmDetails = MakeMemo(details, "dbmDetails", 4);
    // The purpose text is limited to 210 characters.
    LimitLength(dbmDetails, 210);
    detailsLayout->addWidget(dbmDetails);
    layout->addWidget(details);

    // Controls are tied to their columns by name. The beneficiary and tax pairs come from the base
    // helpers and are appended in the loop below.
    const QList<QPair<QWidget *, const char *>> bindings = {
        {lcbCodeStp, "Stp"}, {dbseQueue, "Queue"}, {dbmDetails, "Details"}};
    for (const auto &[control, column] : bindings)
        bind(control, QString::fromLatin1(column));
    for (const auto &[control, column] : beneficiaryBindings() + taxBindings())
        bind(control, column);

    // The dialog filters the BIC edit's events so that eventFilter sees its FocusOut and runs the
    // bank lookup.
    edGetterBIC->installEventFilter(this);
    connect(edGetterBICButton, &QAction::triggered, this,
            CommandSlot(this, &TpdDocTemplates::edGetterBICButtonClick));
    connect(keyButton, &QAction::triggered, this,
            CommandSlot(this, &TpdDocTemplates::edGetterAccountDblClick));
    connect(bTaxMaster, &QPushButton::clicked, this,
            CommandSlot(this, &TpdDocTemplates::bTaxMasterClick));
    // The INN check state is refreshed on every keystroke, not only when the edit loses focus.
    connect(edBeneficiaryINN, &QLineEdit::textChanged, this,
            [this] { ShowInnCheckState(edBeneficiaryINN); });
}

void TpdDocTemplates::InitNewRecord()
{
    // Every new template starts with OperType 1 and priority 6.
    Dataset().setValue(QStringLiteral("OperType"), 1);
    Dataset().setValue(QStringLiteral("Queue"), 6);
}

void TpdDocTemplates::edGetterBICExit()
{
    // Nothing happens before the dialog is shown, in view mode, or when the record is not being
    // edited.
    if (!Shown || Mode == dmView || !Dataset().isEditing())
        return;
    RunCommand(this, [&] {
        // The typed BIC is stored into the record first so the lookup reads it. Loading the
        // controls afterwards shows the bank fields the lookup filled in.
        storeControls();
        // A template takes any bank of the directory and keeps no city.
        m_bicRed = !ApplyBankLookup(Dataset(), LookupBank, false, false);
        loadControls();
        SetTextColor(edGetterBIC, m_bicRed ? QColor(Qt::red) : QColor(Qt::black));
    });
}

void TpdDocTemplates::edGetterBICButtonClick()
{
    // Picking a bank from the list takes the same path as leaving the edit, so the fields are
    // filled and coloured the same way.
    if (pickBankBIC(this))
        edGetterBICExit();
}

void TpdDocTemplates::edGetterAccountDblClick()
{
    // Only the BIC is trimmed. The account text is passed exactly as typed.
    ShowAccountKeyHint(this, edGetterAccount->text(), edGetterBIC->text().trimmed());
}

void TpdDocTemplates::bTaxMasterClick()
{
    if (!Dataset().isEditing())
        return;
    storeControls();
    EditTaxFields(Dataset(), this);
    loadControls();
}

bool TpdDocTemplates::eventFilter(QObject *watched, QEvent *event)
{
    // Here any FocusOut of the BIC edit runs the lookup, whatever the reason. The event is still
    // passed on to the base class and is not consumed.
    if (watched == edGetterBIC && event->type() == QEvent::FocusOut)
        edGetterBICExit();
    return TCustomDataDlg::eventFilter(watched, event);
}

bool OpenDocTemplateDialog(qint64 &id, DialogMode mode, QWidget *parent)
{
    TpdDocTemplates dialog(parent);
    // Execute takes id by reference, so the caller sees the id the dialog ends with.
    return dialog.Execute(id, mode);
}
