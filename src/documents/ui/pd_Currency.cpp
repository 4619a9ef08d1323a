/*
 * Builds the screens of four currency-document dialogs on TCustomCurrencyDocDlg and opens them by
 * document class. Each constructor first fills its lists from queries, then lays out widgets in
 * panControls through base helpers that take a column name (memoFor, comboFor, editFor, moneyFor,
 * dateFor). The base class runs the record lifecycle and calls the overrides InitNewRecord,
 * RecordLoaded and CopyRecord, which here first run the base version and then bring derived
 * display up to date: the charges explanation, the amount-mode radio buttons, or the default
 * accounts. The purchase and sale orders share one class and differ only by docClass.
 * OpenCurrencyDocumentDialog picks the class, sets account and date, then runs Execute.
 */
#include "documents/ui/pd_Currency.h"

#include "widgets/CommandRunner.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DocumentRules.h"
#include "widgets/dg_Tablo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>

namespace {

// The entries of a code list as "code  name": the name is the entry's data.
class CodeAndNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the text from the display role, which holds the code. The name then
    // comes from Qt::UserRole, where QComboBox::addItem puts its userData. For example, an entry
    // added as addItem("036", "Name") is drawn as "036  Name".
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString name = index.data(Qt::UserRole).toString();
        // An entry with no name keeps its bare text, so the blank first entry of a lookup gets no
        // trailing spaces.
        if (!name.isEmpty())
            option->text += QStringLiteral("  ") + name;
    }
};

} // namespace

// ------------------------------------------------------------------ TpdMT100

TpdMT100::TpdMT100(QWidget *parent) : TCustomCurrencyDocDlg(DocClassMT100, parent)
{
    setObjectName(QStringLiteral("TpdMT100"));
    setWindowTitle(QStringLiteral("Платежное Поручение / PAYMENT ORDER"));
    // The currency list is the Chr column of every Currency row, in the order the query returns
    // them.
    QStringList currencies;
    for (auto rows = OpenQuery(QStringLiteral("SELECT * FROM [Currency]")); !rows->eof();
         rows->next())
        currencies.append(rows->field(QStringLiteral("Chr")).asString());
    // Sorted by designation; these feed the charges-account list.
    QStringList accounts;
    for (auto rows = OpenQuery(QStringLiteral("select designation from accounts order by "
                                              "designation"));
         !rows->eof(); rows->next())
        accounts.append(rows->field(0).asString());

    // A two-column grid: the header spans row 0, the SWIFT blocks fill rows 1 to 3, charges and
    // codes take row 4, and the contact panel spans row 5.
    auto *layout = new QGridLayout(panControls);
    layout->addWidget(headerRow(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ / PAYMENT ORDER")), 0, 0, 1, 2);

    // Each block is a group box titled with the field tag and caption. It has a vertical layout so
    // callers can stack extra rows under the content through box->layout().
    const auto block = [this](const QString &tag, const QString &caption, QWidget *content) {
        auto *box = group(tag + QStringLiteral("  ") + caption, panControls);
        auto *inner = new QVBoxLayout(box);
        inner->addWidget(content);
        return box;
    };
    mmOriginator = memoFor(QStringLiteral("Originator"));
    layout->addWidget(block(QStringLiteral("50"), QStringLiteral("Плательщик/Originator"),
                            mmOriginator),
                      1, 0);

    auto *amount = new QWidget(panControls);
    auto *amountRow = new QHBoxLayout(amount);
    amountRow->setContentsMargins(0, 0, 0, 0);
    cbCurrency = comboFor(QStringLiteral("Currency"), currencies, false);
    amountRow->addWidget(cbCurrency);
    amountRow->addWidget(moneyFor(QStringLiteral("Amount")), 1);
    // The amount block holds the currency box and the amount, with the payer's account line added
    // beneath it.
    auto *amountBox = block(QStringLiteral("32"), QStringLiteral("Сумма платежа/Amount"), amount);
    auto *accountLine = new QHBoxLayout;
    accountLine->addWidget(new QLabel(QStringLiteral("Счет плательщика"), amountBox));
    auto *originatorAccount = editFor(QStringLiteral("OriginatorAccount"));
    originatorAccount->setReadOnly(true);
    // The whole account number is seen, whatever the other columns take.
    originatorAccount->setMinimumWidth(
        originatorAccount->fontMetrics().horizontalAdvance(QString(20, u'0')) + 16);
    accountLine->addWidget(originatorAccount, 1);
    // The cast holds because block always gives its box a QVBoxLayout.
    static_cast<QVBoxLayout *>(amountBox->layout())->addLayout(accountLine);
    layout->addWidget(amountBox, 1, 1);

    mmIntermediary = memoFor(QStringLiteral("Intermediary"));
    layout->addWidget(block(QStringLiteral("56"), QStringLiteral("Банк посредник/Intermediary bank"),
                            mmIntermediary),
                      2, 0);
    mmPayThru = memoFor(QStringLiteral("PayThru"));
    // The bank-country row goes under the pay-thru memo and sets cbBankCountry and lbBankCountry
    // through the reference parameters.
    auto *payThru = block(QStringLiteral("57"), QStringLiteral("Платить через/Pay thru"), mmPayThru);
    payThru->layout()->addWidget(countryLookup(QStringLiteral("Код страны банка получателя:"),
                                               QStringLiteral("beneficiarybankcountrycode"),
                                               cbBankCountry, lbBankCountry));
    layout->addWidget(payThru, 2, 1);

    mmBeneficiary = memoFor(QStringLiteral("Beneficiary"));
    auto *beneficiary =
        block(QStringLiteral("58"), QStringLiteral("Бенефициар/Beneficiary"), mmBeneficiary);
    auto *beneficiaryAccount = new QHBoxLayout;
    beneficiaryAccount->addWidget(new QLabel(QStringLiteral("Счет/Account"), beneficiary));
    beneficiaryAccount->addWidget(editFor(QStringLiteral("BeneficiaryAccount"), 34), 1);
    static_cast<QVBoxLayout *>(beneficiary->layout())->addLayout(beneficiaryAccount);
    beneficiary->layout()->addWidget(countryLookup(QStringLiteral("Код страны получателя:"),
                                                   QStringLiteral("beneficiarycountrycode"),
                                                   cbCountry, lbCountry));
    layout->addWidget(beneficiary, 3, 0);

    mmDetails = memoFor(QStringLiteral("Details"));
    layout->addWidget(block(QStringLiteral("70"), QStringLiteral("Назначение платежа/Payment details"),
                            mmDetails),
                      3, 1);

    auto *charges = group(QStringLiteral("Расходы по платежу"), panControls);
    auto *chargesGrid = new QGridLayout(charges);
    // The charges code is one of the three fixed entries.
    cbFees = comboFor(QStringLiteral("charges"),
                      {QStringLiteral("OUR"), QStringLiteral("BEN"), QStringLiteral("SHA")}, false);
    cbFees->setObjectName(QStringLiteral("cbFees"));
    lbFees = new QLabel(charges);
    lbFees->setObjectName(QStringLiteral("lbFees"));
    // A long explanation wraps instead of widening the window.
    lbFees->setWordWrap(true);
    chargesGrid->addWidget(cbFees, 0, 0);
    chargesGrid->addWidget(lbFees, 0, 1, 1, 2);
    chargesGrid->addWidget(new QLabel(QStringLiteral("списать со счета"), charges), 1, 0);
    cbChargesAccount = comboFor(QStringLiteral("chargesaccount"), accounts, true);
    chargesGrid->addWidget(cbChargesAccount, 1, 1);
    // The "*" button copies the payer's account into the charges account.
    RzDBEdit3 = new QPushButton(QStringLiteral("*"), charges);
    RzDBEdit3->setObjectName(QStringLiteral("RzDBEdit3"));
    RzDBEdit3->setToolTip(QStringLiteral("Счет плательщика"));
    RzDBEdit3->setFixedWidth(28);
    chargesGrid->addWidget(RzDBEdit3, 1, 2);
    layout->addWidget(charges, 4, 0);
    // currentTextChanged fires only when the text actually changes. A record that brings the text
    // already shown would leave the label stale, so the record hooks below also call cbFeesChange
    // directly.
    connect(cbFees, &QComboBox::currentTextChanged, this,
            CommandSlot(this, &TpdMT100::cbFeesChange));
    connect(RzDBEdit3, &QPushButton::clicked, this,
            CommandSlot(this, &TpdMT100::RzDBEdit3ButtonClick));

    auto *codes = new QWidget(panControls);
    auto *codesForm = new QFormLayout(codes);
    codesForm->addRow(QStringLiteral("Код валютной операции"), editFor(QStringLiteral("codeVO")));
    codesForm->addRow(QStringLiteral("Номер паспорта сделки"),
                      editFor(QStringLiteral("dealpassport")));
    layout->addWidget(codes, 4, 1);
    // The contact panel spans both columns of the last row.
    layout->addWidget(contactPanel(true), 5, 0, 1, 2);
}

// Builds a caption, combo and name label in one row and returns that row. box and name are
// out-parameters, so the caller's members end up pointing at the new widgets. Object names are
// "cb" or "lb" plus the column, e.g. "cbbeneficiarycountrycode".
QWidget *TpdMT100::countryLookup(const QString &caption, const QString &column, QComboBox *&box,
                                 QLabel *&name)
{
    auto *row = new QWidget(panControls);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, row));
    // The combo starts with one empty entry, so a country can be left unset; the OK025 rows follow
    // it.
    box = comboFor(column, {QString()}, false);
    box->setObjectName(QStringLiteral("cb") + column);
    name = new QLabel(row);
    name->setObjectName(QStringLiteral("lb") + column);
    // The list shows "ICode;Name;Alpha3"; the box keeps the code.
    for (auto rows = OpenQuery(QStringLiteral("SELECT ICode,Name,Alpha3 FROM [OK025] ORDER BY "
                                              "ICode"));
         !rows->eof(); rows->next()) {
        const QString code = rows->field(0).asString();
        // The code is the visible text and the name is the item data. The delegate and the name
        // label both read the name from there.
        box->addItem(code, rows->field(1).asString());
        // The tooltip repeats the row as "code;name;alpha3".
        box->setItemData(box->count() - 1,
                         code + QLatin1Char(';') + rows->field(1).asString() + QLatin1Char(';') +
                             rows->field(2).asString(),
                         Qt::ToolTipRole);
    }
    // The open list names each country beside its code.
    box->setItemDelegate(new CodeAndNameDelegate(box));
    // The drop-down is widened to 40 'W' widths, so a code followed by a long name is not cut off.
    box->view()->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(40, u'W')));
    // Plain pointer copies are captured. Capturing the reference parameters themselves would leave
    // the lambda holding references to the caller's arguments.
    QLabel *shown = name;
    QComboBox *list = box;
    // The name label follows the selection by reading the current item's data.
    connect(box, &QComboBox::currentIndexChanged, this,
            [shown, list] { shown->setText(list->currentData().toString()); });
    layout->addWidget(box);
    layout->addWidget(name, 1);
    return row;
}

// The base sets up the new record first, so the charges code the explanation is read from is
// already in place.
void TpdMT100::InitNewRecord()
{
    TCustomCurrencyDocDlg::InitNewRecord();
    cbFeesChange();
}

// Same order as for a new record: load first, then show the explanation for the loaded charges
// code.
void TpdMT100::RecordLoaded()
{
    TCustomCurrencyDocDlg::RecordLoaded();
    cbFeesChange();
}

// A copied record may carry a charges code other than the one shown, so the explanation is
// refreshed after the base copy.
void TpdMT100::CopyRecord()
{
    TCustomCurrencyDocDlg::CopyRecord();
    cbFeesChange();
}

// Because this override neither disables anything nor calls the base version, no control is
// disabled here.
void TpdMT100::DisableControls()
{
    // The transfer order stays readable and scrollable when only viewed.
}

void TpdMT100::cbFeesChange()
{
    // The label text depends only on the code shown in cbFees.
    lbFees->setText(ChargesExplanation(cbFees->currentText()));
}

void TpdMT100::RzDBEdit3ButtonClick()
{
    // The account is read from the dataset's OriginatorAccount, not from the read-only edit, and
    // set as the charges account's text.
    cbChargesAccount->setCurrentText(Dataset().text(QStringLiteral("OriginatorAccount")));
}

// The memos are checked in screen order and the first failure stops the loop. Its message is
// shown, the memo gets focus and the caret moves to the failing line and position. Returning false
// keeps the record from being saved; true means all five passed.
bool TpdMT100::CheckBeforeSave()
{
    for (TSwiftMemo *memo : {mmOriginator, mmIntermediary, mmPayThru, mmBeneficiary, mmDetails}) {
        const QString column = memo->property("column").toString();
        // Only PayThru is named differently in the message; every other memo uses its column name.
        const QString fieldName = column == u"PayThru" ? QStringLiteral("Pay Thru") : column;
        if (const auto failure = CheckSwiftText(memo->value(), column, fieldName)) {
            ShowBoard(failure->message(), SwiftTextFailure::heading(), 3, this);
            memo->setFocus();
            memo->moveCaret(failure->line, failure->position);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- TpdDocVBuy

TpdDocVBuy::TpdDocVBuy(QWidget *parent, int docClass) : TCustomCurrencyDocDlg(docClass, parent)
{
    // Any class other than DocClassVBuy gets the sale layout, names and title.
    const bool purchase = docClass == DocClassVBuy;
    setObjectName(purchase ? QStringLiteral("TpdDocVBuy") : QStringLiteral("TpdDocVSell1"));
    const QString title = purchase ? QStringLiteral("Поручение на покупку иностранной валюты")
                                   : QStringLiteral("Поручение на продажу иностранной валюты");
    setWindowTitle(title);
    // Gives the client's currency and rouble account lists used by both account combos.
    const AccountLists accounts = ClientAccountLists();

    auto *layout = new QVBoxLayout(panControls);
    layout->addWidget(headerRow(title.toUpper()));
    layout->addWidget(clientBlock());

    auto *accountsBox = new QWidget(panControls);
    auto *grid = new QGridLayout(accountsBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Текущий счет"), accountsBox), 0, 0);
    // A purchase gets an empty, disabled current-account list. A sale lists the currency accounts
    // plus the no-account entry.
    cbCurrentAccount = comboFor(QStringLiteral("BeneficiaryAccount"),
                                purchase ? QStringList{} : accounts.currency + QStringList{NoAccountText()},
                                false);
    cbCurrentAccount->setEnabled(!purchase);
    grid->addWidget(cbCurrentAccount, 0, 1);
    auto *currencyOfAccount = new QLabel(accountsBox);
    currencyOfAccount->setObjectName(QStringLiteral("lbAccountCurrency"));
    grid->addWidget(currencyOfAccount, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Расчетный счет"), accountsBox), 1, 0);
    cbRoubleAccount = comboFor(QStringLiteral("OriginatorAccount"),
                               accounts.rouble + QStringList{NoAccountText()}, false);
    grid->addWidget(cbRoubleAccount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("RUR"), accountsBox), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Валюта"), accountsBox), 2, 0);
    edCurrency = editFor(QStringLiteral("Currency"));
    edCurrency->setReadOnly(true);
    grid->addWidget(edCurrency, 2, 1);
    // The sale's currency is the chosen current account's (stored so on save).
    connect(cbCurrentAccount, &QComboBox::currentTextChanged, currencyOfAccount,
            [this, currencyOfAccount, purchase](const QString &text) {
                // The label beside the account always shows that account's currency.
                currencyOfAccount->setText(AccountCurrency(text));
                // The stored currency is changed only for a sale and only while the record is
                // being edited, so viewing a record never alters its currency.
                if (!purchase && Dataset().isEditing())
                    edCurrency->setText(AccountCurrency(text));
            });

    // Button 1 means the amount is given in currency (mode 0); button 2 means it is given in
    // roubles (mode 1).
    RzRadioButton1 = new QRadioButton(purchase ? QStringLiteral("покупка") : QStringLiteral("продажа"),
                                      accountsBox);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton2 = new QRadioButton(
        purchase ? QStringLiteral("покупка на") : QStringLiteral("продажа на"), accountsBox);
    RzRadioButton2->setObjectName(QStringLiteral("RzRadioButton2"));
    RzDBEdit1 = moneyFor(QStringLiteral("Amount"));
    RzDBEdit1->setObjectName(QStringLiteral("RzDBEdit1"));
    edAmountRub = moneyFor(QStringLiteral("AmountRub"));
    edAmountRub->setObjectName(QStringLiteral("edAmountRub"));
    grid->addWidget(new QLabel(QStringLiteral("Сумма валюты"), accountsBox), 3, 0);
    grid->addWidget(RzRadioButton1, 3, 1);
    grid->addWidget(RzDBEdit1, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Сумма рублей"), accountsBox), 4, 0);
    grid->addWidget(RzRadioButton2, 4, 1);
    grid->addWidget(edAmountRub, 4, 2);
    layout->addWidget(accountsBox);
    connect(RzRadioButton1, &QRadioButton::clicked, this,
            CommandSlot(this, &TpdDocVBuy::RzRadioButton1Click));
    connect(RzRadioButton2, &QRadioButton::clicked, this,
            CommandSlot(this, &TpdDocVBuy::RzRadioButton2Click));
    // The filter goes on the spin box and on its children as they exist now, since a press usually
    // lands on the inner line edit rather than on the box itself.
    RzDBEdit1->installEventFilter(this);
    for (QObject *child : RzDBEdit1->children())
        child->installEventFilter(this);

    // The supporting-documents panel exists only for a purchase.
    if (purchase) {
        auto *papers = group(QStringLiteral("Подтверждающие документы"), panControls);
        papers->setObjectName(QStringLiteral("panDocuments"));
        auto *pg = new QGridLayout(papers);
        pg->addWidget(new QLabel(QStringLiteral("Контракт"), papers), 0, 0);
        pg->addWidget(new QLabel(QStringLiteral("дата"), papers), 0, 1);
        pg->addWidget(dateFor(QStringLiteral("contractdate")), 0, 2);
        pg->addWidget(new QLabel(QStringLiteral("номер"), papers), 0, 3);
        pg->addWidget(editFor(QStringLiteral("contractnumber")), 0, 4);
        pg->addWidget(new QLabel(QStringLiteral("Паспорт сделки"), papers), 1, 0);
        pg->addWidget(new QLabel(QStringLiteral("дата"), papers), 1, 1);
        pg->addWidget(editFor(QStringLiteral("valpsdate")), 1, 2);
        pg->addWidget(new QLabel(QStringLiteral("номер"), papers), 1, 3);
        pg->addWidget(editFor(QStringLiteral("valpsnumber")), 1, 4);
        const QStringList heads = {QStringLiteral("ГТД №"), QStringLiteral("вал"),
                                   QStringLiteral("общая сумма"), QStringLiteral("сумма покупки"),
                                   QStringLiteral("остаток")};
        const QStringList stems = {QStringLiteral("gtdnumber"), QStringLiteral("gtdcurrcode"),
                                   QStringLiteral("gtdgrossamount"), QStringLiteral("gtdbuyamount"),
                                   QStringLiteral("gtdbalance")};
        for (int c = 0; c < heads.size(); ++c)
            pg->addWidget(new QLabel(heads[c], papers), 2, c);
        // Four rows of five fields, named stem plus row number, e.g. gtdnumber1 to gtdbalance4.
        // They sit in grid rows 3 to 6 under the headers in row 2.
        for (int r = 1; r <= 4; ++r)
            for (int c = 0; c < stems.size(); ++c)
                pg->addWidget(editFor(stems[c] + QString::number(r)), 2 + r, c);
        layout->addWidget(papers);
    }
    // The purchase's contact group has an empty title.
    auto *contact = group(purchase ? QString() : QStringLiteral("Доп.информация"), panControls);
    auto *contactLayout = new QVBoxLayout(contact);
    contactLayout->addWidget(contactPanel(true));
    layout->addWidget(contact);
    layout->addStretch();
}

// Mode 0 enables the currency amount; any other value enables the rouble amount. The other box is
// disabled and set to 0. Its special text " " is what the box displays while its value sits at the
// minimum. Only when clearOther is set and the record is being edited is the mode written to the
// dataset through SetCurrencyAmountMode.
void TpdDocVBuy::setMode(int mode, bool clearOther)
{
    RzRadioButton1->setChecked(mode == 0);
    RzRadioButton2->setChecked(mode != 0);
    QDoubleSpinBox *on = mode == 0 ? RzDBEdit1 : edAmountRub;
    QDoubleSpinBox *off = mode == 0 ? edAmountRub : RzDBEdit1;
    on->setEnabled(true);
    off->setEnabled(false);
    off->setValue(0);
    off->setSpecialValueText(QStringLiteral(" "));
    on->setSpecialValueText(QString());
    if (clearOther && Dataset().isEditing())
        SetCurrencyAmountMode(Dataset(), mode);
}

void TpdDocVBuy::InitNewRecord()
{
    TCustomCurrencyDocDlg::InitNewRecord();
    // A new order starts in currency mode without writing the mode to the record.
    setMode(0, false);
}

void TpdDocVBuy::RecordLoaded()
{
    TCustomCurrencyDocDlg::RecordLoaded();
    // OperType 1 selects rouble mode and every other value selects currency mode, e.g. 0 or 2 both
    // give mode 0.
    setMode(Dataset().value(QStringLiteral("OperType")).toInt() == 1 ? 1 : 0, false);
}

void TpdDocVBuy::RzDBEdit1Click()
{
    // A press on the currency amount while rouble mode is active switches to currency mode and
    // stores it. In view mode nothing changes.
    if (Mode != dmView && !RzRadioButton1->isChecked())
        setMode(0, true);
}

void TpdDocVBuy::RzRadioButton1Click()
{
    setMode(0, true);
}

void TpdDocVBuy::RzRadioButton2Click()
{
    setMode(1, true);
}

bool TpdDocVBuy::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on the currency spin box or one of its direct children count. The base filter
    // still gets every event, so nothing is swallowed here.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == RzDBEdit1 || watched->parent() == RzDBEdit1))
        RzDBEdit1Click();
    return TCustomCurrencyDocDlg::eventFilter(watched, event);
}

// The sale order is the shared class built with the sale class.
TpdDocVSell1::TpdDocVSell1(QWidget *parent) : TpdDocVBuy(parent, DocClassVSell)
{
}

// ------------------------------------------------------------- TpdDocValmove

TpdDocValmove::TpdDocValmove(QWidget *parent) : TCustomCurrencyDocDlg(DocClassValmove, parent)
{
    setObjectName(QStringLiteral("TpdDocValmove"));
    setWindowTitle(QStringLiteral("Распоряжение о списании валюты с транзитного счета"));
    const AccountLists accounts = ClientAccountLists();
    // The bank name appears in two of the fixed texts below.
    const QString bank = PoolValue(QStringLiteral("bank.name"));

    auto *layout = new QVBoxLayout(panControls);
    auto *title = heading(QStringLiteral("РАСПОРЯЖЕНИЕ О СПИСАНИИ ИНОСТРАННОЙ ВАЛЮТЫ С "
                                         "ТРАНЗИТНОГО ВАЛЮТНОГО СЧЕТА"),
                          panControls);
    title->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(headerRow(QString()));
    layout->addWidget(clientBlock());

    auto *grid = new QGridLayout;
    int row = 0;
    // Adds one grid row: the caption in column 0 and the widget in column 1. When a second widget
    // is given, the between-label goes in column 2 and the widget in column 3. The row counter
    // then advances.
    const auto line = [&](const QString &caption, QWidget *a, QWidget *b = nullptr,
                          const QString &between = {}) {
        grid->addWidget(new QLabel(caption, panControls), row, 0);
        grid->addWidget(a, row, 1);
        if (b) {
            grid->addWidget(new QLabel(between, panControls), row, 2);
            grid->addWidget(b, row, 3);
        }
        ++row;
    };
    line(QStringLiteral("контракт от"), dateFor(QStringLiteral("contractDate")),
         editFor(QStringLiteral("contractNumber")), QStringLiteral("№"));
    line(QStringLiteral("уникальный номер контракта от"), dateFor(QStringLiteral("uncontractDate")),
         editFor(QStringLiteral("uncontractNumber")), QStringLiteral("№"));
    auto *notice = new QLabel(QStringLiteral("Уведомление о зачислении иностранной валюты на "
                                             "транзитный валютный счет"),
                              panControls);
    notice->setWordWrap(true);
    // The notice spans all four columns and takes a row of its own.
    grid->addWidget(notice, row++, 0, 1, 4);
    line(QStringLiteral("номер"), editFor(QStringLiteral("SubDocNumber")),
         dateFor(QStringLiteral("SubDocDate")), QStringLiteral("от"));
    auto *currency = editFor(QStringLiteral("Subdoccurrency"));
    currency->setReadOnly(true);
    line(QStringLiteral("сумма зачисления"), moneyFor(QStringLiteral("subdocamount")), currency,
         QStringLiteral("код валюты"));
    auto *details = new QPlainTextEdit(panControls);
    details->setObjectName(QStringLiteral("subdocdetails"));
    // Two text lines plus 12 pixels, e.g. 16 * 2 + 12 = 44 for a line spacing of 16.
    details->setFixedHeight(details->fontMetrics().lineSpacing() * 2 + 12);
    bind(details, QStringLiteral("subdocdetails"));
    line(QStringLiteral("вид операции"), details, editFor(QStringLiteral("subdocvo")),
         QStringLiteral("код валютной операции"));
    cbTransit = comboFor(QStringLiteral("OriginatorAccount"), accounts.currency, false);
    line(QStringLiteral("Поручаем списать с транзитного валютного счета"), cbTransit);
    line(QStringLiteral("с целью продажи"), moneyFor(QStringLiteral("amountsell")),
         moneyFor(QStringLiteral("amountmove")), QStringLiteral("с целью перевода"));
    layout->addLayout(grid);

    auto *texts = new QGridLayout;
    int t = 0;
    // A text with no account spans both columns; with an account, the text takes column 0 and the
    // combo column 1.
    const auto fixed = [&](const QString &text, QWidget *account = nullptr) {
        auto *label = new QLabel(text, panControls);
        label->setWordWrap(true);
        texts->addWidget(label, t, 0, 1, account ? 1 : 2);
        if (account)
            texts->addWidget(account, t, 1);
        ++t;
    };
    // The rouble list feeds both the equivalent's account and the fees account.
    cbAccountRub = comboFor(QStringLiteral("accountRub"), accounts.rouble, false);
    cbAccountVal = comboFor(QStringLiteral("accountVal"), accounts.currency, false);
    cbAccountFes = comboFor(QStringLiteral("accountFes"), accounts.rouble, false);
    fixed(QStringLiteral("1. Продажу на валютном рынке осуществить по курсу банка."));
    fixed(QStringLiteral("Сумму рублевого эквивалента просим зачислить на счет "), cbAccountRub);
    fixed(QStringLiteral("2. После осуществления продажи части валютной выручки, зачислить на "
                         "текущий валютный счет "),
          cbAccountVal);
    fixed(QStringLiteral("Код операции: {VO61100} "));
    // The bank's name, BIC and correspondent account come from PoolValue.
    fixed(QStringLiteral("в ") + bank + QStringLiteral(" БИК ") +
          PoolValue(QStringLiteral("bank.bic")) + QStringLiteral(" к/с ") +
          PoolValue(QStringLiteral("bank.cab")) + QStringLiteral(" Код операции: {VO01010}"));
    fixed(QStringLiteral("Комиссию и расходы Банка прошу списать со счета "), cbAccountFes);
    fixed(QStringLiteral("в ") + bank + QStringLiteral(" в соответствии с тарифами Банка."));
    layout->addLayout(texts);
    layout->addWidget(contactPanel(false));
    layout->addStretch();
}

void TpdDocValmove::InitNewRecord()
{
    TCustomCurrencyDocDlg::InitNewRecord();
    // The rouble list and the current-account list start at their first item.
    for (QComboBox *box : {cbAccountRub, cbAccountVal})
        if (box->count() > 0)
            box->setCurrentIndex(0);
}

// ------------------------------------------------------------------ openers

bool OpenCurrencyDocumentDialog(int docClass, qint64 &id, DialogMode mode, qint64 accountId,
                                const QDate &date)
{
    // The unique_ptr owns the dialog, which is destroyed when the function returns.
    std::unique_ptr<TCustomCurrencyDocDlg> dialog;
    switch (docClass) {
    case DocClassMT100:
        dialog = std::make_unique<TpdMT100>();
        break;
    case DocClassVBuy:
        dialog = std::make_unique<TpdDocVBuy>();
        break;
    case DocClassVSell:
        dialog = std::make_unique<TpdDocVSell1>();
        break;
    case DocClassValmove:
        dialog = std::make_unique<TpdDocValmove>();
        break;
    default:
        // An unknown class opens nothing and gives false.
        return false;
    }
    // Account and date are set before Execute, which runs the dialog with them.
    dialog->DocAccountID = qint32(accountId);
    dialog->DocDate = date;
    // The result and the possibly updated id come from Execute.
    return dialog->Execute(id, mode);
}

// Each opener passes its fixed class to OpenCurrencyDocumentDialog.
bool OpenMT100Dialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date)
{
    return OpenCurrencyDocumentDialog(DocClassMT100, id, mode, accountId, date);
}

bool OpenVBuyDialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date)
{
    return OpenCurrencyDocumentDialog(DocClassVBuy, id, mode, accountId, date);
}

bool OpenVSell1Dialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date)
{
    return OpenCurrencyDocumentDialog(DocClassVSell, id, mode, accountId, date);
}

bool OpenValmoveDialog(qint64 &id, DialogMode mode, qint64 accountId, const QDate &date)
{
    return OpenCurrencyDocumentDialog(DocClassValmove, id, mode, accountId, date);
}
