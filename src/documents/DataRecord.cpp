/*
 * Keeps one row of a query in memory with a small state machine. open loads the columns and values
 * and enters Browse, append enters Insert and edit enters Edit. setValue marks columns as changed,
 * and post writes the changed columns through a TableRecord and returns to Browse. cancel restores
 * the values last loaded or posted. Columns are matched case-insensitively throughout, and the
 * target table is read from the query text.
 */
#include "documents/DataRecord.h"

#include "data/DbError.h"
#include "data/Query.h"

DataRecord::DataRecord(const QString &querySql) : m_sql(querySql)
{
}

// Example: "SELECT * FROM [Documents] WHERE ID=:ID" gives "Documents"; only the first "FROM "
// counts, and the name ends at the next blank.
QString DataRecord::tableName() const
{
    const qsizetype from = m_sql.indexOf(QStringLiteral("FROM "), 0, Qt::CaseInsensitive);
    if (from < 0)
        return {};
    const qsizetype start = from + 5;
    qsizetype end = m_sql.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = m_sql.size();
    QString name = m_sql.mid(start, end - start);
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return name;
}

void DataRecord::open(qint64 id)
{
    Query query(m_sql);
    query.bind(QStringLiteral("ID"), id);
    query.open();
    m_columns.clear();
    m_values.clear();
    for (int i = 0; i < query.fieldCount(); ++i) {
        m_columns.append(query.fieldDef(i).name);
        // Without a row the column names are still loaded, every value is null and m_id becomes 0.
        m_values.append(query.eof() ? QVariant() : query.value(i));
    }
    m_id = query.eof() ? 0 : id;
    m_saved = m_values;
    m_changed = QList<bool>(m_columns.size(), false);
    m_state = State::Browse;
}

void DataRecord::close()
{
    m_state = State::Closed;
}

void DataRecord::append()
{
    if (m_state == State::Closed)
        throw DbError(QStringLiteral("the record is not open"), m_sql);
    // m_saved is not touched, so cancel after append restores the values of the row opened before.
    m_values = QList<QVariant>(m_columns.size());
    m_changed = QList<bool>(m_columns.size(), false);
    m_id = 0;
    m_state = State::Insert;
}

void DataRecord::edit()
{
    if (m_state != State::Browse && m_state != State::Edit)
        throw DbError(QStringLiteral("the record cannot be edited now"), m_sql);
    // A record opened on a missing row has id 0 and can only be appended to.
    if (m_id <= 0)
        throw DbError(QStringLiteral("there is no record to edit"), m_sql);
    m_state = State::Edit;
}

qint64 DataRecord::post()
{
    if (!isEditing())
        return m_id;
    TableRecord row(tableName());
    for (int i = 0; i < m_columns.size(); ++i) {
        // Only changed columns are written, never ID, and columns the table lacks are skipped
        // without error.
        if (!m_changed[i] || m_columns[i].compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0)
            continue;
        if (row.hasColumn(m_columns[i]))
            row.setValue(m_columns[i], m_values[i]);
    }
    if (m_state == State::Insert)
        m_id = row.insert();
    else
        row.update(QStringLiteral("ID"), m_id);
    // When the query has an ID column it gets the new id, so value("ID") agrees with the stored
    // row after an insert.
    const int idColumn = indexOf(QStringLiteral("ID"));
    if (idColumn >= 0)
        m_values[idColumn] = m_id;
    m_saved = m_values;
    m_changed.fill(false);
    m_state = State::Browse;
    return m_id;
}

void DataRecord::cancel()
{
    if (m_state == State::Insert)
        m_id = 0;
    m_values = m_saved;
    m_changed.fill(false);
    if (m_state != State::Closed)
        m_state = State::Browse;
}

QVariant DataRecord::value(const QString &column) const
{
    const int i = indexOf(column);
    return i >= 0 ? m_values[i] : QVariant();
}

void DataRecord::setValue(const QString &column, const QVariant &value)
{
    const int i = indexOf(column);
    // An unknown column fails before the state is checked, and neither failure changes any value.
    if (i < 0)
        throw DbError(QStringLiteral("no such column: ") + column, m_sql);
    if (!isEditing())
        throw DbError(QStringLiteral("the record is not being edited"), m_sql);
    m_values[i] = value;
    m_changed[i] = true;
}

bool DataRecord::isModified() const
{
    return m_changed.contains(true);
}

int DataRecord::indexOf(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
