#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;
class RowModel;

// A picker over earlier beneficiaries or payment templates: a name filter,
// a grid and OK; SelectedID() gives the row chosen.
class TdgPayeePicker : public QDialog
{
    Q_OBJECT
public:
    explicit TdgPayeePicker(QWidget *parent = nullptr);

    // Lists the rows whose beneficiary holds the filter text.
    void Search();
    // The #ID of the current row, 0 when none.
    qint64 SelectedID() const;

    QLineEdit *edFilter;
    QPushButton *bFind;
    QPushButton *bReset;
    QPushButton *bOK;
    QTableView *DataGrid;

protected:
    // The statement for the filter text (empty: every row).
    virtual QString SearchSql(const QString &filter) const = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Search from a button or key: a failure shows one box and leaves the dialog open.
    void searchCommand();
    RowModel *m_rows;
};

// The beneficiaries of the client's own earlier payments.
class TdgBeneficiary : public TdgPayeePicker
{
    Q_OBJECT
public:
    explicit TdgBeneficiary(QWidget *parent = nullptr);

protected:
    QString SearchSql(const QString &filter) const override;
};

// The stored payment templates.
class TdgDocTemplates : public TdgPayeePicker
{
    Q_OBJECT
public:
    explicit TdgDocTemplates(QWidget *parent = nullptr);

protected:
    QString SearchSql(const QString &filter) const override;
};

// Runs a picker; the chosen #ID (above 0) or 0.
qint64 PickPayee(TdgPayeePicker &picker);
