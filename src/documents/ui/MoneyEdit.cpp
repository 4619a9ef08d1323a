#include "documents/ui/MoneyEdit.h"

#include "data/AmountWords.h"
#include "documents/AmountInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

QValidator::State validatorState(AmountInput input)
{
    switch (input) {
    case AmountInput::Acceptable:
        return QValidator::Acceptable;
    case AmountInput::Intermediate:
        return QValidator::Intermediate;
    case AmountInput::Invalid:
        break;
    }
    return QValidator::Invalid;
}

} // namespace

MoneyEdit::MoneyEdit(QWidget *parent) : QDoubleSpinBox(parent)
{
    setDecimals(2);
    setRange(0, 999999999999.99);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The amount typed is kept as typed until the field is left; the grouping
    // blanks come back then.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State MoneyEdit::validate(QString &input, int &) const
{
    double value = 0;
    const AmountInput state = ReadTypedAmount(input, decimals(), minimum() < 0, &value);
    if (state == AmountInput::Acceptable && (value > maximum() || value < minimum()))
        return value > maximum() ? QValidator::Invalid : QValidator::Intermediate;
    return validatorState(state);
}

double MoneyEdit::valueFromText(const QString &text) const
{
    QString copy = text;
    double value = 0;
    ReadTypedAmount(copy, decimals(), minimum() < 0, &value);
    return value;
}

QString MoneyEdit::textFromValue(double value) const
{
    return GroupedAmountText(value);
}

void MoneyEdit::fixup(QString &) const
{
    // An incomplete amount goes back to the last whole one (correction mode).
}

void MoneyEdit::keyPressEvent(QKeyEvent *event)
{
    const QString before = lineEdit()->text();
    const bool replacing = lineEdit()->hasSelectedText();
    const QString typed = event->text();
    QDoubleSpinBox::keyPressEvent(event);
    // A character the amount cannot take leaves the text as it was.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
    if (printable && !replacing && !isReadOnly() && lineEdit()->text() == before)
        QApplication::beep();
}

QValidator::State AmountTextValidator::validate(QString &input, int &) const
{
    return validatorState(ReadTypedAmount(input, 2, true, nullptr));
}
