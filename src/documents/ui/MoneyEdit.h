#pragma once

#include <QDoubleSpinBox>
#include <QValidator>

// The money field of every document dialog and certificate grid: two
// decimals, digits grouped by blanks with "." as the point ("17 507.00", as
// the lists and the printed forms write amounts). A "." typed on the numeric
// keypad and a "," typed on the keyboard are both the decimal point; a key
// that cannot go into the amount is refused with a beep, never dropped
// silently.
class MoneyEdit : public QDoubleSpinBox
{
    Q_OBJECT
public:
    // An amount of 0 up to the largest a document holds.
    explicit MoneyEdit(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString &input) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The same reading for a money column kept as text (a line edit in a grid):
// "," becomes "." while typing, two decimals at most.
class AmountTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
