/*
 * Runs SQL on a Database's engine and reads the result. A Query collects named bindings. open()
 * then fetches the whole result into a flat, row-major vector of cells walked by a row index,
 * while exec() runs without rows and keeps the affected count. A kept prepared statement is made
 * on first run and dropped when the text changes. Field pairs a cell with its column kind and
 * converts between text, numbers, booleans and stored date text. TableRecord checks column names
 * against the engine's list, inserts through a cached engine insert and updates with a bracketed,
 * parameterised statement.
 */
#include "data/Query.h"
#include "data/BusyHook.h"

#include "data/DbEngine.h"
#include "data/TextUtils.h"

#include <algorithm>
#include <cmath>

FieldKind FieldKindOfDeclaredType(const QString &declared)
{
    // The order of the substring tests decides the kind. "DATETIME" is DateTime before the INT
    // test is reached, "MONEY" is Money, "BIGINT" and "COUNTER" are Integer, and anything
    // unmatched is Text.
    const QString t = declared.toUpper();
    if (t.contains(u"BOOL"))
        return FieldKind::Boolean;
    if (t.contains(u"DATE") || t.contains(u"TIME"))
        return FieldKind::DateTime;
    if (t.contains(u"CURRENCY") || t.contains(u"MONEY"))
        return FieldKind::Money;
    if (t.contains(u"LONGTEXT") || t.contains(u"MEMO"))
        return FieldKind::Memo;
    if (t.contains(u"INT") || t.contains(u"COUNTER"))
        return FieldKind::Integer;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB"))
        return FieldKind::Double;
    if (t.contains(u"BLOB") || t.contains(u"BINARY"))
        return FieldKind::Blob;
    return FieldKind::Text;
}

QString storedDateTimeText(const QDateTime &value)
{
    // A 24-hour clock with seconds and no fraction or zone, the same form that parseStoredDateTime
    // reads back.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseStoredDateTime(const QString &text)
{
    // yyyy-mm-dd, optionally followed by " hh:nn" and ":ss".
    const qsizetype n = text.size();
    // Only the three lengths of "yyyy-MM-dd", "yyyy-MM-dd hh:mm" and "yyyy-MM-dd hh:mm:ss" are
    // accepted.
    if (n != 10 && n != 16 && n != 19)
        return QDateTime();
    // A non-digit clears ok but the loop goes on; the value it returns is then thrown away by the
    // check on ok.
    auto number = [&](qsizetype at, int digits, bool *ok) {
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const QChar c = text[at + i];
            if (c < u'0' || c > u'9')
                *ok = false;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    bool ok = text[4] == u'-' && text[7] == u'-';
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    int hour = 0, minute = 0, second = 0;
    if (n >= 16) {
        // The separators must sit at positions 10 and 13, and at 16 for seconds.
        ok = ok && text[10] == u' ' && text[13] == u':';
        hour = number(11, 2, &ok);
        minute = number(14, 2, &ok);
    }
    if (n == 19) {
        ok = ok && text[16] == u':';
        second = number(17, 2, &ok);
    }
    const QTime time(hour, minute, second);
    // QDate and QTime reject out-of-range parts, so a month of 13 or an hour of 24 gives an
    // invalid QDateTime.
    if (!ok || !date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QString Field::asString() const
{
    // NULL reads as an empty string for every kind.
    if (value.isNull())
        return QString();
    switch (kind) {
    case FieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return storedDateTimeText(value.toDateTime());
        break;
    case FieldKind::Boolean:
        // Booleans read as "True" or "False" whatever the stored form, since toBool accepts
        // numbers and "true"/"false".
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Double:
    case FieldKind::Money:
        if (value.typeId() == QMetaType::Double)
            return FloatText(value.toDouble());
        break;
    default:
        break;
    }
    // Values not matched above, such as text in a DateTime column, are returned through toString
    // unchanged.
    return value.toString();
}

qint64 Field::asInteger() const
{
    // A double is rounded half away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (value.typeId() == QMetaType::Double)
        return qint64(std::llround(value.toDouble()));
    if (value.typeId() == QMetaType::QString)
        return SafeStrToInt(value.toString(), 0);
    // Other types, including a null value, go through toLongLong, which gives 0 for a null or
    // invalid QVariant.
    return value.toLongLong();
}

double Field::asFloat() const
{
    if (value.typeId() == QMetaType::QString)
        return SafeStrToFloat(value.toString());
    return value.toDouble();
}

bool Field::asBoolean() const
{
    // An empty string is false; any other text is decided by BoolTextIsFalse.
    if (value.typeId() == QMetaType::QString)
        return !value.toString().isEmpty() && !BoolTextIsFalse(value.toString());
    return value.toBool();
}

QDateTime Field::asDateTime() const
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    // Any other value is parsed from its stored text; a null value or text of another shape gives
    // an invalid QDateTime.
    return parseStoredDateTime(value.toString());
}

Query::Query(const QString &sql, const QString &name) : Query(Database::current(), sql, name)
{
}

Query::Query(Database &database, const QString &sql, const QString &name)
    : m_database(&database), m_sql(sql), m_name(name)
{
}

Query::~Query() = default;
Query::Query(Query &&) noexcept = default;
Query &Query::operator=(Query &&) noexcept = default;

void Query::setSql(const QString &sql)
{
    // The old result is discarded and the kept statement dropped, so the next run prepares the new
    // text.
    close();
    m_sql = sql;
    m_prepared.reset();
}

void Query::setKeepPrepared(bool keep)
{
    m_keepPrepared = keep;
    if (!keep)
        m_prepared.reset();
}

void Query::bind(const QString &name, const QVariant &value)
{
    for (auto &binding : m_bindings) {
        // Names match without regard to case, so binding "ID" after "Id" replaces the value but
        // keeps the first name and its position.
        if (binding.first.compare(name, Qt::CaseInsensitive) == 0) {
            binding.second = value;
            return;
        }
    }
    m_bindings.append({name, value});
}

void Query::open()
{
    close();
    // m_open is set only after run returns, so a failing statement leaves the query closed with no
    // rows.
    run(true);
    m_open = true;
}

void Query::close()
{
    m_open = false;
    m_fields.clear();
    m_cells.clear();
    m_rowCount = 0;
    m_row = 0;
}

int Query::exec()
{
    close();
    run(false);
    return m_rowsAffected;
}

void Query::run(bool collectRows)
{
    // A Query that keeps its own statement runs that one; any other runs
    // the one its connection may keep for the same text.
    if (m_keepPrepared && !m_prepared)
        m_prepared = m_database->engine().prepare(m_sql, m_jet);
    DbRows rows = m_keepPrepared ? m_prepared->run(m_bindings, collectRows)
                                 : m_database->engine().run(m_sql, m_bindings, m_jet, collectRows);
    m_fields = std::move(rows.fields);
    m_cells = std::move(rows.cells);
    m_rowCount = rows.rowCount;
    m_rowsAffected = rows.rowsAffected;
    // A zero id does not overwrite the last one, so a statement that inserts nothing keeps the id
    // of the previous insert.
    if (rows.lastInsertId)
        m_lastInsertId = rows.lastInsertId;
}

QueryCursor::QueryCursor(Database &database, const QString &sql, int firstRows)
    : m_cursor(database.engine().openCursor(sql, std::max(firstRows, 1)))
{
}

QueryCursor::~QueryCursor() = default;

const std::vector<FieldDef> &QueryCursor::fields() const
{
    return m_cursor->fields();
}

bool QueryCursor::next(QList<QVariant> &values)
{
    // Once the engine cursor reports its end, it is not called again.
    if (m_atEnd)
        return false;
    if (!m_cursor->next(values)) {
        m_atEnd = true;
        return false;
    }
    return true;
}

void Query::next()
{
    // The row index stops at m_rowCount, so calls past the end leave it there.
    if (m_row < m_rowCount)
        ++m_row;
}

// Whether two names of one length are equal without regard to case: ASCII
// letters are compared here, a name with other characters by Qt.
static bool sameNameIgnoringCase(QStringView a, QStringView b)
{
    // Both names have the same length; fieldIndex checks this before calling.
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 128 || y >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // OR-ing in 0x20 folds ASCII case, so 'A' (0x41) and 'a' (0x61) match. Two different
        // characters that fold alike must also be letters: '@' (0x40) and '`' (0x60) both fold to
        // 0x60 but do not match.
        if ((x | 0x20) != (y | 0x20) || (x != y && !((x | 0x20) >= u'a' && (x | 0x20) <= u'z')))
            return false;
    }
    return true;
}

int Query::fieldIndex(const QString &name) const
{
    // Names of another length never match: most columns are passed over
    // without comparing their letters.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // The first column whose name matches wins, so duplicate names resolve to the leftmost.
        if (m_fields[i].name.size() == name.size() && sameNameIgnoringCase(m_fields[i].name, name))
            return int(i);
    }
    return -1;
}

QVariant Query::value(int index) const
{
    if (eof() || index < 0 || index >= fieldCount())
        return QVariant();
    // Cells are stored row by row, so with 3 columns, row 2 and index 1 the cell is at 2*3+1 = 7.
    return m_cells[m_row * m_fields.size() + size_t(index)];
}

QVariant Query::value(const QString &name) const
{
    return field(name).value;
}

Field Query::field(int index) const
{
    // The index must name an existing column; only the value part checks its range and gives NULL
    // at eof.
    return Field{m_fields[index].name, m_fields[index].kind, value(index)};
}

Field Query::field(const QString &name) const
{
    const int index = fieldIndex(name);
    // An unknown name throws, along with the statement text, rather than returning a null value.
    if (index < 0)
        throw DbError(QStringLiteral("no such column: ") + name, m_sql);
    return field(index);
}

TableRecord::TableRecord(const QString &table) : TableRecord(Database::current(), table)
{
}

TableRecord::TableRecord(Database &database, const QString &table)
    : m_database(&database), m_table(table), m_columns(database.columnNames(table))
{
    // An empty column list is taken to mean the table does not exist.
    if (m_columns.isEmpty())
        throw DbError(QStringLiteral("no such table: ") + table);
}

qsizetype TableRecord::columnIndex(const QString &column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TableRecord::hasColumn(const QString &column) const
{
    return columnIndex(column) >= 0;
}

FieldKind TableRecord::columnKind(const QString &column)
{
    const qsizetype index = columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("no such column: %1.%2").arg(m_table, column));
    // The kinds are read once, from a query that returns no rows but carries its column
    // definitions. They are stored in m_columns order so that indexes line up, and a column the
    // result lacks is taken as Text.
    if (m_kinds.isEmpty()) {
        // The table's name is one the engine knows (its columns were read),
        // so it cannot change the statement.
        Query query(*m_database,
                    QStringLiteral("SELECT * FROM [") + m_table + QStringLiteral("] WHERE 1=0"));
        query.open();
        for (const QString &name : std::as_const(m_columns)) {
            const int field = query.fieldIndex(name);
            m_kinds.append(field >= 0 ? query.fieldDef(field).kind : FieldKind::Text);
        }
    }
    return m_kinds[index];
}

void TableRecord::setValue(const QString &column, const QVariant &value)
{
    const qsizetype index = columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("no such column: %1.%2").arg(m_table, column));
    // The value is stored under the declared column name, so "NAME" and "name" update one entry,
    // and the order of first setting becomes the order of the insert's columns.
    const QString &declared = m_columns[index];
    for (auto &entry : m_values) {
        if (entry.first == declared) {
            entry.second = value;
            return;
        }
    }
    m_values.append({declared, value});
}

qint64 TableRecord::insert()
{
    QStringList columns;
    QList<QVariant> values;
    for (const auto &[column, value] : std::as_const(m_values)) {
        columns.append(column);
        values.append(value);
    }
    // A row object that inserts again with the same columns (an import)
    // keeps its prepared statement.
    if (!m_insert || m_insertColumns != columns) {
        m_insert = m_database->engine().prepareInsert(m_table, columns);
        m_insertColumns = columns;
    }
    return m_insert->insert(values);
}

int TableRecord::update(const QString &keyColumn, const QVariant &key)
{
    if (!hasColumn(keyColumn))
        throw DbError(QStringLiteral("no such column: %1.%2").arg(m_table, keyColumn));
    // With nothing set, no statement is run and no rows count as changed.
    if (m_values.isEmpty())
        return 0;
    QStringList sets;
    for (qsizetype i = 0; i < m_values.size(); ++i)
        sets.append(QStringLiteral("[%1]=:p%2").arg(m_values[i].first).arg(i));
    Query query(*m_database, QStringLiteral("UPDATE [%1] SET %2 WHERE [%3]=:key")
                                 .arg(m_table, sets.join(QLatin1Char(',')), keyColumn));
    // Bracketed names and parameters only: nothing for the dialect to translate.
    query.setJetDialect(false);
    for (qsizetype i = 0; i < m_values.size(); ++i)
        query.bind(QStringLiteral("p%1").arg(i), m_values[i].second);
    query.bind(QStringLiteral("key"), key);
    // The result is the number of rows the engine reports as changed.
    return query.exec();
}

std::unique_ptr<Query> CreateQuery(const QString &sql)
{
    return std::make_unique<Query>(sql);
}

std::unique_ptr<TableRecord> CreateTable(const QString &table)
{
    return std::make_unique<TableRecord>(table);
}

std::unique_ptr<Query> OpenQuery(const QString &sql, const QString &name)
{
    auto query = std::make_unique<Query>(sql, name);
    query->open();
    return query;
}

int ExecSQL(const QString &sql)
{
    // A BusyScope lives for as long as the statement runs.
    BusyScope busy;
    Query query(sql);
    return query.exec();
}

qint64 ScalarInt(const QString &sql)
{
    const auto query = OpenQuery(sql);
    // No row or no column gives 0, and so does a NULL in the first cell.
    if (query->eof() || query->fieldCount() == 0)
        return 0;
    const Field f = query->field(0);
    return f.isNull() ? 0 : f.asInteger();
}

QString ScalarText(const QString &sql)
{
    const auto query = OpenQuery(sql);
    if (query->eof() || query->fieldCount() == 0)
        return QString();
    return query->field(0).asString();
}

void FillIdList(QList<IdListItem> &list, const QString &sql)
{
    // The list is cleared before the query runs, so a failing query leaves it empty.
    list.clear();
    const auto query = OpenQuery(sql);
    for (; !query->eof(); query->next())
        list.append({query->field(1).asString(), query->field(0).asInteger()});
}

void FillTextList(QStringList &list, const QString &sql)
{
    list.clear();
    const auto query = OpenQuery(sql);
    for (; !query->eof(); query->next())
        list.append(query->field(0).asString());
}

bool HasRecords(const Query *query)
{
    // A null pointer, a closed query or an empty result all count as having no records.
    return query && query->isOpen() && !query->isEmpty();
}

QString FieldText(const Field &field)
{
    if (field.kind == FieldKind::DateTime) {
        const QDateTime value = field.asDateTime();
        // Dates become the compact yyyyMMdd form; an invalid or unparseable date becomes an empty
        // string.
        return value.isValid() ? value.toString(QStringLiteral("yyyyMMdd")) : QString();
    }
    return field.asString().trimmed();
}

// A value as an attribute of well-formed XML: markup characters escaped, line
// breaks and tabs as character references (a parser would fold them to
// blanks otherwise) and the control characters XML forbids left out.
static QString AttrValue(const QString &text)
{
    // Escaping comes first, so the "&" of the character references added below is not escaped a
    // second time.
    const QString escaped = XmlEscape(text);
    QString out;
    out.reserve(escaped.size());
    for (const QChar c : escaped) {
        const char16_t u = c.unicode();
        // Tab, LF and CR become &#9;, &#10; and &#13;, while other characters below 0x20, U+FFFE
        // and U+FFFF are dropped.
        if (u == u'\t' || u == u'\n' || u == u'\r')
            out += QStringLiteral("&#%1;").arg(int(u));
        else if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF)
            out += c;
    }
    return out;
}

QString FieldAttr(const Field &field)
{
    // The result is name="value" in lower case with a trailing blank, so attributes can be joined
    // end to end.
    return field.name.toLower() + QStringLiteral("=\"") + AttrValue(FieldText(field)) +
           QStringLiteral("\" ");
}

bool IsServiceField(const QString &name)
{
    static const QStringList service = {QStringLiteral("id"), QStringLiteral("color"),
                                        QStringLiteral("iconname"), QStringLiteral("status"),
                                        QStringLiteral("docid")};
    // The compare is made in lower case against the five names above.
    return service.contains(name.toLower());
}

QString RecordAttrs(const Query &query)
{
    QString attrs;
    for (int i = 0; i < query.fieldCount(); ++i) {
        // Every column except the service ones is written, in the query's column order.
        if (!IsServiceField(query.fieldDef(i).name))
            attrs += FieldAttr(query.field(i));
    }
    return attrs;
}
