/*
 * Builds the shared parts of currency document dialogs and moves their values between widgets and
 * the dataset. TSwiftMemo is a multi-line editor that filters keys through SwiftKey, limits line
 * and total length, and returns its text with CRLF breaks. TCustomCurrencyDocDlg creates its
 * widgets on panControls. Line edits, money fields and the header fields go through bind, while
 * combo boxes, memos and dates are kept in lists that showValues fills from the dataset and
 * storeValues writes back. The record hooks call the base class, then the currency document
 * function for DocClassCode, and then refresh the widgets.
 */
#include "documents/ui/CurrencyDocDlg.h"

#include "documents/ui/MoneyEdit.h"
#include "widgets/CommandRunner.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "documents/CurrencyDocuments.h"
#include "documents/DocumentRules.h"
#include "widgets/DateField.h"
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

// Turns every line break into CRLF: "a\rb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc". CRLF is
// changed to LF first so that it is not doubled.
QString crlf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

// A bold, centred label, used by headerRow as the document's title.
QLabel *TCustomCurrencyDocDlg::heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QGroupBox *TCustomCurrencyDocDlg::group(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    return box;
}

// ---------------------------------------------------------------- TSwiftMemo

TSwiftMemo::TSwiftMemo(const QString &column, QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("mm") + column);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFontMetrics metrics(font());
    // The minimum width is half the advance of SwiftLineLength + 2 'W' characters plus 40 pixels;
    // the height fits four lines plus 12 pixels.
    setMinimumWidth(metrics.horizontalAdvance(QString(SwiftLineLength + 2, u'W')) / 2 + 40);
    setFixedHeight(metrics.lineSpacing() * 4 + 12);
    // Every change, typed or pasted, goes through the length check.
    connect(this, &QPlainTextEdit::textChanged, this, &TSwiftMemo::CheckStrLengthOnChange);
}

// The text leaves the editor with CRLF breaks, and storeValues compares it with the dataset in
// that form.
QString TSwiftMemo::value() const
{
    return crlf(toPlainText());
}

void TSwiftMemo::setValue(const QString &value)
{
    // m_cutting stops CheckStrLengthOnChange from cutting a value loaded from the dataset. CRLF
    // becomes LF for the editor.
    m_cutting = true;
    setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_cutting = false;
}

// line and position count from 1. A line past the end does nothing, and a position of 0 or less
// means the start of the line. One character is selected.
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
    // Keys without text (arrows, function keys), Ctrl or Alt shortcuts and read-only editors go to
    // the default handling.
    if (text.isEmpty() || command || isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = text.front();
    // Character 13 is Enter, which goes on to SwiftKey along with printable characters.
    if (!typed.isPrint() && typed != QChar(13)) {
        QPlainTextEdit::keyPressEvent(event); // Backspace, Delete, Escape
        return;
    }
    // SwiftKey gives the character to insert; a null result swallows the key.
    const QChar key = SwiftKey(typed);
    if (key.isNull()) {
        event->accept();
        return;
    }
    // Enter is left to the editor so that it starts a new line.
    if (key == QChar(13)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Inserted at the caret in place of any selection; textChanged then runs the length check.
    insertPlainText(QString(key));
}

// On leaving the field: the whole value in capitals, Cyrillic too.
void TSwiftMemo::focusOutEvent(QFocusEvent *event)
{
    const QString text = toPlainText();
    // Only an editable field whose text changes when upper-cased is rewritten. setValue keeps the
    // length check off during the rewrite, and the caret is put back, clamped to the new length.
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
    // Set while this method or setValue replaces the text, because setPlainText fires textChanged
    // again.
    if (m_cutting)
        return;
    QString text = toPlainText();
    int caret = textCursor().position();
    // CutSwiftLine reports whether it changed the text.
    bool changed = CutSwiftLine(text, caret);
    if (text.size() > SwiftTextLength) {
        // What went beyond the limit is what was just entered before the caret.
        const int excess = int(text.size()) - SwiftTextLength;
        // Example: with the text 3 characters over and the caret at 50, characters 47 to 49 are
        // removed and the caret moves to 47. When the caret is closer to the start than the
        // excess, truncate cuts whatever is still over the limit.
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
    // The caret is clamped to the new text.
    cursor.setPosition(qMin(caret, int(text.size())));
    setTextCursor(cursor);
    m_cutting = false;
}

// ----------------------------------------------------- TCustomCurrencyDocDlg

TCustomCurrencyDocDlg::TCustomCurrencyDocDlg(int docClass, QWidget *parent)
    : TCustomDataDocDlg(parent)
{
    // The number's range is 0 to 99999. The number and date are bound to DocNumber and TheDate,
    // and headerRow later moves them into its row.
    DocClassCode = docClass;
    edDocNumber = new QSpinBox(panControls);
    edDocNumber->setObjectName(QStringLiteral("edDocNumber"));
    edDocNumber->setRange(0, 99999);
    bind(edDocNumber, QStringLiteral("DocNumber"));
    edTheDate = new TDateField(panControls);
    edTheDate->setObjectName(QStringLiteral("edTheDate"));
    edTheDate->setCalendarPopup(true);
    edTheDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    bind(edTheDate, QStringLiteral("TheDate"));
}

// Combos are not bound: showValues and storeValues walk the box and column pairs kept in m_combos.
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

// The column is kept as a property, which showValues and storeValues read back.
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
    // A maxLength of 0 or less leaves the editor's default limit.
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
    auto *date = new TDateField(panControls);
    date->setObjectName(column);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setSpecialValueText(QStringLiteral(" "));
    // The lowest date stands for no date: shown blank and stored as NULL.
    date->setMinimumDate(QDate(1899, 12, 30));
    // A new date field starts blank.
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
    // The heading takes all spare width. The number and date fields built in the constructor are
    // moved from panControls into this row.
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
    // Two columns: the name and the address beside the codes.
    auto *box = group(QStringLiteral("Клиент"), panControls);
    auto *columns = new QHBoxLayout(box);
    auto *left = new QFormLayout;
    auto *right = new QFormLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    // Each value is a selectable, word-wrapped label, bound to its column and named "lb" plus the
    // column.
    const auto shown = [this, box](QFormLayout *form, const QString &caption,
                                   const QString &column) {
        auto *label = new QLabel(box);
        label->setObjectName(QStringLiteral("lb") + column);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        bind(label, column);
        form->addRow(caption, label);
    };
    shown(left, QStringLiteral("Наименование"), QStringLiteral("Originator"));
    shown(left, QStringLiteral("Адрес"), QStringLiteral("Address"));
    shown(right, QStringLiteral("ОКПО"), QStringLiteral("OKPO"));
    shown(right, QStringLiteral("ИНН"), QStringLiteral("OriginatorINN"));
    return box;
}

QWidget *TCustomCurrencyDocDlg::contactPanel(bool withFax)
{
    auto *box = new QWidget(panControls);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The caption spans two rows beside the name and phone fields. The edits created on
    // panControls are reparented into box when the grid takes them.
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
        // An editable combo takes the text as it stands.
        if (box->isEditable()) {
            box->setCurrentText(value);
            continue;
        }
        int index = box->findText(value);
        // A value not in the list is appended, so it is shown and later saved unchanged. An empty
        // value not in the list leaves the current choice.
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
        // A null or invalid date shows as the blank minimum date.
        date->setDate(value.isValid() ? value : date->minimumDate());
    }
}

void TCustomCurrencyDocDlg::storeValues()
{
    // Nothing is written unless the dataset is being edited.
    if (!Dataset().isEditing())
        return;
    for (const auto &[box, column] : std::as_const(m_combos)) {
        // Disabled combos are skipped, and only values that differ are written, so unchanged
        // columns are not set again.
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
    // Defaults are set after the base initialisation and shown at once.
    InitCurrencyDocument(Dataset(), DocClassCode, DocAccountID);
    showValues();
}

void TCustomCurrencyDocDlg::RecordLoaded()
{
    TCustomDataDocDlg::RecordLoaded();
    // Derived values are recomputed after loading, before the widgets are filled.
    RecomputeCurrencyDocument(Dataset(), DocClassCode);
    showValues();
}

void TCustomCurrencyDocDlg::CopyRecord()
{
    TCustomDataDocDlg::CopyRecord();
    // Copies the record, then adjusts it for the document class; the widgets are not refilled
    // here.
    CopyCurrencyDocument(Dataset(), DocClassCode);
}

void TCustomCurrencyDocDlg::BeforeSave()
{
    // Widget values reach the dataset before PrepareCurrencyDocumentSave reads it.
    storeValues();
    PrepareCurrencyDocumentSave(Dataset(), DocClassCode);
}

