#pragma once

#include "modules/ui/CustDataPlug.h"

#include <QHash>
#include <QList>
#include <QSet>

class QItemSelection;
class QTableView;

// A data module that shows its rows in a grid: coloured rows, multi-row
// selection, sorting by a header click, totals and a remembered column layout.
class TCustomGridPlugin : public TCustomDataPlugin
{
    Q_OBJECT
public:
    explicit TCustomGridPlugin(QObject *parent = nullptr);

    QTableView *DataGrid() const { return m_grid; }
    // The sums of FieldsTotal after each load, in that order.
    QList<double> Totals;

    void RefreshData() override;
    void RefreshInPlace() override;
    void PrepareModule() override;
    void WriteSettings(QSettings &settings) override;
    QString OrderClause() override;
    void AfterOpen() override;
    // The sums of FieldsTotal over the rows just loaded: one aggregate query
    // over the list's statement. A module that knows a cheaper way to the
    // same sums gives them instead.
    virtual QList<double> ListTotals();
    void ForEachSelected(const RowCallback &callback) override;
    virtual void FocusGrid();

    // Marks every row as selected.
    void SelectAllRows();
    // The selected rows in the order they were selected.
    QList<int> selectedRowsInOrder() const;
    // Shows the column dialog ("Настройка таблицы").
    void EditColumns();
    // Sorts by a model column (as a header click does): ascending first,
    // descending on a second click on the same column.
    void sortByColumn(int column);

protected:
    // The settings group of the grid's columns.
    QString gridKey() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ColumnState
    {
        bool hidden = false;
        int width = 0;
    };
    void buildColumns();
    void applyColumnSettings();
    void sizeUnmeasuredColumns();
    void widenToVisibleRows();
    int widestColumn() const;
    QString fieldName(int column) const;
    void captureColumns();
    void restoreColumns();
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

    QTableView *m_grid;
    QString m_sortField;
    bool m_sortDescending = false;
    bool m_sortingOn = false;
    bool m_columnsBuilt = false;
    QList<int> m_selectionOrder;           // selected rows, in the order the user chose them
    QHash<QString, ColumnState> m_columns; // by field name, kept across loads
    QSet<QString> m_unmeasured; // columns whose width no row and no user has set yet
    QSet<QString> m_userWidths; // columns whose width the user chose (dragged or typed)
    bool m_settingWidths = false; // widths being set by the program, not the user
    class QMenu *m_popup;
};
