#include "data/Query.h"
#include "data/BusyHook.h"

#include "data/PgConnection.h"
#include "data/SqlDialect.h"
#include "data/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <optional>

#include <sqlite3.h>

FieldKind FieldKindOfDeclaredType(const QString &declared)
{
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

namespace {

FieldKind kindFromDeclaredType(const QString &declType, int storageClass)
{
    if (!declType.isEmpty())
        return FieldKindOfDeclaredType(declType);
    switch (storageClass) {
    case SQLITE_INTEGER:
        return FieldKind::Integer;
    case SQLITE_FLOAT:
        return FieldKind::Double;
    case SQLITE_BLOB:
        return FieldKind::Blob;
    default:
        return FieldKind::Text;
    }
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

QVariant columnValue(sqlite3_stmt *stmt, int column, FieldKind kind)
{
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL)
        return QVariant();
    switch (kind) {
    case FieldKind::Integer:
        if (type == SQLITE_INTEGER)
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        return QVariant(columnText(stmt, column));
    case FieldKind::Boolean:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(stmt, column) != 0);
        return QVariant(!BoolTextIsFalse(columnText(stmt, column)));
    case FieldKind::Double:
    case FieldKind::Money:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(stmt, column));
        return QVariant(columnText(stmt, column));
    case FieldKind::DateTime:
        // Kept as stored; Field::asDateTime() reads it when asked, which
        // keeps long lists cheap.
        break;
    case FieldKind::Blob: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    if (type == SQLITE_INTEGER)
        return QVariant(QString::number(sqlite3_column_int64(stmt, column)));
    return QVariant(columnText(stmt, column));
}

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate:
        return bindValue(stmt, index, storedDateTimeText(value.toDate().startOfDay()));
    case QMetaType::QDateTime:
        return bindValue(stmt, index, storedDateTimeText(value.toDateTime()));
    default: {
        const QString text = value.toString();
        sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

// Rows of a PostgreSQL cursor fetched at a time after the first screen.
constexpr int kNextBatch = 2000;

struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

// One statement on a connection, the one road by which rows are read: the
// Jet text translated, the :parameters bound, the rows stepped, and what each
// column holds decided - from its declared type, or, for a computed column,
// from its first value. Query and QueryCursor both read through it, so a
// column reads the same in a list, a print and the grid.
class PreparedStatement
{
public:
    PreparedStatement(Database &database, const QString &sql, bool jet)
        : m_db(database.handle()), m_sql(sql)
    {
        const QString translated = jet ? SqlDialect::translate(sql) : sql;
        if (sqlite3_prepare16_v2(m_db, translated.utf16(), int(translated.size() * 2), &m_stmt,
                                 nullptr) != SQLITE_OK) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(m_stmt);
            throw DbError(error, sql);
        }
        if (!m_stmt)
            throw DbError(QStringLiteral("empty statement"), sql);
        const int parameters = sqlite3_bind_parameter_count(m_stmt);
        m_parameters.reserve(parameters);
        for (int p = 1; p <= parameters; ++p) {
            const char *raw = sqlite3_bind_parameter_name(m_stmt, p);
            m_parameters.append(raw ? QString::fromUtf8(raw + 1) : QString());
        }
        readColumns();
    }
    ~PreparedStatement() { sqlite3_finalize(m_stmt); }

    // Makes a statement that ran before ready to run again: no row, no
    // binding, and what the computed columns hold decided afresh.
    void rewind()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        for (size_t c = 0; c < m_fields.size(); ++c) {
            if (m_declared[int(c)].isEmpty())
                m_fields[c].kind = FieldKind::Text;
        }
        m_kindsKnown = false;
    }
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    // Binds every :parameter of the statement from the list, names compared
    // without regard to case; a parameter with no value is an error. A
    // statement run before starts again (also one left by an error).
    void bind(const QList<QPair<QString, QVariant>> &bindings)
    {
        sqlite3_reset(m_stmt);
        for (int p = 1; p <= int(m_parameters.size()); ++p) {
            const QString &name = m_parameters[p - 1];
            const auto binding = std::find_if(bindings.begin(), bindings.end(), [&](const auto &b) {
                return b.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (binding == bindings.end())
                throw DbError(QStringLiteral("no value given for the parameter :") + name, m_sql);
            bindValue(m_stmt, p, binding->second);
        }
    }

    // Steps to the next row; false at the end, which also ends the read at
    // once (the connection keeps no read transaction). Throws DbError.
    bool step()
    {
        const int step = sqlite3_step(m_stmt);
        if (step == SQLITE_DONE) {
            sqlite3_reset(m_stmt);
            return false;
        }
        if (step != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql);
        // A kept statement is prepared again by the engine after the schema
        // changed (a column added by an update): its columns are read anew.
        if (sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != m_prepared)
            readColumns();
        if (!m_kindsKnown) {
            // A computed column has no declared type; its first value tells.
            for (int c = 0; c < columnCount(); ++c) {
                if (m_declared[c].isEmpty())
                    m_fields[c].kind =
                        kindFromDeclaredType(QString(), sqlite3_column_type(m_stmt, c));
            }
            m_kindsKnown = true;
        }
        return true;
    }

    int columnCount() const { return int(m_fields.size()); }
    const std::vector<FieldDef> &fields() const { return m_fields; }
    // A column of the current row as its kind reads it; a null QVariant for NULL.
    QVariant value(int column) const { return columnValue(m_stmt, column, m_fields[column].kind); }

private:
    void readColumns()
    {
        m_prepared = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        const int columns = sqlite3_column_count(m_stmt);
        m_fields.assign(columns, FieldDef{});
        m_declared.resize(columns);
        for (int c = 0; c < columns; ++c) {
            m_fields[c].name = QString::fromUtf8(sqlite3_column_name(m_stmt, c));
            const char *decl = sqlite3_column_decltype(m_stmt, c);
            m_declared[c] = decl ? QString::fromUtf8(decl) : QString();
            m_fields[c].kind = kindFromDeclaredType(m_declared[c], SQLITE_TEXT);
        }
        m_kindsKnown = false;
    }

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    int m_prepared = 0; // the engine's count of preparations when the columns were read
    QStringList m_parameters; // the :parameters' names without the colon, in order
    std::vector<FieldDef> m_fields;
    QStringList m_declared; // the declared types, empty for computed columns
    bool m_kindsKnown = false;
};

namespace {

// The statements each connection keeps prepared for their next run: a text
// run again and again (a row looked up by a bound key, a template read)
// costs far less to run than to prepare. Found by the text as given; a kept
// statement holds no lock between runs. One in use (a statement run again
// from inside its own run) is not handed out twice: the inner run prepares
// its own.
class StatementCache
{
public:
    static constexpr size_t Capacity = 32;

    struct Entry
    {
        QString sql;
        bool jet = true;
        std::unique_ptr<PreparedStatement> statement;
        bool busy = false;
    };

    static std::map<sqlite3 *, std::list<Entry>> &connections()
    {
        static std::map<sqlite3 *, std::list<Entry>> all;
        return all;
    }
};

// A statement of the connection's cache for one run, given back at its end.
class StatementLease
{
public:
    StatementLease(Database &database, const QString &sql, bool jet)
        : m_entries(StatementCache::connections()[database.handle()])
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->busy || it->jet != jet || it->sql != sql)
                continue;
            m_entries.splice(m_entries.begin(), m_entries, it); // the latest used first
            m_entry = m_entries.begin();
            m_entry->busy = true;
            m_entry->statement->rewind();
            return;
        }
        auto statement = std::make_unique<PreparedStatement>(database, sql, jet);
        if (m_entries.size() >= StatementCache::Capacity) {
            auto last = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                     [](const StatementCache::Entry &e) { return !e.busy; });
            if (last == m_entries.rend()) {
                m_own = std::move(statement);
                return;
            }
            m_entries.erase(std::next(last).base());
        }
        m_entries.push_front({sql, jet, std::move(statement), true});
        m_entry = m_entries.begin();
    }
    ~StatementLease()
    {
        if (m_own)
            return;
        // Reset now, so that a statement stopped by an error keeps no read open.
        m_entry->statement->rewind();
        m_entry->busy = false;
    }
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

    PreparedStatement &statement() { return m_own ? *m_own : *m_entry->statement; }

private:
    std::list<StatementCache::Entry> &m_entries;
    std::list<StatementCache::Entry>::iterator m_entry;
    std::unique_ptr<PreparedStatement> m_own; // when every kept one is in use
};

} // namespace

void ForgetPreparedStatements(sqlite3 *handle)
{
    StatementCache::connections().erase(handle);
}

QString storedDateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseStoredDateTime(const QString &text)
{
    // yyyy-mm-dd, optionally followed by " hh:nn" and ":ss".
    const qsizetype n = text.size();
    if (n != 10 && n != 16 && n != 19)
        return QDateTime();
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
        ok = ok && text[10] == u' ' && text[13] == u':';
        hour = number(11, 2, &ok);
        minute = number(14, 2, &ok);
    }
    if (n == 19) {
        ok = ok && text[16] == u':';
        second = number(17, 2, &ok);
    }
    const QTime time(hour, minute, second);
    if (!ok || !date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QString Field::asString() const
{
    if (value.isNull())
        return QString();
    switch (kind) {
    case FieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return storedDateTimeText(value.toDateTime());
        break;
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Double:
    case FieldKind::Money:
        if (value.typeId() == QMetaType::Double)
            return FloatText(value.toDouble());
        break;
    default:
        break;
    }
    return value.toString();
}

qint64 Field::asInteger() const
{
    if (value.typeId() == QMetaType::Double)
        return qint64(std::llround(value.toDouble()));
    if (value.typeId() == QMetaType::QString)
        return SafeStrToInt(value.toString(), 0);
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
    if (m_database->isPostgres()) {
        PgRows rows = m_database->pg().run(m_sql, m_bindings, collectRows);
        m_fields = std::move(rows.fields);
        m_cells = std::move(rows.cells);
        m_rowCount = rows.rowCount;
        m_rowsAffected = rows.rowsAffected;
        if (rows.lastInsertId)
            m_lastInsertId = rows.lastInsertId;
        return;
    }
    // A Query that keeps its own statement runs that one; any other runs the
    // one its connection keeps for the same text.
    std::optional<StatementLease> lease;
    if (m_keepPrepared) {
        if (m_prepared)
            m_prepared->rewind();
        else
            m_prepared = std::make_unique<PreparedStatement>(*m_database, m_sql, m_jet);
    } else {
        lease.emplace(*m_database, m_sql, m_jet);
    }
    PreparedStatement &statement = m_keepPrepared ? *m_prepared : lease->statement();
    statement.bind(m_bindings);
    while (statement.step()) {
        if (!collectRows)
            continue;
        const int columns = statement.columnCount();
        for (int c = 0; c < columns; ++c)
            m_cells.push_back(statement.value(c));
        ++m_rowCount;
    }
    m_fields = statement.fields();
    sqlite3 *db = m_database->handle();
    m_rowsAffected = statement.columnCount() == 0 ? sqlite3_changes(db) : 0;
    m_lastInsertId = sqlite3_last_insert_rowid(db);
}

QueryCursor::QueryCursor(Database &database, const QString &sql, int firstRows)
    : m_database(database)
{
    if (database.isPostgres()) {
        // The first screen comes with the statement; the rest in larger batches.
        firstRows = std::max(firstRows, 1);
        m_pgTranslation = std::make_shared<SqlDialect::Translation>();
        m_pgRows = std::make_shared<PgRows>(
            database.pg().openCursor(sql, m_pgTranslation.get(), &m_pgCursor, firstRows));
        m_pgLastBatch = m_pgRows->rowCount < size_t(firstRows);
        m_pgFields = m_pgRows->fields;
        return;
    }
    m_statement = std::make_unique<PreparedStatement>(database, sql, true);
}

QueryCursor::~QueryCursor()
{
    if (!m_pgCursor.isEmpty())
        m_database.pg().closeCursor(m_pgCursor);
}

const std::vector<FieldDef> &QueryCursor::fields() const
{
    return m_statement ? m_statement->fields() : m_pgFields;
}

bool QueryCursor::next(QList<QVariant> &values)
{
    if (m_atEnd)
        return false;
    if (m_pgRows) {
        if (m_pgRow >= m_pgRows->rowCount && !m_pgLastBatch) {
            *m_pgRows = m_database.pg().fetch(m_pgCursor, *m_pgTranslation, kNextBatch);
            m_pgLastBatch = m_pgRows->rowCount < size_t(kNextBatch);
            m_pgRow = 0;
        }
        if (m_pgRow >= m_pgRows->rowCount) {
            m_atEnd = true;
            return false;
        }
        const size_t columns = m_pgFields.size();
        const auto row = m_pgRows->cells.cbegin() + qsizetype(m_pgRow++ * columns);
        values = QList<QVariant>(row, row + qsizetype(columns));
        return true;
    }
    if (!m_statement->step()) {
        m_atEnd = true;
        return false;
    }
    const int columns = m_statement->columnCount();
    values.clear();
    values.reserve(columns);
    for (int c = 0; c < columns; ++c)
        values.append(m_statement->value(c));
    return true;
}

void Query::next()
{
    if (m_row < m_rowCount)
        ++m_row;
}

int Query::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant Query::value(int index) const
{
    if (eof() || index < 0 || index >= fieldCount())
        return QVariant();
    return m_cells[m_row * m_fields.size() + size_t(index)];
}

QVariant Query::value(const QString &name) const
{
    return field(name).value;
}

Field Query::field(int index) const
{
    return Field{m_fields[index].name, m_fields[index].kind, value(index)};
}

Field Query::field(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("no such column: ") + name, m_sql);
    return field(index);
}

TableRecord::TableRecord(const QString &table) : TableRecord(Database::current(), table)
{
}

TableRecord::TableRecord(Database &database, const QString &table)
    : m_database(&database), m_table(table)
{
    if (database.isPostgres()) {
        m_columns = database.pg().tableColumns(table);
        if (m_columns.isEmpty())
            throw DbError(QStringLiteral("no such table: ") + table);
        return;
    }
    Statement st;
    const QString sql = QStringLiteral("SELECT name, type FROM pragma_table_info(?1)");
    sqlite3 *db = m_database->handle();
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &st.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_bind_text16(st.stmt, 1, table.utf16(), int(table.size() * 2), SQLITE_TRANSIENT);
    while (sqlite3_step(st.stmt) == SQLITE_ROW) {
        m_columns.append(columnText(st.stmt, 0));
        m_declared.append(columnText(st.stmt, 1));
    }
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
    if (m_kinds.isEmpty() && !m_declared.isEmpty()) {
        // The kind a query of the table gives a column of a declared type.
        for (const QString &declared : std::as_const(m_declared))
            m_kinds.append(FieldKindOfDeclaredType(declared));
    } else if (m_kinds.isEmpty()) {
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
    if (m_database->isPostgres())
        return m_database->pg().insert(m_table, m_values);
    QStringList names, params;
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        names.append(QLatin1Char('[') + m_values[i].first + QLatin1Char(']'));
        params.append(QStringLiteral("?%1").arg(i + 1));
    }
    // Bracketed names and parameters only: nothing for the dialect to translate.
    QString sql = QStringLiteral("INSERT INTO [%1] ").arg(m_table);
    sql += names.isEmpty() ? QStringLiteral("DEFAULT VALUES")
                           : QStringLiteral("(%1) VALUES (%2)")
                                 .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    sqlite3 *db = m_database->handle();
    // A row object that inserts again with the same columns (an import)
    // keeps its prepared statement.
    if (!m_insert || m_insertSql != sql) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
        m_insert.reset(stmt, sqlite3_finalize);
        m_insertSql = sql;
    }
    sqlite3_stmt *stmt = m_insert.get();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (qsizetype i = 0; i < m_values.size(); ++i)
        bindValue(stmt, int(i + 1), m_values[i].second);
    const int step = sqlite3_step(stmt);
    const QString error = step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    // Reset at once, so the statement holds nothing of the table.
    sqlite3_reset(stmt);
    if (step != SQLITE_DONE)
        throw DbError(error, sql);
    return sqlite3_last_insert_rowid(db);
}

int TableRecord::update(const QString &keyColumn, const QVariant &key)
{
    if (!hasColumn(keyColumn))
        throw DbError(QStringLiteral("no such column: %1.%2").arg(m_table, keyColumn));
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
    BusyScope busy;
    Query query(sql);
    return query.exec();
}

qint64 ScalarInt(const QString &sql)
{
    const auto query = OpenQuery(sql);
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
    return query && query->isOpen() && !query->isEmpty();
}

QString FieldText(const Field &field)
{
    if (field.kind == FieldKind::DateTime) {
        const QDateTime value = field.asDateTime();
        return value.isValid() ? value.toString(QStringLiteral("yyyyMMdd")) : QString();
    }
    return field.asString().trimmed();
}

// A value as an attribute of well-formed XML: markup characters escaped, line
// breaks and tabs as character references (a parser would fold them to
// blanks otherwise) and the control characters XML forbids left out.
static QString AttrValue(const QString &text)
{
    const QString escaped = XmlEscape(text);
    QString out;
    out.reserve(escaped.size());
    for (const QChar c : escaped) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r')
            out += QStringLiteral("&#%1;").arg(int(u));
        else if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF)
            out += c;
    }
    return out;
}

QString FieldAttr(const Field &field)
{
    return field.name.toLower() + QStringLiteral("=\"") + AttrValue(FieldText(field)) +
           QStringLiteral("\" ");
}

bool IsServiceField(const QString &name)
{
    static const QStringList service = {QStringLiteral("id"), QStringLiteral("color"),
                                        QStringLiteral("iconname"), QStringLiteral("status"),
                                        QStringLiteral("docid")};
    return service.contains(name.toLower());
}

QString RecordAttrs(const Query &query)
{
    QString attrs;
    for (int i = 0; i < query.fieldCount(); ++i) {
        if (!IsServiceField(query.fieldDef(i).name))
            attrs += FieldAttr(query.field(i));
    }
    return attrs;
}
