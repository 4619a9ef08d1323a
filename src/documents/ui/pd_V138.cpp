/*
 * Edits a certificate of one of two kinds: header fields bound to a table row, plus two in-memory
 * grids for its rows and notes. Each grid joins a TCertificateDetailModel, which holds a list of
 * detail records with at most one row in edit, to a table view, a toolbar of navigator commands
 * and a band header that paints group captions over the column headers. DetailDelegate picks each
 * cell's editor by column type and hands values to the model's setData, which opens the row for
 * editing. Posting sorts the rows by number; cancelling restores the edited row or drops the
 * appended one. On OK, postRecord first commits any open editor in both grids, then passes header,
 * rows and notes to SaveCertificate together.
 */
#include "documents/ui/pd_V138.h"

#include "data/AmountWords.h"
#include "data/Query.h"
#include "documents/AmountInput.h"
#include "documents/ui/MoneyEdit.h"
#include "widgets/CommandRunner.h"
#include "widgets/DateField.h"

#include <QAction>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Type = CertificateColumn::Type;

// Used for both the shown text and the date editors, so typed and shown dates read alike.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The editors of the grid's cells: a spin box for numbers, a date editor
// for dates, a money editor, and a line limited to the column's length.
class DetailDelegate : public QStyledItemDelegate
{
public:
    // Keeps its own copy of the columns. createEditor treats index.column() as a position in this
    // list, so it must match the model's columns in order.
    DetailDelegate(const QList<CertificateColumn> &columns, QObject *parent)
        : QStyledItemDelegate(parent), m_columns(columns)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // The cell's column picks the editor; a Text column falls through to the default editor
        // below.
        const CertificateColumn &column = m_columns[index.column()];
        switch (column.type) {
        case Type::Integer: {
            auto *spin = new QSpinBox(parent);
            // Integer cells accept 0..999999 only; a negative or larger value cannot be typed.
            spin->setRange(0, 999999);
            return spin;
        }
        case Type::Date: {
            auto *date = new TDateField(parent);
            date->setDisplayFormat(kDateFormat);
            date->setCalendarPopup(true);
            return date;
        }
        case Type::Money: {
            auto *money = new MoneyEdit(parent);
            money->setRange(-1e13, 1e13);
            return money;
        }
        case Type::Text:
            break;
        }
        // For a Text column the base delegate builds an editor from the EditRole value, a string.
        // The cast below applies the limits only when that editor is a QLineEdit.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // A length of 0 or less leaves typing unlimited; setData cuts stored text to the same
            // length.
            if (column.length > 0)
                line->setMaxLength(column.length);
            // An amount kept as text takes "." or "," as its point, as typed.
            if (IsAmountTextColumn(column))
                line->setValidator(new AmountTextValidator(line));
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        {
            // Signals are blocked while the value is loaded. This covers a repeat load into an
            // editor already connected below, which would otherwise raise dateChanged and mark the
            // editor edited.
            const QSignalBlocker quiet(editor);
            QStyledItemDelegate::setEditorData(editor, index);
        }
        // An empty date cell offers today; the offer is stored only when the
        // user changes it, so passing through an optional date keeps it empty.
        if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            // The flag is a dynamic property on the editor, reset to false on each load.
            date->setProperty(kEdited, false);
            connect(date, &QDateEdit::dateChanged, date,
                    [date] { date->setProperty(kEdited, true); });
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // An untouched date editor writes nothing, so an empty cell whose EditRole offered today
        // stays null.
        if (qobject_cast<QDateEdit *>(editor) && !editor->property(kEdited).toBool())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    static constexpr const char *kEdited = "taliron_edited";
    QList<CertificateColumn> m_columns;
};

// The captions over groups of columns (one line per band level), kept over
// the columns they name as the grid scrolls and its columns are resized.
class BandHeader : public QWidget
{
public:
    // m_levels[0] is set when any column has an outer band, and m_levels[1] when any has an inner
    // band. Each set level adds one line of font height plus 6 pixels; with neither set, the
    // widget is hidden.
    BandHeader(QTableView *view, const QList<CertificateColumn> &columns, QWidget *parent)
        : QWidget(parent), m_view(view), m_columns(columns)
    {
        for (const CertificateColumn &c : columns) {
            m_levels[0] |= !c.outerBand.isEmpty();
            m_levels[1] |= !c.band.isEmpty();
        }
        const int lines = int(m_levels[0]) + int(m_levels[1]);
        setFixedHeight(lines * (fontMetrics().height() + 6));
        setVisible(lines > 0);
        QHeaderView *header = view->horizontalHeader();
        // Repaints when a column is resized or the grid scrolls sideways, since the bands follow
        // the section positions.
        connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Section positions are relative to the grid's viewport, and the offset below shifts them
        // into this widget. For example, a viewport starting 3 pixels right of this widget's left
        // edge moves every band 3 pixels right.
        const QHeaderView *header = m_view->horizontalHeader();
        // The grid is a sibling: both are placed through the window.
        const int offset = m_view->viewport()->mapTo(window(), QPoint(0, 0)).x() -
                           mapTo(window(), QPoint(0, 0)).x();
        const int lineHeight = fontMetrics().height() + 6;
        int top = 0;
        // Level 0 (outer bands) is painted above level 1. A level no column uses takes no line, so
        // top does not advance for it.
        for (int level = 0; level < 2; ++level) {
            if (!m_levels[level])
                continue;
            // Neighbouring columns with the same caption merge into one band. For outer bands
            // "A","A","","B", the loop paints A over columns 0-1, skips column 2 and paints B over
            // column 3.
            for (int i = 0; i < m_columns.size();) {
                const QString text = level == 0 ? m_columns[i].outerBand : m_columns[i].band;
                int last = i;
                while (last + 1 < m_columns.size() &&
                       (level == 0 ? m_columns[last + 1].outerBand : m_columns[last + 1].band) ==
                           text)
                    ++last;
                // An empty caption leaves its columns without a band, but i still moves past them.
                if (!text.isEmpty()) {
                    const int left = offset + header->sectionViewportPosition(i);
                    const int right =
                        offset + header->sectionViewportPosition(last) + header->sectionSize(last);
                    // One pixel less in width and height, since drawRect's outline reaches one
                    // pixel past the rectangle's size.
                    const QRect band(left, top, right - left - 1, lineHeight - 1);
                    painter.fillRect(band, palette().button());
                    painter.setPen(palette().mid().color());
                    painter.drawRect(band);
                    painter.setPen(palette().buttonText().color());
                    // A caption wider than its band loses its end to an ellipsis, with 4 pixels to
                    // spare.
                    painter.drawText(
                        band, Qt::AlignCenter,
                        painter.fontMetrics().elidedText(text, Qt::ElideRight, band.width() - 4));
                }
                i = last + 1;
            }
            top += lineHeight;
        }
    }

private:
    QTableView *m_view;
    QList<CertificateColumn> m_columns;
    bool m_levels[2] = {false, false};
};

// The default length of 0 leaves the line unlimited.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int length = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (length > 0)
        edit->setMaxLength(length);
    return edit;
}

} // namespace

// Formats the grid's Money cells through GroupedAmountText.
QString CertificateMoneyText(double value)
{
    return GroupedAmountText(value);
}

TCertificateDetailModel::TCertificateDetailModel(const QList<CertificateColumn> &columns,
                                                 QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
}

// The reset ends any append or edit without posting or cancelling it; the snapshot kept for cancel
// is not put back.
void TCertificateDetailModel::setDetails(const CertificateDetails &details)
{
    beginResetModel();
    m_details = details;
    m_editRow = -1;
    m_appending = false;
    endResetModel();
}

// Posts any edit first, so at most one row is in edit. The new blank row stays at the end,
// unsorted, until it is posted.
int TCertificateDetailModel::appendRow()
{
    post();
    const int row = int(m_details.size());
    beginInsertRows({}, row, row);
    m_details.append(CertificateDetail());
    endInsertRows();
    m_editRow = row;
    m_appending = true;
    return row;
}

void TCertificateDetailModel::removeDetail(int row)
{
    if (row < 0 || row >= m_details.size())
        return;
    // Removing the row in edit ends the edit without restoring anything. Removing a row above it
    // shifts the edit index down: with row 4 in edit, removing row 1 leaves row 3 in edit.
    if (row == m_editRow) {
        m_editRow = -1;
        m_appending = false;
    } else if (row < m_editRow) {
        --m_editRow;
    }
    beginRemoveRows({}, row, row);
    m_details.removeAt(row);
    endRemoveRows();
}

void TCertificateDetailModel::beginEdit(int row)
{
    // Further edits to the row already in edit keep the first snapshot, so cancel restores the
    // values from before the first change. An append in progress stays an append, and an
    // out-of-range row is ignored.
    if (row == m_editRow || row < 0 || row >= m_details.size())
        return;
    // Opening another row posts the current one first, which re-sorts the list.
    post();
    m_editRow = row;
    m_appending = false;
    m_saved = m_details[row];
}

void TCertificateDetailModel::post()
{
    // With nothing in edit there is no sort and no reset, so views keep their editors and current
    // cell.
    if (m_editRow < 0)
        return;
    m_editRow = -1;
    m_appending = false;
    beginResetModel();
    // The whole list is re-sorted under a model reset, since the posted row may move anywhere.
    // Views lose their current index, which postPending puts back.
    m_details = SortedByRowNumber(m_details);
    endResetModel();
}

void TCertificateDetailModel::cancel()
{
    if (m_editRow < 0)
        return;
    // Copied because the members are cleared before the reset.
    const int row = m_editRow;
    const bool appended = m_appending;
    m_editRow = -1;
    m_appending = false;
    beginResetModel();
    // An appended row is removed entirely; an edited one gets back the snapshot taken in
    // beginEdit.
    if (appended)
        m_details.removeAt(row);
    else
        m_details[row] = m_saved;
    endResetModel();
}

int TCertificateDetailModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : int(m_details.size());
}

int TCertificateDetailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TCertificateDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const CertificateColumn &column = m_columns[index.column()];
    const QVariant value = m_details[index.row()].value(column.name);
    // Money and Integer cells align right; other types keep the view's default alignment.
    if (role == Qt::TextAlignmentRole)
        return column.type == Type::Money || column.type == Type::Integer
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    if (role == Qt::DisplayRole) {
        // Null and empty-string values show as blank, not as a zero or an invalid date.
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            return QString();
        switch (column.type) {
        case Type::Date:
            return value.toDate().toString(kDateFormat);
        case Type::Money:
            return CertificateMoneyText(value.toDouble());
        default:
            return value.toString();
        }
    }
    if (role == Qt::EditRole) {
        switch (column.type) {
        case Type::Integer:
            return value.toInt();
        case Type::Date:
            // An empty date edits as today, but the delegate stores it only if the user changes
            // it.
            return value.isNull() ? QDate::currentDate() : value.toDate();
        case Type::Money:
            return value.toDouble();
        case Type::Text:
            return value.toString();
        }
    }
    return {};
}

bool TCertificateDetailModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole writes are taken. Each write opens its row for edit, so cancel can undo it.
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    beginEdit(index.row());
    const CertificateColumn &column = m_columns[index.column()];
    QVariant stored = value;
    // Text is normalized when the column holds an amount, then cut to the column length. A length
    // of 0 or less keeps the whole text; length 3 stores "12345" as "123".
    if (column.type == Type::Text) {
        QString text = value.toString();
        if (IsAmountTextColumn(column))
            text = NormalizedAmountText(text);
        stored = text.left(column.length > 0 ? column.length : -1);
    }
    m_details[index.row()].insert(column.name, stored);
    // Only the edited cell is reported changed; the row is not re-sorted until post.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TCertificateDetailModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Columns in the read-only list keep the base flags and cannot be edited; all others can.
    if (index.isValid() && m_readOnly.contains(m_columns[index.column()].name))
        return flags;
    return flags | Qt::ItemIsEditable;
}

QVariant TCertificateDetailModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const
{
    // Horizontal captions come from the columns; other requests fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

TCertificateGrid::TCertificateGrid(const QString &name, const QList<CertificateColumn> &columns,
                                   QWidget *parent)
    : QWidget(parent), m_model(new TCertificateDetailModel(columns, this)),
      m_view(new QTableView(this)), m_navigator(new QToolBar(this))
{
    setObjectName(name);
    m_view->setObjectName(name + QStringLiteral("View"));
    m_view->setModel(m_model);
    // The delegate gets the same column list as the model, so column indexes match.
    m_view->setItemDelegate(new DetailDelegate(columns, m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    // A row is as high as the date editor with its button, so an open editor
    // is not cut; the captions may take two lines.
    m_view->verticalHeader()->setDefaultSectionSize(
        qMax(m_view->fontMetrics().height() + 8, TDateField().sizeHint().height()));
    m_view->horizontalHeader()->setMinimumHeight(m_view->fontMetrics().lineSpacing() * 2 + 8);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) |
                                                    Qt::Alignment(Qt::TextWordWrap));
    // A probe date field with its popup button sets the width of date columns.
    TDateField dateProbe;
    dateProbe.setCalendarPopup(true);
    const int dateWidth = dateProbe.sizeHint().width() + 4;
    for (int i = 0; i < columns.size(); ++i) {
        const CertificateColumn &c = columns[i];
        // Widths are 40 pixels for Integer, the probe's width plus 4 for Date, 110 for Money, and
        // 5 pixels per character for text, kept between 40 and 200. A text length of 20 gives 100
        // pixels; a length of 60 gives 200.
        int width = c.type == Type::Integer ? 40
                    : c.type == Type::Date  ? dateWidth
                    : c.type == Type::Money ? 110
                                            : qBound(40, c.length * 5, 200);
        // The caption width plus 12, capped at 200, sets the least width. A 150-pixel caption on
        // an Integer column gives 162.
        width = qMax(width, qMin(m_view->fontMetrics().horizontalAdvance(c.caption) + 12, 200));
        m_view->setColumnWidth(i, width);
    }
    m_navigator->setObjectName(name + QStringLiteral("Navigator"));
    m_navigator->setIconSize(QSize(12, 12));
    // Each entry holds an object-name suffix, button text, tooltip and command. Action names are
    // the grid name plus the suffix, e.g. grRowsAppend.
    const struct
    {
        const char16_t *name, *text, *hint;
        void (TCertificateGrid::*command)();
    } buttons[] = {
        {u"Append", u"+", u"Добавить", &TCertificateGrid::appendRow},
        {u"Delete", u"−", u"Удалить", &TCertificateGrid::deleteRow},
        {u"Edit", u"▲", u"Изменить", &TCertificateGrid::editRow},
        {u"Post", u"✓", u"Сохранить", &TCertificateGrid::postRow},
        {u"Cancel", u"✕", u"Отменить", &TCertificateGrid::cancelRow},
    };
    for (const auto &button : buttons) {
        QAction *action = m_navigator->addAction(QString::fromUtf16(button.text));
        action->setObjectName(name + QString::fromUtf16(button.name));
        action->setToolTip(QString::fromUtf16(button.hint));
        connect(action, &QAction::triggered, this, CommandSlot(this, button.command));
    }
    // Leaving a changed row posts it, as a database grid does.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                // Only leaving the row in edit posts it. The post is queued to run after the
                // selection change completes, since a post resets the model.
                if (previous.isValid() && previous.row() == m_model->editRow())
                    QMetaObject::invokeMethod(
                        this, CommandSlot(this, &TCertificateGrid::postRow), Qt::QueuedConnection);
            });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigator);
    layout->addWidget(new BandHeader(m_view, columns, this));
    layout->addWidget(m_view, 1);
}

// Replaces the view's own height hint with room for the header, m_visibleRows rows, a horizontal
// scroll bar and the frame. For example, a 40-pixel header, 2 rows of 24, a 16-pixel bar and a
// 1-pixel frame ask for 40+48+16+2=106 pixels.
QSize TCertificateGrid::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    const int header = qMax(m_view->horizontalHeader()->sizeHint().height(),
                            m_view->horizontalHeader()->minimumHeight());
    const int rows = header + m_visibleRows * m_view->verticalHeader()->defaultSectionSize() +
                     m_view->horizontalScrollBar()->sizeHint().height() + 2 * m_view->frameWidth();
    size.setHeight(size.height() - m_view->sizeHint().height() + rows);
    return size;
}

void TCertificateGrid::postPending()
{
    // Moving the current cell away commits an open editor.
    const QModelIndex current = m_view->currentIndex();
    // Clearing the current index commits an open editor before post sorts the rows. The queued
    // post this may trigger finds nothing left in edit.
    m_view->setCurrentIndex(QModelIndex());
    m_model->post();
    // The cell is restored at the same row and column, checked against the row count; after
    // sorting that row may hold another detail.
    if (current.isValid() && current.row() < m_model->rowCount())
        m_view->setCurrentIndex(m_model->index(current.row(), current.column()));
}

void TCertificateGrid::setReadOnly(bool readOnly)
{
    m_navigator->setEnabled(!readOnly);
    // A read-only grid opens no editor and its navigator is disabled. An editable grid opens
    // editors on a double-click, the edit key or any typed key.
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked |
                                           QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
}

void TCertificateGrid::appendRow()
{
    // Commits any pending edit first. The new row then becomes current, with its first cell open
    // for typing.
    postPending();
    const int row = m_model->appendRow();
    const QModelIndex first = m_model->index(row, 0);
    m_view->setCurrentIndex(first);
    m_view->edit(first);
}

void TCertificateGrid::deleteRow()
{
    const QModelIndex current = m_view->currentIndex();
    // The row is removed without a question, even while it is in edit.
    if (current.isValid())
        m_model->removeDetail(current.row());
}

void TCertificateGrid::editRow()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    // The snapshot is taken before the editor opens, so cancel can restore the row.
    m_model->beginEdit(current.row());
    m_view->edit(current);
}

void TCertificateGrid::postRow()
{
    postPending();
}

void TCertificateGrid::cancelRow()
{
    // The reset closes an open editor without taking its value.
    m_model->cancel();
}

// The table in the query comes from the kind, so one dialog class serves both certificate kinds.
TpdV138::TpdV138(CertificateKind kind, QWidget *parent)
    : TCustomDataDlg(QStringLiteral("SELECT * FROM ") + CertificateInfo(kind).table +
                         QStringLiteral(" WHERE ID=:ID"),
                     parent),
      m_kind(kind)
{
    const CertificateKindInfo &info = CertificateInfo(kind);
    setObjectName(kind == CertificateKind::Spd ? QStringLiteral("TpdV138_spd")
                                               : QStringLiteral("TpdV138_svo"));
    setWindowTitle(QStringLiteral("Справка о подтверждающих документах"));

    auto *layout = new QVBoxLayout(panControls);
    auto *heading = new QLabel(info.dialogTitle, panControls);
    heading->setObjectName(QStringLiteral("lbHeading"));
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto *form = new QFormLayout;
    QLineEdit *client = lineEdit(panControls, QStringLiteral("CLIENTNAME"), 160);
    bind(client, QStringLiteral("CLIENTNAME"));
    form->addRow(QStringLiteral("(Наименование резидента)"), client);
    auto *date = new TDateField(panControls);
    date->setObjectName(QStringLiteral("TheDate"));
    date->setDisplayFormat(kDateFormat);
    date->setCalendarPopup(true);
    bind(date, QStringLiteral("TheDate"));
    form->addRow(QStringLiteral("от"), date);
    const auto field = [&](const QString &column, const QString &caption, int length) {
        QLineEdit *edit = lineEdit(panControls, column, length);
        bind(edit, column);
        form->addRow(caption, edit);
    };
    // The Spd kind has the contract number; the other kind has account, bank country code and
    // correction mark. Each field is limited to its column length.
    if (kind == CertificateKind::Spd) {
        field(QStringLiteral("Ps"),
              QStringLiteral("Уникальный номер контракта (кредитого договора)"), 50);
    } else {
        field(QStringLiteral("Account"),
              QStringLiteral("Номер счета резидента в уполномоченном банке"), 20);
        field(QStringLiteral("FOREIGNBANKCOUNTRYCODE"),
              QStringLiteral("Код страны банка-нерезидента"), 3);
        field(QStringLiteral("CORR"), QStringLiteral("признак корректировки"), 10);
    }
    layout->addLayout(form);

    m_rows = new TCertificateGrid(QStringLiteral("grRows"), info.rowColumns, panControls);
    // A value the rows table has no column for would be lost on OK: such a
    // column is shown but cannot be typed into.
    QStringList unkept;
    const TableRecord rowsTable(info.rowsTable);
    for (const CertificateColumn &column : info.rowColumns)
        if (!rowsTable.hasColumn(column.name))
            unkept << column.name;
    m_rows->model()->setReadOnlyColumns(unkept);
    layout->addWidget(m_rows, 3);
    auto *notesCaption = new QLabel(QStringLiteral("Примечание"), panControls);
    layout->addWidget(notesCaption);
    m_notes =
        new TCertificateGrid(QStringLiteral("grNotes"), CertificateNoteColumns(), panControls);
    // The notes grid stretches its last column across the width and asks for room for two rows.
    m_notes->view()->horizontalHeader()->setStretchLastSection(true);
    m_notes->setVisibleRows(2);
    layout->addWidget(m_notes, 1);

    auto *marks = new QFormLayout;
    for (const QString &column : {QStringLiteral("BANKRE1"), QStringLiteral("BANKRE2")}) {
        QLineEdit *mark = lineEdit(panControls, column);
        // Bank marks are shown but cannot be typed into.
        mark->setReadOnly(true);
        bind(mark, column);
        // Only the first mark gets the caption, so both fields read as one block.
        marks->addRow(column == u"BANKRE1" ? QStringLiteral("Отметки банка") : QString(), mark);
    }
    layout->addLayout(marks);
    resize(1000, 640);
}

// InitNewCertificate fills the header; a new certificate starts with no rows or notes.
void TpdV138::InitNewRecord()
{
    InitNewCertificate(m_kind, Dataset());
    m_rows->model()->setDetails({});
    m_notes->model()->setDetails({});
}

void TpdV138::RecordLoaded()
{
    // For a copy these are the source certificate's rows and notes.
    const CertificateKindInfo &info = CertificateInfo(m_kind);
    // Setting the details resets both models, which drops any edit left from before.
    m_rows->model()->setDetails(LoadCertificateDetails(info.rowsTable, SourceID));
    m_notes->model()->setDetails(LoadCertificateDetails(info.notesTable, SourceID));
}

void TpdV138::CopyRecord()
{
    // The base copy runs first, then the kind's copy rules adjust the header fields.
    TCustomDataDlg::CopyRecord();
    ApplyCertificateCopyRules(Dataset());
}

void TpdV138::AfterSave()
{
    // The rows and notes were written with the header (postRecord).
}

void TpdV138::DisableControls()
{
    // Every line and date editor in the panel becomes read-only, including the bank marks and the
    // fields added by the helper; both grids stop editing.
    for (QLineEdit *edit : panControls->findChildren<QLineEdit *>())
        edit->setReadOnly(true);
    for (QDateEdit *date : panControls->findChildren<QDateEdit *>())
        date->setReadOnly(true);
    m_rows->setReadOnly(true);
    m_notes->setReadOnly(true);
}

qint64 TpdV138::postRecord()
{
    // An open cell editor gives its value first.
    m_rows->postPending();
    m_notes->postPending();
    // Rows and notes go as they stand in the models, already posted and sorted by the calls above.
    return SaveCertificate(m_kind, Dataset(), m_rows->model()->details(),
                           m_notes->model()->details());
}

TpdV138_spd::TpdV138_spd(QWidget *parent) : TpdV138(CertificateKind::Spd, parent)
{
}

TpdV138_svo::TpdV138_svo(QWidget *parent) : TpdV138(CertificateKind::Svo, parent)
{
}

bool OpenCertificateDialog(CertificateKind kind, qint64 &id, DialogMode mode, QWidget *parent)
{
    // Any kind other than Spd opens the Svo dialog.
    if (kind == CertificateKind::Spd) {
        TpdV138_spd dialog(parent);
        return dialog.Execute(id, mode);
    }
    TpdV138_svo dialog(parent);
    return dialog.Execute(id, mode);
}
