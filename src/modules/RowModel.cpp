/*
 * Serves a list module's query to a grid as a table model filled lazily. load runs the statement
 * through a QueryCursor on the model's own connection and reads one page; fetchMore appends pages
 * as the view asks, and the cursor is dropped once it is exhausted. Columns whose names start with
 * "#" stay in m_fields but are left out of m_visible, so each model column maps to a field through
 * m_visible, and three of these columns style rows in data. Captions and alignments are kept in
 * hashes by field name, so they survive reloads. Counts and sums run separate queries over
 * m_totalsSql instead of reading every row.
 */
#include "modules/RowModel.h"

#include "data/TextUtils.h"
#include "data/WindowsColor.h"
#include "data/AmountWords.h"

#include <QColor>
#include <QFont>
#include <QStringList>

namespace {

// Turns a stored value into grid text by field kind, and a null shows as empty. A date-time at
// exactly midnight shows as dd.MM.yyyy only; an invalid one falls back to its plain string form.
// Blobs always show nothing.
QString displayText(const FieldDef &def, const QVariant &value)
{
    if (value.isNull())
        return QString();
    const Field field{def.name, def.kind, value};
    switch (def.kind) {
    case FieldKind::DateTime: {
        const QDateTime dt = field.asDateTime();
        if (!dt.isValid())
            return field.asString();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case FieldKind::Money:
        return GroupedAmountText(field.asFloat());
    case FieldKind::Double:
        // Amounts read as the dialogs show them ("125 000.00"); other
        // numbers show as they are.
        return def.name.compare(QStringLiteral("Amount"), Qt::CaseInsensitive) == 0
                   ? GroupedAmountText(field.asFloat())
                   : FloatText(field.asFloat());
    case FieldKind::Boolean:
        return field.asBoolean() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case FieldKind::Blob:
        return QString();
    default:
        return field.asString();
    }
}

} // namespace

RowModel::RowModel(QObject *parent) : QAbstractTableModel(parent)
{
}

RowModel::~RowModel() = default;

// Opens the private connection again whenever the current database path differs from the one it
// was opened on, so a switch of database does not keep reading the old file.
Database &RowModel::reader()
{
    const QString path = Database::current().path();
    if (!m_reader || m_reader->path() != path)
        m_reader = Database::open(path);
    return *m_reader;
}

void RowModel::clear()
{
    beginResetModel();
    m_cursor.reset();
    m_open = false;
    m_fields.clear();
    m_visible.clear();
    m_rows.clear();
    // -1 marks each styling column as absent until the next load finds it.
    m_fontStyle = m_fontColor = m_background = -1;
    endResetModel();
}

void RowModel::load(const QString &sql, const QString &totalsSql)
{
    // clear() finishes its own reset, so load opens a second reset around the query. Every way out
    // of the try, the rethrowing catch included, must end that reset.
    clear();
    beginResetModel();
    try {
        m_sql = sql;
        // Without a separate totals statement, the ordered statement itself is wrapped by the
        // COUNT and SUM queries.
        m_totalsSql = totalsSql.isEmpty() ? sql : totalsSql;
        m_cursor = std::make_unique<QueryCursor>(reader(), sql, PageSize);
        QList<QVariant> row;
        // Reads at most PageSize (256) rows. A 600-row result leaves 344 rows, which fetchMore
        // then reads as 256 and 88.
        while (int(m_rows.size()) < PageSize && m_cursor->next(row))
            m_rows.push_back(row);
        m_fields = m_cursor->fields();
    } catch (...) {
        m_cursor.reset();
        m_rows.clear();
        m_fields.clear();
        endResetModel();
        throw;
    }
    // Fields are classified only after the first page is read. A "#" column that is none of the
    // three styling ones is hidden and never used.
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const QString &name = m_fields[i].name;
        if (!name.startsWith(QLatin1Char('#')))
            m_visible.append(i);
        else if (name.compare(QStringLiteral("#(FontStyle)"), Qt::CaseInsensitive) == 0)
            m_fontStyle = i;
        else if (name.compare(QStringLiteral("#(FontColor)"), Qt::CaseInsensitive) == 0)
            m_fontColor = i;
        else if (name.compare(QStringLiteral("#(Background)"), Qt::CaseInsensitive) == 0)
            m_background = i;
    }
    // An exhausted cursor is freed now. This makes canFetchMore false, so totalRowCount answers
    // from rowCount without a query.
    if (m_cursor->atEnd())
        m_cursor.reset();
    m_open = true;
    endResetModel();
}

bool RowModel::canFetchMore(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows to fetch.
    return !parent.isValid() && m_cursor && !m_cursor->atEnd();
}

void RowModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<QList<QVariant>> page;
    QList<QVariant> row;
    // The page is gathered first so that beginInsertRows can name the exact range; an empty page
    // signals nothing.
    while (int(page.size()) < PageSize && m_cursor->next(row))
        page.push_back(row);
    if (!page.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
        for (auto &values : page)
            m_rows.push_back(std::move(values));
        endInsertRows();
    }
    if (m_cursor->atEnd())
        m_cursor.reset(); // the read transaction ends with the list
}

void RowModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

int RowModel::rowCount(const QModelIndex &parent) const
{
    // Gives the rows read so far, not the whole result, and 0 until a load has succeeded.
    return parent.isValid() || !m_open ? 0 : int(m_rows.size());
}

int RowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int RowModel::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant RowModel::value(int row, int field) const
{
    // The bounds check means an unknown name (fieldIndex gives -1) yields an invalid variant
    // instead of reading out of range.
    if (row < 0 || row >= rowCount() || field < 0 || field >= int(m_fields.size()))
        return QVariant();
    return m_rows[size_t(row)].value(field);
}

QVariant RowModel::value(int row, const QString &fieldName) const
{
    return value(row, fieldIndex(fieldName));
}

QVariant RowModel::data(const QModelIndex &index, int role) const
{
    // The model column is turned into a field index through m_visible before any value is read.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_visible.size())
        return QVariant();
    const int field = m_visible[index.column()];
    const FieldDef &def = m_fields[size_t(field)];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(def, value(index.row(), field));
    case ValueRole:
        return value(index.row(), field);
    case Qt::TextAlignmentRole:
        return int(alignment(index.column()) | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        // A negative number is red even when the row also has a #(FontColor) colour.
        if ((def.kind == FieldKind::Double || def.kind == FieldKind::Money) &&
            Field{def.name, def.kind, value(index.row(), field)}.asFloat() < 0)
            return QColor(Qt::red);
        if (m_fontColor >= 0) {
            const QVariant colour = value(index.row(), m_fontColor);
            if (!colour.isNull())
                return ColorFromWindows(colour.toLongLong());
        }
        return QVariant();
    }
    case Qt::BackgroundRole:
        if (m_background >= 0) {
            // A null or zero background reads as 0 and keeps the default.
            const qint64 colour = value(index.row(), m_background).toLongLong();
            if (colour != 0)
                return ColorFromWindows(colour);
        }
        return QVariant();
    case Qt::FontRole:
        if (m_fontStyle >= 0) {
            // Only the low four bits count. For example, 5 gives bold and underline, and 16 gives
            // no font change.
            const int style = int(value(index.row(), m_fontStyle).toLongLong() & 15);
            if (style == 0)
                return QVariant();
            QFont font;
            font.setBold(style & 1);
            font.setItalic(style & 2);
            font.setUnderline(style & 4);
            font.setStrikeOut(style & 8);
            return font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_visible.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString &name = m_fields[size_t(m_visible[section])].name;
    // Falls back to the field name when no caption has been set for it.
    return m_captions.value(name, name);
}

bool RowModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                             int role)
{
    if (orientation != Qt::Horizontal || section >= m_visible.size() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_captions.insert(m_fields[size_t(m_visible[section])].name, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::Alignment RowModel::alignment(int column) const
{
    const int field = fieldOfColumn(column);
    if (field < 0)
        return Qt::AlignLeft;
    // Looked up by lower-cased name, in line with the case-insensitive fieldIndex.
    const auto own = m_alignments.constFind(m_fields[size_t(field)].name.toLower());
    return own != m_alignments.constEnd() ? *own : naturalAlignment(column);
}

Qt::Alignment RowModel::naturalAlignment(int column) const
{
    const int field = fieldOfColumn(column);
    if (field < 0)
        return Qt::AlignLeft;
    const FieldKind kind = m_fields[size_t(field)].kind;
    return kind == FieldKind::Double || kind == FieldKind::Money || kind == FieldKind::Integer
               ? Qt::AlignRight
               : Qt::AlignLeft;
}

void RowModel::setAlignment(int column, Qt::Alignment alignment)
{
    const int field = fieldOfColumn(column);
    if (field < 0)
        return;
    m_alignments.insert(m_fields[size_t(field)].name.toLower(),
                        alignment & Qt::AlignHorizontal_Mask);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column),
                         {Qt::TextAlignmentRole});
}

qint64 RowModel::totalRowCount() const
{
    if (!m_open)
        return 0;
    // Once every row has been read, the count is local and no query runs.
    if (!canFetchMore())
        return rowCount();
    // Counts over the unordered statement; an empty answer falls back to the rows read.
    Query query(QStringLiteral("SELECT COUNT(*) FROM (") + m_totalsSql + QLatin1Char(')'));
    query.open();
    return query.eof() ? rowCount() : Field(query.field(0)).asInteger();
}

QList<double> RowModel::totals(const QStringList &columns) const
{
    QList<double> sums;
    QStringList present;
    for (const QString &column : columns) {
        // Only columns present in the result get a SUM. The others report 0 at their own position,
        // so the list matches columns one to one. Example: for Amount and Fee with only Amount
        // present, one SUM runs and the result is {sum, 0.0}.
        if (fieldIndex(column) >= 0)
            present.append(QStringLiteral("SUM([") + column + QStringLiteral("])"));
    }
    if (!m_open || present.isEmpty())
        return QList<double>(columns.size(), 0.0);
    Query query(QStringLiteral("SELECT ") + present.join(QLatin1Char(',')) +
                QStringLiteral(" FROM (") + m_totalsSql + QLatin1Char(')'));
    query.open();
    int next = 0;
    for (const QString &column : columns) {
        if (fieldIndex(column) >= 0)
            sums.append(query.eof() ? 0.0 : Field(query.field(next++)).asFloat());
        else
            sums.append(0.0);
    }
    return sums;
}
