#pragma once

#include <QDialog>

class DataRecord;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

// Fills a code list from a reference table: an empty entry first, then one
// entry per row showing "Code Description" with the code as its data.
void FillCodeList(QComboBox *list, const QString &sql,
                  const QString &codeColumn = QStringLiteral("Code"));

// The budget-payment fields (101, 104-110) of the caller's own record. The
// record is changed directly when the dialog closes; there is no Cancel.
class TdgTax : public QDialog
{
    Q_OBJECT
public:
    TdgTax(DataRecord &record, QWidget *parent = nullptr);

    QComboBox *lcbCodeStp;
    QLineEdit *eF104;
    QLabel *lF104Description;
    QLineEdit *eF105;
    QComboBox *cb106;
    QLineEdit *eF107;
    QLineEdit *eF108;
    QLineEdit *eF109;
    QComboBox *cb110;

    // Shows the description of the code typed into eF104 (a code not in the
    // list keeps the description shown before).
    void eF104Exit();
    void eF104ButtonClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataRecord &m_record;
    bool m_prepared = false;
};

// Runs the tax dialog on the record.
void EditTaxFields(DataRecord &record, QWidget *parent = nullptr);

// The budget classification codes as a tree; after OK code holds the chosen one.
class TdgSelectF104 : public QDialog
{
    Q_OBJECT
public:
    explicit TdgSelectF104(const QString &code, QWidget *parent = nullptr);

    QTreeWidget *Tree() const { return m_tree; }
    // The code of the selected node ("" when none).
    QString SelectedCode() const;

private:
    QTreeWidget *m_tree;
};

// The picker; false when cancelled.
bool SelectF104(QString &code, QWidget *parent = nullptr);
