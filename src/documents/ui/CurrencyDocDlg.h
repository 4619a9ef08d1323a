#pragma once

#include "documents/ui/CustDDlg.h"

#include <QPlainTextEdit>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QDateEdit;
class QVBoxLayout;

// A field of SWIFT text: Latin capitals and the allowed punctuation only,
// lines of at most 35 characters, 200 in all, upper-cased when left.
class TSwiftMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TSwiftMemo(const QString &column, QWidget *parent = nullptr);
    // The value as stored: lines separated by CR LF.
    QString value() const;
    void setValue(const QString &value);
    // Puts the caret at a line and position, both from 1.
    void moveCaret(int line, int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void CheckStrLengthOnChange();
    bool m_cutting = false;
};

// What the four currency dialogs share: the columns shown in lists and
// SWIFT fields, the client block and contact panel, the number and date,
// and the class's rules of new, copied, loaded and saved documents.
class TCustomCurrencyDocDlg : public TCustomDataDocDlg
{
    Q_OBJECT
public:
    explicit TCustomCurrencyDocDlg(int docClass, QWidget *parent = nullptr);

    void InitNewRecord() override;
    void RecordLoaded() override;
    void CopyRecord() override;
    void BeforeSave() override;

    QSpinBox *edDocNumber;
    QDateEdit *edTheDate;

protected:
    // A drop-down shown with the column's value; editable ones take any text.
    QComboBox *comboFor(const QString &column, const QStringList &items, bool editable);
    TSwiftMemo *memoFor(const QString &column);
    QLineEdit *editFor(const QString &column, int maxLength = 0);
    QDoubleSpinBox *moneyFor(const QString &column);
    QDateEdit *dateFor(const QString &column);
    // The header row: heading, number and date.
    QWidget *headerRow(const QString &heading);
    // The client's name, OKPO, INN and address, read-only.
    QWidget *clientBlock();
    // The contact of the person responsible for the deal.
    QWidget *contactPanel(bool withFax);
    // Values of the record shown in the unbound controls and back.
    virtual void showValues();
    virtual void storeValues();
    // A bold, centred heading; a framed group with its title.
    static QLabel *heading(const QString &text, QWidget *parent);
    static QGroupBox *group(const QString &title, QWidget *parent);

private:
    QList<QPair<QComboBox *, QString>> m_combos;
    QList<TSwiftMemo *> m_memos;
    QList<QDateEdit *> m_dates;
};

