/*
 * Shows the data module's rows in a QTableView and manages its columns, sorting and multi-row
 * selection. RefreshData wraps the base reload: it records each column's hidden state and width,
 * reloads, then either builds the columns from the user's saved settings (first load with columns)
 * or puts the recorded state back. Widths are tracked by field name as either the program's (set
 * while m_settingWidths is true) or the user's, and columns without a usable width stay in
 * m_unmeasured until a load with rows sizes them. WriteSettings saves those choices under
 * GRID/<field>. Header clicks pick the field that OrderClause returns and reload. The selection
 * order is kept so that ForEachSelected visits rows in the order the user picked them.
 */
#include "modules/ui/CustGridPlug.h"
#include "data/UserSettings.h"

#include "data/Settings.h"
#include "widgets/CommandRunner.h"
#include "modules/ColumnCaptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

// The record commands are looked up by object name and shared with the popup, the double click and
// Enter, so all of them run the same handlers as the toolbar.
TCustomGridPlugin::TCustomGridPlugin(QObject *parent) : TCustomDataPlugin(parent)
{
    m_grid = new QTableView(m_body);
    m_grid->setObjectName(QStringLiteral("DataGrid"));
    m_grid->setModel(Dataset());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setAlternatingRowColors(false);
    m_grid->setWordWrap(false);
    // Rows are the font height plus 6 pixels, so a 16-pixel font gives 22-pixel rows.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { color: teal; }"));
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_body->layout()->addWidget(m_grid);

    QAction *all = new QAction(m_panel->style()->standardIcon(QStyle::SP_DialogYesButton),
                               QStringLiteral("Выделить все"), this);
    all->setObjectName(QStringLiteral("bSelectAll"));
    all->setToolTip(QStringLiteral("Выделить все записи"));
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    all->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the panel is what lets its Ctrl+A shortcut fire while the focus is
    // anywhere inside the panel.
    m_panel->addAction(all);
    // Select-all sits on the toolbar just before Refresh.
    ControlHolder()->insertAction(action("bRefresh"), all);
    QAction *columns = new QAction(QStringLiteral("Настройка таблицы"), this);
    columns->setObjectName(QStringLiteral("mTableproperties"));
    // Only menus titled "Список" get the two commands; a module without such a menu reaches
    // "Настройка таблицы" nowhere else.
    for (QMenu *menu : menus()) {
        if (menu->title() == u"Список") {
            menu->addAction(all);
            menu->addAction(columns);
        }
    }
    // Each handler goes through runCommand, so a database error raised while sorting, selecting or
    // applying column settings goes to the error box.
    connect(all, &QAction::triggered, this, [this] { runCommand([this] { SelectAllRows(); }); });
    connect(columns, &QAction::triggered, this, [this] { runCommand([this] { EditColumns(); }); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { runCommand([this, section] { sortByColumn(section); }); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { action("bEditRecord")->trigger(); });
    // Enter opens the current record as a double click does.
    m_grid->installEventFilter(this);
    // The right-click menu offers the record commands of the module.
    m_popup = new QMenu(m_grid);
    m_popup->setObjectName(QStringLiteral("pmGrid"));
    for (const char *name : {"bNewRecord", "bEditRecord", "bDeleteRecord", "bDuplicateRecord"})
        m_popup->addAction(action(name));
    m_popup->addSeparator();
    m_popup->addAction(action("bRefresh"));
    m_popup->addAction(action("bPrint"));
    m_popup->addAction(all);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_popup->popup(m_grid->viewport()->mapToGlobal(at));
    });
    // The guard flag tells the program's resizes from the user's: a user resize leaves
    // m_unmeasured, so its width is saved, and joins m_userWidths, so widenToVisibleRows no longer
    // touches it.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column) {
                // A width the user chose is his, also on an empty list.
                if (!m_settingWidths) {
                    m_unmeasured.remove(fieldName(column));
                    m_userWidths.insert(fieldName(column));
                }
            });
    // The grid keeps one selection model across loads of its rows.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // An invalid index means no current row, passed on as -1.
                setCurrentRow(current.isValid() ? current.row() : -1);
            });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TCustomGridPlugin::selectionChanged);
}

QString TCustomGridPlugin::gridKey() const
{
    // applyColumnSettings reads each column from gridKey()/<field>, using the keys Visible,
    // Caption, Alignment, Width and WidthByUser that WriteSettings writes.
    return FormsKey(formName()) + QStringLiteral("/GRID");
}

bool TCustomGridPlugin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is consumed (true), so the view does not handle Return or Enter itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            action("bEditRecord")->trigger();
            return true;
        }
    }
    return TCustomDataPlugin::eventFilter(watched, event);
}

QString TCustomGridPlugin::fieldName(int column) const
{
    // A column with no field gives an empty name, and all such columns share that one key in the
    // width sets.
    const int field = Dataset()->fieldOfColumn(column);
    return field < 0 ? QString() : Dataset()->fields()[size_t(field)].name;
}

void TCustomGridPlugin::PrepareModule()
{
    TCustomDataPlugin::PrepareModule();
    m_grid->setFrameShape(QFrame::NoFrame);
    // Sorting is off until the module is prepared: header clicks are ignored and OrderClause stays
    // empty before then.
    m_sortingOn = true;
}

void TCustomGridPlugin::RefreshData()
{
    if (!Active)
        return;
    // Row numbers refer to the rows of the previous load, so the pick order is dropped.
    m_selectionOrder.clear();
    // Records the hidden state and width of each column by field name. After the reload,
    // restoreColumns puts them back on the columns with the same field, wherever those now stand.
    captureColumns();
    // Every width set while loading is the program's, not the user's.
    const QScopedValueRollback guard(m_settingWidths, true);
    TCustomDataPlugin::RefreshData();
    // Columns are built from the saved settings once, on the first load that returns columns. If
    // that load returns none, building is retried on the next refresh.
    if (!m_columnsBuilt && Dataset()->columnCount() > 0)
        buildColumns();
    else
        restoreColumns();
    // Columns sized on an empty list get their width from the first rows.
    if (Dataset()->rowCount() > 0 && !m_unmeasured.isEmpty())
        sizeUnmeasuredColumns();
    widenToVisibleRows();
    // The first row is current but not selected: a selection is the user's.
    if (Dataset()->rowCount() > 0)
        m_grid->selectionModel()->setCurrentIndex(Dataset()->index(0, 0),
                                                  QItemSelectionModel::NoUpdate);
    // A reload asked for from the toolbar (a date being typed) leaves the
    // focus where the user is.
    QWidget *focus = QApplication::focusWidget();
    // The focus moves to the grid only when nothing has it or it is outside the toolbar area.
    if (!focus || !ControlHolder()->isAncestorOf(focus))
        FocusGrid();
}

void TCustomGridPlugin::RefreshInPlace()
{
    if (!Active)
        return;
    // The key, column and scroll position are taken before the reload, which makes row 0 current.
    const qint64 id = SelectedID;
    // With no current index the column is -1; it is clamped to the first column.
    const int column = qMax(0, m_grid->currentIndex().column());
    const int scrolled = m_grid->verticalScrollBar()->value();
    RefreshData();
    // Without a key or a field to match it against, the list stays on row 0 as RefreshData left
    // it, and the same happens when no reloaded row has the key.
    if (id == 0 || Props.FieldID.isEmpty())
        return;
    for (int row = 0; row < Dataset()->rowCount(); ++row) {
        // Example: SelectedID 57 found at row 12 becomes current in the same column, with the old
        // scroll offset put back, and no row is selected.
        if (Dataset()->value(row, Props.FieldID).toLongLong() == id) {
            m_grid->selectionModel()->setCurrentIndex(Dataset()->index(row, column),
                                                      QItemSelectionModel::NoUpdate);
            m_grid->verticalScrollBar()->setValue(scrolled);
            return;
        }
    }
}

void TCustomGridPlugin::FocusGrid()
{
    if (m_grid->isVisible())
        m_grid->setFocus();
}

void TCustomGridPlugin::buildColumns()
{
    // The flag is set first so that every later RefreshData restores the columns instead of
    // rebuilding them.
    m_columnsBuilt = true;
    applyColumnSettings();
}


void TCustomGridPlugin::applyColumnSettings()
{
    UserSettings settings;
    const QScopedValueRollback guard(m_settingWidths, true);
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        const QString field = fieldName(c);
        settings.beginGroup(gridKey() + QLatin1Char('/') + field);
        // A column with no stored value is visible, and its caption falls back to
        // DefaultColumnCaption.
        m_grid->setColumnHidden(c, !settings.value(QStringLiteral("Visible"), true).toBool());
        const QString caption =
            settings
                .value(QStringLiteral("Caption"),
                       DefaultColumnCaption(Props.ViewDataObject, field))
                .toString();
        Dataset()->setHeaderData(c, Qt::Horizontal, caption);
        bool known = false;
        // A missing Alignment gives an invalid value, so known stays false and the data set keeps
        // its own alignment.
        const int alignment = settings.value(QStringLiteral("Alignment")).toInt(&known);
        if (known)
            Dataset()->setAlignment(c, Qt::Alignment(alignment));
        const int width = settings.value(QStringLiteral("Width"), -1).toInt();
        // A stored width of 0 or below, or none, leaves the column to sizeUnmeasuredColumns.
        if (width > 0)
            m_grid->setColumnWidth(c, width);
        else
            m_unmeasured.insert(field);
        // WidthByUser counts only together with a stored width.
        if (width > 0 && settings.value(QStringLiteral("WidthByUser"), false).toBool())
            m_userWidths.insert(field);
        settings.endGroup();
    }
    sizeUnmeasuredColumns();
}

void TCustomGridPlugin::sizeUnmeasuredColumns()
{
    // As wide as the rows read so far need, at most 40 characters. Widths
    // measured on an empty list only fit the captions: they stay unmeasured,
    // are not saved, and the first load with rows measures them again.
    const bool rows = Dataset()->rowCount() > 0;
    // The cap is 40 average characters, e.g. 280 pixels for a 7-pixel average width.
    const int widest = widestColumn();
    const QScopedValueRollback guard(m_settingWidths, true);
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        if (!m_unmeasured.contains(fieldName(c)))
            continue;
        m_grid->resizeColumnToContents(c);
        // The content width gets 8 pixels of padding, e.g. 120 becomes 128, and is capped at
        // widest.
        m_grid->setColumnWidth(c, qMin(m_grid->columnWidth(c) + 8, widest));
        if (rows)
            m_unmeasured.remove(fieldName(c));
    }
}

int TCustomGridPlugin::widestColumn() const
{
    return 40 * QFontMetrics(m_grid->font()).averageCharWidth();
}

// A width the program chose grows, up to 40 characters, when the rows on
// screen hold a longer text than those it was measured on (a status that
// became "На отправке" where the first rows said "Новый"). A width the user
// chose stays as he left it. Only the rows on screen are measured, so a
// long list reads as fast as a short one.
void TCustomGridPlugin::widenToVisibleRows()
{
    const int rowCount = Dataset()->rowCount();
    if (rowCount == 0)
        return;
    // rowAt returns -1 where no row is, so an empty top falls back to row 0.
    const int first = qMax(0, m_grid->rowAt(0));
    int last = m_grid->rowAt(m_grid->viewport()->height() - 1);
    // When the rows end above the viewport's bottom, 61 rows are measured at most. Example: 10
    // rows in a tall view give last = min(9, 60) = 9.
    if (last < 0)
        last = qMin(rowCount - 1, first + 60);
    const int widest = widestColumn();
    // Called from RefreshData, whose guard marks these widths as the program's.
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        // Hidden columns and the user's widths are left as they are.
        if (m_grid->isColumnHidden(c) || m_userWidths.contains(fieldName(c)))
            continue;
        int needed = 0;
        for (int row = first; row <= last; ++row)
            needed = qMax(needed, m_grid->sizeHintForIndex(Dataset()->index(row, c)).width());
        needed = qMin(needed + 8, widest);
        // Columns only grow here and never shrink.
        if (needed > m_grid->columnWidth(c))
            m_grid->setColumnWidth(c, needed);
    }
}

void TCustomGridPlugin::captureColumns()
{
    if (!m_columnsBuilt)
        return;
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        const QString field = Dataset()->fields()[size_t(Dataset()->fieldOfColumn(c))].name;
        // A later capture of the same field replaces the earlier one.
        m_columns.insert(field, {m_grid->isColumnHidden(c), m_grid->columnWidth(c)});
    }
}

void TCustomGridPlugin::restoreColumns()
{
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        const QString field = Dataset()->fields()[size_t(Dataset()->fieldOfColumn(c))].name;
        const auto it = m_columns.constFind(field);
        if (it == m_columns.constEnd())
            continue;
        m_grid->setColumnHidden(c, it->hidden);
        // A recorded width of 0 is not applied; only the hidden state is.
        if (it->width > 0)
            m_grid->setColumnWidth(c, it->width);
    }
}

void TCustomGridPlugin::WriteSettings(QSettings &settings)
{
    TCustomDataPlugin::WriteSettings(settings);
    // The settings arrive in the module's group; the columns live below it.
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        const QString field = Dataset()->fields()[size_t(Dataset()->fieldOfColumn(c))].name;
        settings.beginGroup(QStringLiteral("GRID/") + field);
        settings.setValue(QStringLiteral("Visible"), !m_grid->isColumnHidden(c));
        settings.setValue(QStringLiteral("Caption"),
                          Dataset()->headerData(c, Qt::Horizontal).toString());
        settings.setValue(QStringLiteral("Alignment"), int(Dataset()->alignment(c)));
        // An unmeasured width is removed instead of saved, so the next start measures the column
        // again.
        if (m_unmeasured.contains(field))
            settings.remove(QStringLiteral("Width"));
        else
            settings.setValue(QStringLiteral("Width"), m_grid->columnWidth(c));
        settings.setValue(QStringLiteral("WidthByUser"), m_userWidths.contains(field));
        settings.endGroup();
    }
}

QString TCustomGridPlugin::OrderClause()
{
    if (!m_sortingOn || m_sortField.isEmpty())
        return QString();
    // Example: field Date sorted descending gives "[Date] DESC".
    return QLatin1Char('[') + m_sortField +
           (m_sortDescending ? QStringLiteral("] DESC") : QStringLiteral("] ASC"));
}

void TCustomGridPlugin::sortByColumn(int column)
{
    const int field = Dataset()->fieldOfColumn(column);
    if (field < 0 || !m_sortingOn)
        return;
    const QString name = Dataset()->fields()[size_t(field)].name;
    // Clicking the sorted field again flips the direction, and another field starts ascending.
    // Example: Name gives ASC, Name again gives DESC, then Date gives Date ASC.
    m_sortDescending = name == m_sortField ? !m_sortDescending : false;
    m_sortField = name;
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, m_sortDescending ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder);
    // The reload is what applies the new order to the rows.
    RefreshData();
}

void TCustomGridPlugin::AfterOpen()
{
    // Totals is recomputed after every open from the data set's totals for Props.FieldsTotal.
    Totals = ListTotals();
}

QList<double> TCustomGridPlugin::ListTotals()
{
    return Dataset()->totals(Props.FieldsTotal);
}

void TCustomGridPlugin::selectionChanged(const QItemSelection &selected,
                                         const QItemSelection &deselected)
{
    // Rows keep their places until the next load, which clears the order.
    QSet<int> gone;
    // indexes() lists every cell, so one row arrives once per column; the sets reduce that to
    // rows.
    for (const QModelIndex &index : deselected.indexes())
        gone.insert(index.row());
    if (!gone.isEmpty())
        m_selectionOrder.removeIf([&gone](int row) { return gone.contains(row); });
    QSet<int> known(m_selectionOrder.cbegin(), m_selectionOrder.cend());
    for (const QModelIndex &index : selected.indexes()) {
        if (!known.contains(index.row())) {
            known.insert(index.row());
            m_selectionOrder.append(index.row());
        }
    }
}

QList<int> TCustomGridPlugin::selectedRowsInOrder() const
{
    // A row deselected through one of its cells only is still checked here.
    QList<int> rows;
    for (int row : m_selectionOrder) {
        // With no parent given, the row counts only if it is selected across the whole top-level
        // row.
        if (m_grid->selectionModel()->isRowSelected(row, QModelIndex()))
            rows.append(row);
    }
    return rows;
}

void TCustomGridPlugin::ForEachSelected(const RowCallback &callback)
{
    BusyCursor busy;
    const QList<int> rows = selectedRowsInOrder();
    // With zero or one selected row, the callback runs once for SelectedID. The busy cursor is put
    // back before it, so only a walk over several rows shows it.
    if (rows.size() <= 1) {
        // One highlighted row is the current one: no selection of several.
        SelectionMode = false;
        busy.restore();
        callback(SelectedID);
        return;
    }
    // A row that fails ends the walk; the hourglass, the selection state and
    // the current row are put back all the same.
    struct Restore
    {
        TCustomGridPlugin *grid;
        int row;
        ~Restore()
        {
            grid->setCurrentRow(row);
            grid->SelectionMode = false;
        }
    } restore{this, currentRow()};
    // SelectionMode stays true for the whole walk, so each callback can tell it is one of several.
    SelectionMode = true;
    for (int row : rows) {
        // The callback reads SelectedID, so setCurrentRow must bring it to the row being visited.
        setCurrentRow(row);
        callback(SelectedID);
    }
}

void TCustomGridPlugin::SelectAllRows()
{
    // The remaining rows are loaded first, so selectAll covers the whole list and not only the
    // rows read so far.
    Dataset()->fetchAll();
    m_grid->selectAll();
}

namespace {

// The entries appear in this order in each row's combo box. An alignment equal to none of them,
// such as one with a vertical flag added, leaves the box on "Слева", and OK writes that back.
const std::pair<Qt::Alignment, const char16_t *> kAlignments[] = {
    {Qt::AlignLeft, u"Слева"}, {Qt::AlignHCenter, u"По центру"}, {Qt::AlignRight, u"Справа"}};

} // namespace

void TCustomGridPlugin::EditColumns()
{
    QDialog dialog(m_panel);
    dialog.setObjectName(QStringLiteral("dgColumns"));
    dialog.setWindowTitle(QStringLiteral("Настройка таблицы"));
    // The dialog has one row per data column in model order, hidden columns included, with four
    // setting columns.
    auto *table = new QTableWidget(Dataset()->columnCount(), 4, &dialog);
    table->setObjectName(QStringLiteral("ColumnTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Показывать"), QStringLiteral("Заголовок"),
                                      QStringLiteral("Ширина"), QStringLiteral("Выравнивание")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        auto *visible = new QCheckBox(table);
        visible->setChecked(!m_grid->isColumnHidden(c));
        table->setCellWidget(c, 0, visible);
        table->setItem(c, 1,
                       new QTableWidgetItem(Dataset()->headerData(c, Qt::Horizontal).toString()));
        auto *width = new QSpinBox(table);
        width->setRange(10, 2000);
        // A width below 10, such as a column that reports 0, shows as 10 and is written back as 10
        // on OK.
        width->setValue(qMax(10, m_grid->columnWidth(c)));
        table->setCellWidget(c, 2, width);
        auto *alignment = new QComboBox(table);
        for (const auto &[flag, text] : kAlignments) {
            alignment->addItem(QString::fromUtf16(text), int(flag));
            if (Dataset()->alignment(c) == flag)
                alignment->setCurrentIndex(alignment->count() - 1);
        }
        table->setCellWidget(c, 3, alignment);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(620, 420);
    // Cancel leaves every column as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (int c = 0; c < Dataset()->columnCount(); ++c) {
        m_grid->setColumnHidden(c, !static_cast<QCheckBox *>(table->cellWidget(c, 0))->isChecked());
        Dataset()->setHeaderData(c, Qt::Horizontal, table->item(c, 1)->text());
        // These widths are set outside the guard, so any column whose width changes here counts as
        // the user's.
        m_grid->setColumnWidth(c, static_cast<QSpinBox *>(table->cellWidget(c, 2))->value());
        Dataset()->setAlignment(
            c, Qt::Alignment(
                   static_cast<QComboBox *>(table->cellWidget(c, 3))->currentData().toInt()));
    }
}
