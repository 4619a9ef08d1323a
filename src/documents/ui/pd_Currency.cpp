#include "documents/ui/pd_Currency.h"

#include "documents/ui/MoneyEdit.h"
#include "widgets/CommandRunner.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DocumentRules.h"
#include "widgets/dg_Tablo.h"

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
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>

namespace {

QString crlf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QGroupBox *group(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    return box;
}

} // namespace

// ---------------------------------------------------------------- TSwiftMemo

TSwiftMemo::TSwiftMemo(const QString &column, QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("mm") + column);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(font());
    setMinimumWidth(metrics.horizontalAdvance(QString(SwiftLineLength + 2, u'W')) / 2 + 40);
    setFixedHeight(metrics.lineSpacing() * 4 + 12);
    connect(this, &QPlainTextEdit::textChanged, this, &TSwiftMemo::CheckStrLengthOnChange);
}

QString TSwiftMemo::value() const
{
    return crlf(toPlainText());
}

void TSwiftMemo::setValue(const QString &value)
{
    m_cutting = true;
    setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_cutting = false;
}

void TSwiftMemo::moveCaret(int line, int position)
{
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + qMax(0, position - 1));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// While typing: letters in capitals, other keys dropped.
void TSwiftMemo::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool command =
        event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
    if (text.isEmpty() || command || isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = text.front();
    if (!typed.isPrint() && typed != QChar(13)) {
        QPlainTextEdit::keyPressEvent(event); // Backspace, Delete, Escape
        return;
    }
    const QChar key = SwiftKey(typed);
    if (key.isNull()) {
        event->accept();
        return;
    }
    if (key == QChar(13)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    insertPlainText(QString(key));
}

// On leaving the field: the whole value in capitals, Cyrillic too.
void TSwiftMemo::focusOutEvent(QFocusEvent *event)
{
    const QString text = toPlainText();
    if (text != text.toUpper() && !isReadOnly()) {
        const int caret = textCursor().position();
        setValue(text.toUpper());
        QTextCursor cursor = textCursor();
        cursor.setPosition(qMin(caret, int(toPlainText().size())));
        setTextCursor(cursor);
    }
    QPlainTextEdit::focusOutEvent(event);
}

void TSwiftMemo::CheckStrLengthOnChange()
{
    if (m_cutting)
        return;
    QString text = toPlainText();
    int caret = textCursor().position();
    bool changed = CutSwiftLine(text, caret);
    if (text.size() > SwiftTextLength) {
        // What went beyond the limit is what was just entered before the caret.
        const int excess = int(text.size()) - SwiftTextLength;
        const int from = qMax(0, caret - excess);
        text.remove(from, caret - from);
        caret = from;
        text.truncate(SwiftTextLength);
        changed = true;
    }
    if (!changed)
        return;
    m_cutting = true;
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.setPosition(qMin(caret, int(text.size())));
    setTextCursor(cursor);
    m_cutting = false;
}

// ----------------------------------------------------- TCustomCurrencyDocDlg

TCustomCurrencyDocDlg::TCustomCurrencyDocDlg(int docClass, QWidget *parent)
    : TCustomDataDocDlg(parent)
{
    DocClassCode = docClass;
    edDocNumber = new QSpinBox(panControls);
    edDocNumber->setObjectName(QStringLiteral("edDocNumber"));
    edDocNumber->setRange(0, 99999);
    bind(edDocNumber, QStringLiteral("DocNumber"));
    edTheDate = new QDateEdit(panControls);
    edTheDate->setObjectName(QStringLiteral("edTheDate"));
    edTheDate->setCalendarPopup(true);
    edTheDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    bind(edTheDate, QStringLiteral("TheDate"));
}

QComboBox *TCustomCurrencyDocDlg::comboFor(const QString &column, const QStringList &items,
                                           bool editable)
{
    auto *box = new QComboBox(panControls);
    box->setObjectName(QStringLiteral("cb") + column);
    box->setEditable(editable);
    box->addItems(items);
    m_combos.append({box, column});
    return box;
}

TSwiftMemo *TCustomCurrencyDocDlg::memoFor(const QString &column)
{
    auto *memo = new TSwiftMemo(column, panControls);
    memo->setProperty("column", column);
    m_memos.append(memo);
    return memo;
}

QLineEdit *TCustomCurrencyDocDlg::editFor(const QString &column, int maxLength)
{
    auto *edit = new QLineEdit(panControls);
    edit->setObjectName(column);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    bind(edit, column);
    return edit;
}

QDoubleSpinBox *TCustomCurrencyDocDlg::moneyFor(const QString &column)
{
    auto *money = new MoneyEdit(panControls);
    money->setObjectName(column);
    bind(money, column);
    return money;
}

QDateEdit *TCustomCurrencyDocDlg::dateFor(const QString &column)
{
    auto *date = new QDateEdit(panControls);
    date->setObjectName(column);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setSpecialValueText(QStringLiteral(" "));
    // The lowest date stands for no date: shown blank and stored as NULL.
    date->setMinimumDate(QDate(1899, 12, 30));
    date->setDate(date->minimumDate());
    date->setProperty("column", column);
    m_dates.append(date);
    return date;
}

QWidget *TCustomCurrencyDocDlg::headerRow(const QString &text)
{
    auto *row = new QWidget(panControls);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading(text, row), 1);
    layout->addWidget(new QLabel(QStringLiteral("№"), row));
    edDocNumber->setParent(row);
    layout->addWidget(edDocNumber);
    layout->addWidget(new QLabel(QStringLiteral("от"), row));
    edTheDate->setParent(row);
    layout->addWidget(edTheDate);
    return row;
}

QWidget *TCustomCurrencyDocDlg::clientBlock()
{
    auto *box = group(QStringLiteral("Клиент"), panControls);
    auto *form = new QFormLayout(box);
    const auto shown = [this, box, form](const QString &caption, const QString &column) {
        auto *label = new QLabel(box);
        label->setObjectName(QStringLiteral("lb") + column);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        bind(label, column);
        form->addRow(caption, label);
    };
    shown(QStringLiteral("Наименование"), QStringLiteral("Originator"));
    shown(QStringLiteral("ОКПО"), QStringLiteral("OKPO"));
    shown(QStringLiteral("ИНН"), QStringLiteral("OriginatorINN"));
    shown(QStringLiteral("Адрес"), QStringLiteral("Address"));
    return box;
}

QWidget *TCustomCurrencyDocDlg::contactPanel(bool withFax)
{
    auto *box = new QWidget(panControls);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("ФИO сотрудника, \nуполномоченного на решение\n"
                                              "вопросов по сделке"),
                               box),
                    0, 0, 2, 1);
    grid->addWidget(editFor(QStringLiteral("proxypositionandfio")), 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("тел"), box), 1, 1);
    grid->addWidget(editFor(QStringLiteral("proxyphone")), 1, 2);
    if (withFax) {
        auto *fax = new QHBoxLayout;
        fax->addWidget(new QLabel(QStringLiteral("факс"), box));
        fax->addWidget(editFor(QStringLiteral("proxyfax")));
        grid->addLayout(fax, 1, 3);
    }
    return box;
}

void TCustomCurrencyDocDlg::showValues()
{
    for (const auto &[box, column] : std::as_const(m_combos)) {
        const QString value = Dataset().text(column);
        if (box->isEditable()) {
            box->setCurrentText(value);
            continue;
        }
        int index = box->findText(value);
        if (index < 0 && !value.isEmpty()) {
            box->addItem(value);
            index = box->count() - 1;
        }
        if (index >= 0)
            box->setCurrentIndex(index);
    }
    for (TSwiftMemo *memo : std::as_const(m_memos))
        memo->setValue(Dataset().text(memo->property("column").toString()));
    for (QDateEdit *date : std::as_const(m_dates)) {
        const QDate value = Dataset().value(date->property("column").toString()).toDate();
        date->setDate(value.isValid() ? value : date->minimumDate());
    }
}

void TCustomCurrencyDocDlg::storeValues()
{
    if (!Dataset().isEditing())
        return;
    for (const auto &[box, column] : std::as_const(m_combos)) {
        if (box->isEnabled() && box->currentText() != Dataset().text(column))
            Dataset().setValue(column, box->currentText());
    }
    for (TSwiftMemo *memo : std::as_const(m_memos)) {
        const QString column = memo->property("column").toString();
        if (memo->value() != Dataset().text(column))
            Dataset().setValue(column, memo->value());
    }
    for (QDateEdit *date : std::as_const(m_dates)) {
        const QString column = date->property("column").toString();
        const QVariant value =
            date->date() == date->minimumDate() ? QVariant() : QVariant(date->date());
        if (value.toDate() != Dataset().value(column).toDate())
            Dataset().setValue(column, value);
    }
}

void TCustomCurrencyDocDlg::InitNewRecord()
{
    TCustomDataDocDlg::InitNewRecord();
    InitCurrencyDocument(Dataset(), DocClassCode, DocAccountID);
    showValues();
}

void TCustomCurrencyDocDlg::RecordLoaded()
{
    TCustomDataDocDlg::RecordLoaded();
    RecomputeCurrencyDocument(Dataset(), DocClassCode);
    showValues();
}

void TCustomCurrencyDocDlg::CopyRecord()
{
    TCustomDataDocDlg::CopyRecord();
    CopyCurrencyDocument(Dataset(), DocClassCode);
}

void TCustomCurrencyDocDlg::BeforeSave()
{
    storeValues();
    PrepareCurrencyDocumentSave(Dataset(), DocClassCode);
}

// ------------------------------------------------------------------ TpdMT100

TpdMT100::TpdMT100(QWidget *parent) : TCustomCurrencyDocDlg(DocClassMT100, parent)
{
    setObjectName(QStringLiteral("TpdMT100"));
    setWindowTitle(QStringLiteral("Платежное Поручение / PAYMENT ORDER"));
    QStringList currencies;
    for (auto rows = OpenQuery(QStringLiteral("SELECT * FROM [Currency]")); !rows->eof();
         rows->next())
        currencies.append(rows->field(QStringLiteral("Chr")).asString());
    QStringList accounts;
    for (auto rows = OpenQuery(QStringLiteral("select designation from accounts order by "
                                              "designation"));
         !rows->eof(); rows->next())
        accounts.append(rows->field(0).asString());

    auto *layout = new QGridLayout(panControls);
    layout->addWidget(headerRow(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ / PAYMENT ORDER")), 0, 0, 1, 2);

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
    auto *amountBox = block(QStringLiteral("32"), QStringLiteral("Сумма платежа/Amount"), amount);
    auto *accountLine = new QHBoxLayout;
    accountLine->addWidget(new QLabel(QStringLiteral("Счет плательщика"), amountBox));
    auto *originatorAccount = editFor(QStringLiteral("OriginatorAccount"));
    originatorAccount->setReadOnly(true);
    accountLine->addWidget(originatorAccount, 1);
    static_cast<QVBoxLayout *>(amountBox->layout())->addLayout(accountLine);
    layout->addWidget(amountBox, 1, 1);

    mmIntermediary = memoFor(QStringLiteral("Intermediary"));
    layout->addWidget(block(QStringLiteral("56"), QStringLiteral("Банк посредник/Intermediary bank"),
                            mmIntermediary),
                      2, 0);
    mmPayThru = memoFor(QStringLiteral("PayThru"));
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
    cbFees = comboFor(QStringLiteral("charges"),
                      {QStringLiteral("OUR"), QStringLiteral("BEN"), QStringLiteral("SHA")}, false);
    cbFees->setObjectName(QStringLiteral("cbFees"));
    lbFees = new QLabel(charges);
    lbFees->setObjectName(QStringLiteral("lbFees"));
    chargesGrid->addWidget(cbFees, 0, 0);
    chargesGrid->addWidget(lbFees, 0, 1, 1, 2);
    chargesGrid->addWidget(new QLabel(QStringLiteral("списать со счета"), charges), 1, 0);
    cbChargesAccount = comboFor(QStringLiteral("chargesaccount"), accounts, true);
    chargesGrid->addWidget(cbChargesAccount, 1, 1);
    RzDBEdit3 = new QPushButton(QStringLiteral("*"), charges);
    RzDBEdit3->setObjectName(QStringLiteral("RzDBEdit3"));
    RzDBEdit3->setToolTip(QStringLiteral("Счет плательщика"));
    RzDBEdit3->setFixedWidth(28);
    chargesGrid->addWidget(RzDBEdit3, 1, 2);
    layout->addWidget(charges, 4, 0);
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
    layout->addWidget(contactPanel(true), 5, 0, 1, 2);
}

QWidget *TpdMT100::countryLookup(const QString &caption, const QString &column, QComboBox *&box,
                                 QLabel *&name)
{
    auto *row = new QWidget(panControls);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, row));
    box = comboFor(column, {QString()}, false);
    box->setObjectName(QStringLiteral("cb") + column);
    name = new QLabel(row);
    name->setObjectName(QStringLiteral("lb") + column);
    // The list shows "ICode;Name;Alpha3"; the box keeps the code.
    for (auto rows = OpenQuery(QStringLiteral("SELECT ICode,Name,Alpha3 FROM [OK025] ORDER BY "
                                              "ICode"));
         !rows->eof(); rows->next()) {
        const QString code = rows->field(0).asString();
        box->addItem(code, rows->field(1).asString());
        box->setItemData(box->count() - 1,
                         code + QLatin1Char(';') + rows->field(1).asString() + QLatin1Char(';') +
                             rows->field(2).asString(),
                         Qt::ToolTipRole);
    }
    QLabel *shown = name;
    QComboBox *list = box;
    connect(box, &QComboBox::currentIndexChanged, this,
            [shown, list] { shown->setText(list->currentData().toString()); });
    layout->addWidget(box);
    layout->addWidget(name, 1);
    return row;
}

void TpdMT100::InitNewRecord()
{
    TCustomCurrencyDocDlg::InitNewRecord();
    cbFeesChange();
}

void TpdMT100::RecordLoaded()
{
    TCustomCurrencyDocDlg::RecordLoaded();
    cbFeesChange();
}

void TpdMT100::CopyRecord()
{
    TCustomCurrencyDocDlg::CopyRecord();
    cbFeesChange();
}

void TpdMT100::DisableControls()
{
    // The transfer order stays readable and scrollable when only viewed.
}

void TpdMT100::cbFeesChange()
{
    lbFees->setText(ChargesExplanation(cbFees->currentText()));
}

void TpdMT100::RzDBEdit3ButtonClick()
{
    cbChargesAccount->setCurrentText(Dataset().text(QStringLiteral("OriginatorAccount")));
}

bool TpdMT100::CheckBeforeSave()
{
    for (TSwiftMemo *memo : {mmOriginator, mmIntermediary, mmPayThru, mmBeneficiary, mmDetails}) {
        const QString column = memo->property("column").toString();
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
    const bool purchase = docClass == DocClassVBuy;
    setObjectName(purchase ? QStringLiteral("TpdDocVBuy") : QStringLiteral("TpdDocVSell1"));
    const QString title = purchase ? QStringLiteral("Поручение на покупку иностранной валюты")
                                   : QStringLiteral("Поручение на продажу иностранной валюты");
    setWindowTitle(title);
    const AccountLists accounts = ClientAccountLists();

    auto *layout = new QVBoxLayout(panControls);
    layout->addWidget(headerRow(title.toUpper()));
    layout->addWidget(clientBlock());

    auto *accountsBox = new QWidget(panControls);
    auto *grid = new QGridLayout(accountsBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Текущий счет"), accountsBox), 0, 0);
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
                currencyOfAccount->setText(AccountCurrency(text));
                if (!purchase && Dataset().isEditing())
                    edCurrency->setText(AccountCurrency(text));
            });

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
    RzDBEdit1->installEventFilter(this);
    for (QObject *child : RzDBEdit1->children())
        child->installEventFilter(this);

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
        for (int r = 1; r <= 4; ++r)
            for (int c = 0; c < stems.size(); ++c)
                pg->addWidget(editFor(stems[c] + QString::number(r)), 2 + r, c);
        layout->addWidget(papers);
    }
    auto *contact = group(purchase ? QString() : QStringLiteral("Доп.информация"), panControls);
    auto *contactLayout = new QVBoxLayout(contact);
    contactLayout->addWidget(contactPanel(true));
    layout->addWidget(contact);
    layout->addStretch();
}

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
    setMode(0, false);
}

void TpdDocVBuy::RecordLoaded()
{
    TCustomCurrencyDocDlg::RecordLoaded();
    setMode(Dataset().value(QStringLiteral("OperType")).toInt() == 1 ? 1 : 0, false);
}

void TpdDocVBuy::RzDBEdit1Click()
{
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
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == RzDBEdit1 || watched->parent() == RzDBEdit1))
        RzDBEdit1Click();
    return TCustomCurrencyDocDlg::eventFilter(watched, event);
}

TpdDocVSell1::TpdDocVSell1(QWidget *parent) : TpdDocVBuy(parent, DocClassVSell)
{
}

// ------------------------------------------------------------- TpdDocValmove

TpdDocValmove::TpdDocValmove(QWidget *parent) : TCustomCurrencyDocDlg(DocClassValmove, parent)
{
    setObjectName(QStringLiteral("TpdDocValmove"));
    setWindowTitle(QStringLiteral("Распоряжение о списании валюты с транзитного счета"));
    const AccountLists accounts = ClientAccountLists();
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
    grid->addWidget(notice, row++, 0, 1, 4);
    line(QStringLiteral("номер"), editFor(QStringLiteral("SubDocNumber")),
         dateFor(QStringLiteral("SubDocDate")), QStringLiteral("от"));
    auto *currency = editFor(QStringLiteral("Subdoccurrency"));
    currency->setReadOnly(true);
    line(QStringLiteral("сумма зачисления"), moneyFor(QStringLiteral("subdocamount")), currency,
         QStringLiteral("код валюты"));
    auto *details = new QPlainTextEdit(panControls);
    details->setObjectName(QStringLiteral("subdocdetails"));
    details->setFixedHeight(details->fontMetrics().lineSpacing() * 3 + 12);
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
    const auto fixed = [&](const QString &text, QWidget *account = nullptr) {
        auto *label = new QLabel(text, panControls);
        label->setWordWrap(true);
        texts->addWidget(label, t, 0, 1, account ? 1 : 2);
        if (account)
            texts->addWidget(account, t, 1);
        ++t;
    };
    cbAccountRub = comboFor(QStringLiteral("accountRub"), accounts.rouble, false);
    cbAccountVal = comboFor(QStringLiteral("accountVal"), accounts.currency, false);
    cbAccountFes = comboFor(QStringLiteral("accountFes"), accounts.rouble, false);
    fixed(QStringLiteral("1. Продажу на валютном рынке осуществить по курсу банка."));
    fixed(QStringLiteral("Сумму рублевого эквивалента просим зачислить на счет "), cbAccountRub);
    fixed(QStringLiteral("2. После осуществления продажи части валютной выручки, зачислить на "
                         "текущий валютный счет "),
          cbAccountVal);
    fixed(QStringLiteral("Код операции: {VO61100} "));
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
        return false;
    }
    dialog->DocAccountID = qint32(accountId);
    dialog->DocDate = date;
    return dialog->Execute(id, mode);
}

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
