#pragma once

#include "directory/ed807.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class RowModel;

// The bank search dialog: finds banks of the directory by BIC or by name and
// gives back the BIC of the row chosen.
class TdgSelectBIC : public QDialog
{
    Q_OBJECT
public:
    explicit TdgSelectBIC(QWidget *parent = nullptr);
    ~TdgSelectBIC() override;

    // Lists the banks whose BIC or name holds the search text; the text is
    // shown as searched (quotes removed, Latin letters upper-cased).
    void Search();
    BankSearchMode searchMode() const;
    void setSearchMode(BankSearchMode mode);
    void setSearchText(const QString &text);
    // The BIC of the current row; empty when no row is current.
    QString SelectedBIC() const;

    QLineEdit *edSearch() const { return m_search; }
    QTableView *DataGrid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void focusMoved(QWidget *now);
    bool focusInSearchControls(const QWidget *widget) const;
    void searchAndFocusGrid();

    QGroupBox *m_modeBox;
    QButtonGroup *m_mode;
    QLineEdit *m_search;
    QTableView *m_grid;
    RowModel *m_rows;
    QPushButton *m_ok;
};

// What the payment order and the template editor do: the dialog searches the
// BIC typed so far and, on OK, puts the chosen bank's BIC into bic.
bool SelectBankBIC(QWidget *parent, QString &bic);
