/*
 * Builds and runs the rouble payment order dialog: a grid of heading, payer, beneficiary, amount
 * and tax/purpose rows whose controls are bound by name to the record's columns. Most handlers go
 * through changeRecord, which copies control values into the record, applies a rule and loads the
 * controls back. Three colour hints are shown: the BIC turns red when the bank lookup fails, the
 * account turns maroon when its key does not agree with the BIC, and the INN shows its own check
 * state. panTax1 is enabled or disabled by the payer status rule. On OK, CheckBeforeSave
 * normalizes and checks the record and, on failure, shows the message and focuses the field named
 * by controlOf. OpenPaymentDialog only opens the editor for rouble accounts.
 */
#include "documents/ui/pd_Payment.h"

#include "widgets/CommandRunner.h"
#include "data/DbError.h"
#include "data/Settings.h"
#include "documents/AccountKey.h"
#include "documents/PaymentOrder.h"
#include "documents/ui/DocControls.h"
#include "documents/ui/MoneyEdit.h"
#include "documents/ui/dg_Beneficiary.h"
#include "documents/ui/dg_Nds.h"
#include "documents/ui/dg_Tax.h"
#include "widgets/DateField.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Auto-default is turned off so that focusing one of these buttons does not make it the dialog's
// default button, the one Enter presses.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TpdPayment::TpdPayment(QWidget *parent) : TCustomDataDocDlg(parent)
{
    setObjectName(QStringLiteral("TpdPayment"));
    setWindowTitle(QStringLiteral("Платеж"));
    // The class code must be set before InitNewRecord, which passes it on in the document context.
    DocClassCode = DocClassPayment;
    auto *grid = new QGridLayout(panControls);
    // The sections fill grid rows 0 to 3. The tax section starts at row 4 and goes on to rows 5
    // and 6. Binding and connecting come last because they need every control pointer already set.
    buildHeading(grid, 0);
    buildPayer(grid, 1);
    buildBeneficiary(grid, 2);
    buildAmount(grid, 3);
    buildTaxAndDetails(grid, 4);
    bindControls();
    connectHandlers();
}

void TpdPayment::buildHeading(QGridLayout *grid, int row)
{
    QWidget *p = panControls;
    // Heading: number, date, payer status.
    auto *heading = new QLabel(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ №"), p);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    dbeDocNumber = new QSpinBox(p);
    dbeDocNumber->setObjectName(QStringLiteral("dbeDocNumber"));
    // Document numbers range from 1 to 9990.
    dbeDocNumber->setRange(1, 9990);
    dbcTheDate = new TDateField(p);
    dbcTheDate->setObjectName(QStringLiteral("dbcTheDate"));
    dbcTheDate->setCalendarPopup(true);
    dbcTheDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    lcbCodeStp = new QComboBox(p);
    lcbCodeStp->setObjectName(QStringLiteral("lcbCodeStp"));
    lcbCodeStp->setToolTip(QStringLiteral("Статус плательщика"));
    // Status codes are loaded from the F101 table. The popup is at least 500 pixels wide so the
    // descriptions can be read.
    FillCodeList(lcbCodeStp, QStringLiteral("SELECT * FROM [F101]"));
    lcbCodeStp->view()->setMinimumWidth(500);
    lcbCodeStp->setMaxVisibleItems(8);
    // Wide enough for the code and the start of its meaning ("01  Налогоплательщик").
    lcbCodeStp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lcbCodeStp->setMinimumContentsLength(28);
    auto *top = new QHBoxLayout;
    top->addWidget(heading);
    top->addWidget(dbeDocNumber);
    top->addWidget(new QLabel(QStringLiteral("Дата"), p));
    top->addWidget(dbcTheDate);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Статус"), p));
    top->addWidget(lcbCodeStp);
    grid->addLayout(top, row, 0, 1, 4);
}

void TpdPayment::buildPayer(QGridLayout *grid, int row)
{
    QWidget *p = panControls;
    // The payer.
    auto *payer = new QGroupBox(QStringLiteral("Плательщик"), p);
    auto *payerGrid = new QGridLayout(payer);
    Label6 = new QLabel(QStringLiteral("ИНН"), payer);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label9 = new QLabel(QStringLiteral("КПП"), payer);
    Label9->setObjectName(QStringLiteral("Label9"));
    // The INN and KPP edits can be opened for typing by double-clicking Label6 or Label9, handled
    // in Label6DblClick and Label9DblClick.
    edSenderINN = MakeLineEdit(payer, "edSenderINN", true);
    edSenderKPP = MakeLineEdit(payer, "edSenderKPP", true);
    mmSenderName = MakeMemo(payer, "mmSenderName", 2);
    // The payer name is limited to 160 characters.
    LimitLength(mmSenderName, 160);
    edSenderAccount = MakeLineEdit(payer, "edSenderAccount", true);
    edSenderBIC = MakeLineEdit(payer, "edSenderBIC", true);
    edSenderCorrAccount = MakeLineEdit(payer, "edSenderCorrAccount", true);
    mmSenderBank = MakeMemo(payer, "mmSenderBank", 2, true);
    // The taxpayer numbers and the account share a line; the bank and its
    // codes follow the name.
    payerGrid->addWidget(Label6, 0, 0);
    payerGrid->addWidget(edSenderINN, 0, 1);
    payerGrid->addWidget(Label9, 0, 2);
    payerGrid->addWidget(edSenderKPP, 0, 3);
    payerGrid->addWidget(new QLabel(QStringLiteral("Сч. №"), payer), 0, 4);
    payerGrid->addWidget(edSenderAccount, 0, 5);
    payerGrid->addWidget(mmSenderName, 1, 0, 1, 6);
    payerGrid->addWidget(new QLabel(QStringLiteral("Банк плательщика"), payer), 2, 0, 1, 2);
    // The payer bank memo spans grid rows 2 and 3 in columns 2 and 3, beside the BIC and
    // correspondent account, which are stacked in columns 4 and 5.
    payerGrid->addWidget(mmSenderBank, 2, 2, 2, 2);
    payerGrid->addWidget(new QLabel(QStringLiteral("БИК"), payer), 2, 4);
    payerGrid->addWidget(edSenderBIC, 2, 5);
    payerGrid->addWidget(new QLabel(QStringLiteral("Сч. №"), payer), 3, 4);
    payerGrid->addWidget(edSenderCorrAccount, 3, 5);
    // Only the wide field columns, 3 and 5, take extra width. The label columns keep their natural
    // size.
    payerGrid->setColumnStretch(3, 1);
    payerGrid->setColumnStretch(5, 1);
    grid->addWidget(payer, row, 0, 1, 4);
}

void TpdPayment::buildBeneficiary(QGridLayout *grid, int row)
{
    QWidget *p = panControls;
    // The beneficiary's bank and the beneficiary.
    auto *getter = new QGroupBox(QStringLiteral("Получатель"), p);
    auto *getterGrid = new QGridLayout(getter);
    makeBeneficiaryControls(getter);
    // Ctrl+K for this edit is caught in eventFilter as a key press, not through an action.
    edGetterAccount->setToolTip(QStringLiteral("Ctrl+K: предполагаемый ключ счета"));
    bBeneficiary = button(getter, "bBeneficiary", QStringLiteral("<Поиск"));
    bTemplate = button(getter, "bTemplate", QStringLiteral("<Шабл"));
    // The bank beside its codes, then the beneficiary; the pickers close the
    // account's line.
    getterGrid->addWidget(new QLabel(QStringLiteral("Банк получателя"), getter), 0, 0, 1, 2);
    getterGrid->addWidget(mmBeneficiaryBank, 0, 2, 2, 2);
    getterGrid->addWidget(new QLabel(QStringLiteral("БИК"), getter), 0, 4);
    getterGrid->addWidget(edGetterBIC, 0, 5);
    getterGrid->addWidget(new QLabel(QStringLiteral("Сч. №"), getter), 1, 4);
    getterGrid->addWidget(edGetterCorAccount, 1, 5);
    getterGrid->addWidget(new QLabel(QStringLiteral("ИНН"), getter), 2, 0);
    getterGrid->addWidget(edBeneficiaryINN, 2, 1);
    getterGrid->addWidget(new QLabel(QStringLiteral("КПП"), getter), 2, 2);
    getterGrid->addWidget(edBeneficiaryKPP, 2, 3);
    getterGrid->addWidget(mmBeneficiaryName, 3, 0, 1, 6);
    getterGrid->addWidget(new QLabel(QStringLiteral("Сч. №"), getter), 4, 0);
    auto *accountLine = new QHBoxLayout;
    // A stretch factor of 1 gives the account edit the spare width. The two picker buttons keep
    // their size.
    accountLine->addWidget(edGetterAccount, 1);
    accountLine->addWidget(bBeneficiary);
    accountLine->addWidget(bTemplate);
    getterGrid->addLayout(accountLine, 4, 1, 1, 5);
    getterGrid->setColumnStretch(3, 1);
    getterGrid->setColumnStretch(5, 1);
    grid->addWidget(getter, row, 0, 1, 4);
}

void TpdPayment::buildAmount(QGridLayout *grid, int row)
{
    QWidget *p = panControls;
    // Amount, priority, income type.
    dbeAmount = new MoneyEdit(p);
    dbeAmount->setObjectName(QStringLiteral("dbeAmount"));
    dbseQueue = new QSpinBox(p);
    dbseQueue->setObjectName(QStringLiteral("dbseQueue"));
    dbseQueue->setRange(1, 6);
    lcbNazPlat = new QComboBox(p);
    lcbNazPlat->setObjectName(QStringLiteral("lcbNazPlat"));
    // An empty first item, with an empty code as its data, allows no income type to be chosen.
    // Each later item carries its code, "1", "2" or "3", as item data.
    lcbNazPlat->addItem(QString(), QString());
    lcbNazPlat->addItem(QStringLiteral("1  заработная плата или иными доходы, в отношении которых "
                                       "установлены ограничения размеров удержания"),
                        QStringLiteral("1"));
    lcbNazPlat->addItem(QStringLiteral("2  доходы, на которые не может быть обращено взыскание"),
                        QStringLiteral("2"));
    lcbNazPlat->addItem(
        QStringLiteral("3  доходы, к которым ограничения по обращению взыскания не применяются"),
        QStringLiteral("3"));
    lcbNazPlat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The closed combo needs only about four characters, enough for the code. The popup is widened
    // to 500 pixels for the descriptions.
    lcbNazPlat->setMinimumContentsLength(4);
    lcbNazPlat->view()->setMinimumWidth(500);
    bNDS = button(p, "bNDS", QStringLiteral("Ндс"));
    auto *money = new QHBoxLayout;
    money->addWidget(new QLabel(QStringLiteral("Сумма"), p));
    money->addWidget(dbeAmount, 1);
    money->addWidget(bNDS);
    money->addWidget(new QLabel(QStringLiteral("Очередность платежа"), p));
    money->addWidget(dbseQueue);
    money->addWidget(new QLabel(QStringLiteral("Назн. платежа"), p));
    money->addWidget(lcbNazPlat);
    grid->addLayout(money, row, 0, 1, 4);
}

void TpdPayment::buildTaxAndDetails(QGridLayout *grid, int row)
{
    QWidget *p = panControls;
    // Budget fields.
    panTax1 = new QWidget(p);
    panTax1->setObjectName(QStringLiteral("panTax1"));
    auto *tax = new QHBoxLayout(panTax1);
    tax->setContentsMargins(0, 0, 0, 0);
    auto *taxRow = new QHBoxLayout;
    taxRow->addWidget(panTax1, 1);
    // panTax1 and its layout are passed as the first parent/layout pair and the plain row as the
    // second. Only what makeTaxControls puts into panTax1 follows the panel's enabled state set by
    // applyPayerStatus.
    makeTaxControls(panTax1, tax, p, taxRow);
    // Each row++ moves to the next grid row: tax at row 4, purpose at 5, the identifier and bank
    // marks at 6.
    grid->addLayout(taxRow, row++, 0, 1, 4);
    // edUin is created here but placed only later, in the marks line.
    edUin = MakeLineEdit(p, "edUin");

    auto *details = new QGroupBox(QStringLiteral("Назначение платежа"), p);
    details->setObjectName(QStringLiteral("panDetails"));
    auto *detailsLayout = new QVBoxLayout(details);
    dbmDetails = MakeMemo(details, "dbmDetails", 4);
    // The purpose text is limited to 210 characters, the same limit the template dialog uses.
    LimitLength(dbmDetails, 210);
    detailsLayout->addWidget(dbmDetails);
    grid->addWidget(details, row++, 0, 1, 4);

    // The identifier and the bank's marks share the last line.
    edReceiveDate = MakeLineEdit(p, "edReceiveDate", true);
    edComplyDate = MakeLineEdit(p, "edComplyDate", true);
    auto *marks = new QHBoxLayout;
    marks->addWidget(new QLabel(QStringLiteral("УИН"), p));
    marks->addWidget(edUin, 1);
    marks->addSpacing(12);
    marks->addWidget(new QLabel(QStringLiteral("получено банком"), p));
    marks->addWidget(edReceiveDate);
    marks->addWidget(new QLabel(QStringLiteral("проведено банком"), p));
    marks->addWidget(edComplyDate);
    grid->addLayout(marks, row++, 0, 1, 4);
}

void TpdPayment::bindControls()
{
    // Each control is paired with the record column it shows and stores. The beneficiary and tax
    // pairs come from the base helpers.
    const QList<QPair<QWidget *, const char *>> bindings = {
        {dbeDocNumber, "DocNumber"},
        {dbcTheDate, "TheDate"},
        {lcbCodeStp, "Stp"},
        {edSenderINN, "OriginatorINN"},
        {edSenderKPP, "OriginatorKPP"},
        {mmSenderName, "Originator"},
        {edSenderAccount, "OriginatorAccount"},
        {edSenderBIC, "OriginatorBankBIC"},
        {edSenderCorrAccount, "OriginatorBankCA"},
        {mmSenderBank, "OriginatorBank"},
        {dbeAmount, "Amount"},
        {dbseQueue, "Queue"},
        {lcbNazPlat, "nazplat"},
        {edUin, "Uin"},
        {dbmDetails, "Details"},
        {edReceiveDate, "receivedate"},
        {edComplyDate, "complydate"}};
    for (const auto &[control, column] : bindings)
        bind(control, QString::fromLatin1(column));
    for (const auto &[control, column] : beneficiaryBindings() + taxBindings())
        bind(control, column);
}

void TpdPayment::connectHandlers()
{
    // The filter covers the BIC and account edits for their focus-out and the account edit's
    // Ctrl+K and double-click. It also covers the two payer labels for their double-clicks, and
    // the beneficiary INN edit.
    for (QWidget *w : {static_cast<QWidget *>(edGetterBIC), static_cast<QWidget *>(edGetterAccount),
                       static_cast<QWidget *>(edBeneficiaryINN), static_cast<QWidget *>(Label6),
                       static_cast<QWidget *>(Label9)})
        w->installEventFilter(this);
    connect(edGetterBICButton, &QAction::triggered, this,
            CommandSlot(this, &TpdPayment::edGetterBICButtonClick));
    connect(bBeneficiary, &QPushButton::clicked, this,
            CommandSlot(this, &TpdPayment::bBeneficiaryClick));
    connect(bTemplate, &QPushButton::clicked, this, CommandSlot(this, &TpdPayment::bTemplateClick));
    connect(bNDS, &QPushButton::clicked, this, CommandSlot(this, &TpdPayment::bNDSClick));
    connect(bTaxMaster, &QPushButton::clicked, this,
            CommandSlot(this, &TpdPayment::bTaxMasterClick));
    connect(lcbCodeStp, &QComboBox::activated, this,
            CommandSlot(this, &TpdPayment::lcbCodeStpClick));
    // Choosing an income type also runs lcbCodeStpClick, so the payer status rule runs again and
    // panTax1 is re-enabled.
    connect(lcbNazPlat, &QComboBox::activated, this,
            CommandSlot(this, &TpdPayment::lcbCodeStpClick));
    connect(edBeneficiaryINN, &QLineEdit::textChanged, this,
            CommandSlot(this, &TpdPayment::edBeneficiaryINNExit));
    connect(edSenderINN, &QLineEdit::textChanged, this, [this] { ShowInnCheckState(edSenderINN); });
}

void TpdPayment::InitNewRecord()
{
    // The context carries the account, date and class into InitNewPaymentOrder. The account and
    // date it returns are copied back into the dialog; the account is narrowed to 32 bits.
    DocumentContext context{DocAccountID, DocDate, DocClassCode};
    InitNewPaymentOrder(Dataset(), context);
    DocAccountID = qint32(context.accountId);
    DocDate = context.date;
    // The optional filler runs after the standard fill, so it can override those values. It runs
    // before applyPayerStatus, so any status it sets decides whether panTax1 is enabled.
    if (FillNewRecord)
        FillNewRecord(Dataset());
    applyPayerStatus();
}

void TpdPayment::RecordLoaded()
{
    // The base class loads the record first. The tax panel state is then derived from the loaded
    // status.
    TCustomDataDocDlg::RecordLoaded();
    applyPayerStatus();
}

void TpdPayment::BeforeSave()
{
    TCustomDataDocDlg::BeforeSave();
    // The caption is applied after the base class's own pre-save steps.
    ApplyPaymentCaption(Dataset());
}

void TpdPayment::CopyRecord()
{
    TCustomDataDocDlg::CopyRecord();
    // The copy rules run on the record the base class has already copied, with the current
    // account.
    ApplyPaymentCopyRules(Dataset(), DocAccountID);
}

int TpdPayment::NextDocNumber()
{
    // The base class's next number is passed through PaymentDocNumber before it is used.
    return PaymentDocNumber(TCustomDataDocDlg::NextDocNumber());
}

void TpdPayment::applyPayerStatus()
{
    // In view mode the record is only shown: the rule opens nothing and
    // changes nothing.
    if (Dataset().isEditing())
        panTax1->setEnabled(ApplyPayerStatusRule(Dataset()));
    else
        panTax1->setEnabled(!Dataset().text(QStringLiteral("Stp")).trimmed().isEmpty());
}

// When the record is not being edited the change is never called. Any flag a caller passes in
// keeps its initial value.
void TpdPayment::changeRecord(const std::function<void(DataRecord &)> &change)
{
    if (!Dataset().isEditing())
        return;
    RunCommand(this, [&] {
        // Storing, changing and loading again keeps the controls and the record in step around the
        // rule.
        storeControls();
        change(Dataset());
        loadControls();
    });
}

void TpdPayment::showEvent(QShowEvent *event)
{
    TCustomDataDocDlg::showEvent(event);
    // In view mode no hints are shown.
    if (Mode == dmView)
        return;
    try {
        showAccountKeyState();
    } catch (const AppError &) {
        // Only a hint: a directory that cannot be read leaves the colour as it is.
    }
    // The INN state is shown even if the account key check threw.
    showInnState(edBeneficiaryINN);
}

void TpdPayment::showBicState(bool red)
{
    // The stored flag is what bicIsRed reports.
    m_bicRed = red;
    SetTextColor(edGetterBIC, red ? QColor(Qt::red) : QColor(Qt::black));
}

void TpdPayment::showAccountKeyState()
{
    const bool agrees =
        BeneficiaryAccountKeyAgrees(edGetterAccount->text(), edGetterBIC->text().trimmed());
    // A key that does not agree with the BIC turns the account maroon. A key that agrees leaves it
    // black.
    SetTextColor(edGetterAccount, agrees ? QColor(Qt::black) : kMaroon);
}

void TpdPayment::showInnState(QLineEdit *edit)
{
    ShowInnCheckState(edit);
}

void TpdPayment::edGetterBICExit()
{
    // Nothing happens before the dialog is shown or in view mode. When the record is not being
    // edited, changeRecord skips the lookup, usable stays false and the BIC turns red.
    if (!Shown || Mode == dmView)
        return;
    bool usable = false;
    // Unlike the template dialog, the lookup here runs with ApplyBankLookup's default arguments.
    changeRecord([&usable](DataRecord &record) { usable = ApplyBankLookup(record); });
    showBicState(!usable);
}

void TpdPayment::edGetterBICButtonClick()
{
    if (pickBankBIC(this))
        edGetterBICExit();
}

void TpdPayment::edGetterAccountExit()
{
    // The key check runs inside RunCommand.
    RunCommand(this, [&] { showAccountKeyState(); });
}

void TpdPayment::edGetterAccountDblClick()
{
    // The hint gets the account exactly as typed and the BIC trimmed.
    ShowAccountKeyHint(this, edGetterAccount->text(), edGetterBIC->text().trimmed());
}

void TpdPayment::edBeneficiaryINNExit()
{
    showInnState(edBeneficiaryINN);
}

void TpdPayment::bBeneficiaryClick()
{
    RunCommand(this, [&] {
        TdgBeneficiary picker(this);
        // A non-positive id means nothing was picked, and the record is left as it was.
        const qint64 id = PickPayee(picker);
        if (id <= 0)
            return;
        bool usable = true;
        changeRecord([id](DataRecord &record) { ApplyEarlierBeneficiary(record, id); });
        // The BIC state comes from a fresh lookup of the BIC edit's text, which changeRecord has
        // just loaded from the applied beneficiary. The tax panel follows whether Stp is
        // non-blank, so the payer status rule is not run and the record is not changed further.
        usable = LookupBank(edGetterBIC->text().trimmed()).usable();
        showBicState(!usable);
        panTax1->setEnabled(!Dataset().text(QStringLiteral("Stp")).trimmed().isEmpty());
        showAccountKeyState();
    });
}

void TpdPayment::bTemplateClick()
{
    RunCommand(this, [&] {
        TdgDocTemplates picker(this);
        const qint64 id = PickPayee(picker);
        if (id <= 0)
            return;
        // A template is applied in the same way as an earlier beneficiary. The BIC colour, tax
        // panel and key hint are refreshed from the result.
        changeRecord([id](DataRecord &record) { ApplyDocTemplate(record, id); });
        showBicState(!LookupBank(edGetterBIC->text().trimmed()).usable());
        panTax1->setEnabled(!Dataset().text(QStringLiteral("Stp")).trimmed().isEmpty());
        showAccountKeyState();
    });
}

void TpdPayment::bNDSClick()
{
    RunCommand(this, [&] {
        // The amount is stored first so the VAT dialog works on the amount just typed.
        storeControls();
        TdgNds dialog(Dataset().value(QStringLiteral("Amount")).toDouble(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString sentence = dialog.Sentence();
        // The sentence is captured by reference. It is still alive here because changeRecord runs
        // the change at once.
        changeRecord([&sentence](DataRecord &record) {
            record.setValue(QStringLiteral("Details"),
                            DetailsWithVat(record.text(QStringLiteral("Details")), sentence));
        });
    });
}

void TpdPayment::bTaxMasterClick()
{
    if (!Dataset().isEditing())
        return;
    RunCommand(this, [&] {
        storeControls();
        EditTaxFields(Dataset(), this);
        // The payer status rule runs on the fields the tax editor returned, before the controls
        // are loaded, so any values the rule changes are shown too.
        panTax1->setEnabled(ApplyPayerStatusRule(Dataset()));
        loadControls();
    });
}

void TpdPayment::lcbCodeStpClick()
{
    bool open = false;
    // open starts false, so outside editing the tax panel is disabled.
    changeRecord([&open](DataRecord &record) { open = ApplyPayerStatusRule(record); });
    panTax1->setEnabled(open);
}

void TpdPayment::Label6DblClick()
{
    // The payer INN becomes editable, field focus is updated and the INN is checked again at once.
    edSenderINN->setReadOnly(false);
    UpdateFieldFocus();
    ShowInnCheckState(edSenderINN);
}

void TpdPayment::Label9DblClick()
{
    edSenderKPP->setReadOnly(false);
    UpdateFieldFocus();
}

QWidget *TpdPayment::controlOf(const QString &column) const
{
    // Only these ten columns lead back to a control. For any other failing field the function
    // returns nullptr and focus stays on OK.
    const QList<QPair<const char *, QWidget *>> controls = {{"Amount", dbeAmount},
                                                            {"BeneficiaryBankBIC", edGetterBIC},
                                                            {"BeneficiaryAccount", edGetterAccount},
                                                            {"DocNumber", dbeDocNumber},
                                                            {"BeneficiaryINN", edBeneficiaryINN},
                                                            {"BeneficiaryKPP", edBeneficiaryKPP},
                                                            {"Beneficiary", mmBeneficiaryName},
                                                            {"Details", dbmDetails},
                                                            {"Stp", lcbCodeStp},
                                                            {"Queue", dbseQueue}};
    for (const auto &[name, control] : controls) {
        if (column == QLatin1String(name))
            return control;
    }
    return nullptr;
}

QWidget *TpdPayment::FirstField()
{
    // A new order is filled from the beneficiary's bank down; a copy or an
    // edited order most often changes its amount.
    return Mode == dmNew ? static_cast<QWidget *>(edGetterBIC) : static_cast<QWidget *>(dbeAmount);
}

bool TpdPayment::CheckBeforeSave()
{
    // OK saves the order only when it passes its checks.
    bOK->setFocus();
    storeControls();
    // A text that cannot go to the bank is refused before the checks read it.
    NormalizeDocumentTexts(Dataset());
    const std::optional<PaymentCheckFailure> failure =
        CheckPaymentOrder(Dataset(), PoolValue(QStringLiteral("bank.bic")));
    if (!failure)
        return true;
    if (failure->number == 4) {
        // The number is moved on, so a second OK goes through.
        Dataset().setValue(QStringLiteral("DocNumber"),
                           Dataset().value(QStringLiteral("DocNumber")).toInt() + 1);
        loadControls();
    }
    QString text = failure->message;
    // Each carriage return becomes a line feed, so a "\r\n" pair shows as a blank line in the
    // message box.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("PaymentCheck"));
    box.exec();
    // After the message, focus moves to the control of the failing column, when there is one.
    if (QWidget *control = controlOf(failure->field))
        control->setFocus();
    return false;
}

bool TpdPayment::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a field for another field is its exit; a dialog or a popup
    // opened over the order (the focus goes to another window) is not.
    const auto reason = event->type() == QEvent::FocusOut
                            ? static_cast<QFocusEvent *>(event)->reason()
                            : Qt::OtherFocusReason;
    if (event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason &&
        reason != Qt::PopupFocusReason) {
        if (watched == edGetterBIC)
            edGetterBICExit();
        else if (watched == edGetterAccount)
            edGetterAccountExit();
    } else if (event->type() == QEvent::KeyPress && watched == edGetterAccount) {
        // Ctrl+K gives the key hint from the keyboard.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only plain Ctrl+K matches: with Shift or Alt also held the key press falls through.
        // Returning true consumes it so no K is typed.
        if (key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier) {
            edGetterAccountDblClick();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Double-clicks on the account edit and the two labels are consumed. Double-clicks
        // anywhere else go to the base class.
        if (watched == edGetterAccount) {
            edGetterAccountDblClick();
            return true;
        }
        if (watched == Label6) {
            Label6DblClick();
            return true;
        }
        if (watched == Label9) {
            Label9DblClick();
            return true;
        }
    }
    // Every event not handled above goes on to the base class.
    return TCustomDataDocDlg::eventFilter(watched, event);
}

bool OpenPaymentDialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date)
{
    // A payment order belongs to a rouble account; on any other a stored
    // document is only shown.
    if (accountId > 0 && !IsRoubleAccount(accountId)) {
        if (id > 0 && mode != dmNew)
            ShowAbstractDocument(id);
        return false;
    }
    // The dialog has no parent. The date and account must be set before Execute, since
    // InitNewRecord reads them.
    TpdPayment dialog;
    dialog.DocDate = date;
    dialog.DocAccountID = qint32(accountId);
    return dialog.Execute(id, mode);
}
