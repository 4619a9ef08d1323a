#pragma once

#include "data/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class DbCursor;
class DbInsert;
class DbStatement;

// What a column holds, taken from its declared type in the schema (or, for a
// computed view column, from the stored value).
enum class FieldKind { Text, Memo, Integer, Boolean, Double, Money, DateTime, Blob };

// The kind a declared type gives a column ("CURRENCY", "DATETEXT", "BOOLEAN",
// "INTEGER", ...): the one reading of the schema's types, for the values
// read on either engine and for the PostgreSQL schema made from them. Text
// for a type it does not know.
FieldKind FieldKindOfDeclaredType(const QString &declared);

struct FieldDef
{
    QString name;
    FieldKind kind = FieldKind::Text;
};

// One column of the current row.
struct Field
{
    QString name;
    FieldKind kind = FieldKind::Text;
    QVariant value; // null QVariant for SQL NULL

    bool isNull() const { return value.isNull(); }
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
};

// A query object: an SQL text in the Jet dialect on the current database.
// open() runs it and keeps the whole result, read by forward navigation
// (first, next, eof). exec() runs an action statement. Named :parameters are
// bound with bind(). Errors of the engine throw DbError.
class Query
{
public:
    explicit Query(const QString &sql, const QString &name = {});
    Query(Database &database, const QString &sql, const QString &name = {});
    ~Query();
    Query(Query &&) noexcept;
    Query &operator=(Query &&) noexcept;

    QString sql() const { return m_sql; }
    void setSql(const QString &sql);
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // false: the text is not Jet but SQL both engines read alike (plain or
    // bracketed names, :parameters, single-quoted literals). SQLite runs it
    // as written. PostgreSQL translates it as it does any statement, which
    // only adapts names, parameters and functions in such a text; one that
    // a Jet rule would read otherwise than SQLite (a double-quoted token, &,
    // a #date#, LIKE, TOP, DISTINCTROW) throws DbError there.
    void setJetDialect(bool jet) { m_jet = jet; }
    // A statement run many times with new values (rows written one after the
    // other) keeps its compiled form between runs on SQLite instead of being
    // compiled for each. The Query must then go before its database closes.
    void setKeepPrepared(bool keep);

    // Binds a value to :name (without the colon). QDate and QDateTime are
    // stored as 'yyyy-mm-dd hh:nn:ss', bool as 0/1.
    void bind(const QString &name, const QVariant &value);

    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Runs an action statement; returns the number of rows it changed.
    int exec();

    bool eof() const { return m_row >= m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    void first() { m_row = 0; }
    void next();
    int recordCount() const { return int(m_rowCount); }
    int recNo() const { return int(m_row); }
    void moveTo(int row) { m_row = size_t(qMax(0, row)); }

    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &fieldDef(int index) const { return m_fields[index]; }
    const std::vector<FieldDef> &fieldDefs() const { return m_fields; }
    // Index of a column by name, compared without regard to case; -1 if absent.
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    // Columns of the current row. field(name) throws DbError for an unknown name.
    Field field(int index) const;
    Field field(const QString &name) const;
    QVariant value(int index) const;
    QVariant value(const QString &name) const;

    int rowsAffected() const { return m_rowsAffected; }
    qint64 lastInsertId() const { return m_lastInsertId; }

private:
    void run(bool collectRows);

    Database *m_database;
    QString m_sql;
    QString m_name;
    QList<QPair<QString, QVariant>> m_bindings;
    std::vector<FieldDef> m_fields;
    std::vector<QVariant> m_cells; // row after row
    size_t m_rowCount = 0;
    size_t m_row = 0;
    bool m_open = false;
    bool m_jet = true;
    bool m_keepPrepared = false;
    std::unique_ptr<DbStatement> m_prepared; // with m_keepPrepared
    int m_rowsAffected = 0;
    qint64 m_lastInsertId = 0;
};

// A new row of a table or an update of rows, written with bound values.
// Column names are checked against the table, so names from outside cannot
// change the statement.
class TableRecord
{
public:
    explicit TableRecord(const QString &table);
    TableRecord(Database &database, const QString &table);

    QString table() const { return m_table; }
    // The table's columns, under the names it declares.
    const QStringList &columns() const { return m_columns; }
    // Whether the table has such a column (without regard to case).
    bool hasColumn(const QString &column) const;
    // The kind of value a column holds, as a query of the table reads it
    // (read once per record object); throws DbError for an unknown column.
    FieldKind columnKind(const QString &column);
    // Sets a column's value under the name the table declares; throws
    // DbError for an unknown column.
    void setValue(const QString &column, const QVariant &value);
    // Forgets the values set, so the object serves another row.
    void clearValues() { m_values.clear(); }
    // Appends the row; returns its new key.
    qint64 insert();
    // Writes the values to the rows whose keyColumn equals key; returns the count.
    int update(const QString &keyColumn, const QVariant &key);

private:
    // The index of a column in m_columns (without regard to case); -1 if absent.
    qsizetype columnIndex(const QString &column) const;

    Database *m_database;
    QString m_table;
    QStringList m_columns;
    QList<FieldKind> m_kinds; // the kind of each of m_columns, once known
    QList<QPair<QString, QVariant>> m_values;
    QStringList m_insertColumns;        // the columns m_insert was prepared for
    std::shared_ptr<DbInsert> m_insert; // released with the last copy
};

// Query helpers over the current database. Every call makes and frees its own
// query object; engine errors propagate as DbError.
std::unique_ptr<Query> CreateQuery(const QString &sql);
std::unique_ptr<TableRecord> CreateTable(const QString &table);
std::unique_ptr<Query> OpenQuery(const QString &sql, const QString &name = {});
// Runs an action statement under the busy cursor; returns the rows affected.
int ExecSQL(const QString &sql);
qint64 ScalarInt(const QString &sql);
QString ScalarText(const QString &sql);

// A list entry of FillIdList: the text of the second column with the key of
// the first.
struct IdListItem
{
    QString text;
    qint64 id = 0;
};
void FillIdList(QList<IdListItem> &list, const QString &sql);
void FillTextList(QStringList &list, const QString &sql);

bool HasRecords(const Query *query);
// A date/time field as "YYYYMMDD" (empty for no date); any other field trimmed.
QString FieldText(const Field &field);
// lower-case name="escaped text" followed by a blank.
QString FieldAttr(const Field &field);
bool IsServiceField(const QString &name);
// FieldAttr of every non-service field of the current row, in field order.
QString RecordAttrs(const Query &query);

// A statement read row by row as the caller asks, for lists too long to read
// at once. While it is open its connection keeps a read transaction, which on
// the shared connection would hold back the commit of every write: keep it on
// a connection of its own, a second Database::open of the same file (as the
// grid's RowModel does). Columns read as Query reads them.
class QueryCursor
{
public:
    // firstRows: the rows the caller reads first (a screen of a grid); on
    // PostgreSQL they come with the statement in one exchange with the server.
    QueryCursor(Database &database, const QString &sql, int firstRows = 100);
    ~QueryCursor();
    QueryCursor(const QueryCursor &) = delete;
    QueryCursor &operator=(const QueryCursor &) = delete;

    // The columns; the kind of a computed one is known after the first row.
    const std::vector<FieldDef> &fields() const;
    // Reads the next row into values; false at the end. Throws DbError.
    bool next(QList<QVariant> &values);
    bool atEnd() const { return m_atEnd; }

private:
    std::unique_ptr<DbCursor> m_cursor; // the engine's own
    bool m_atEnd = false;
};

// Storage form of a date/time in the database: 'yyyy-mm-dd hh:nn:ss'.
QString storedDateTimeText(const QDateTime &value);
QDateTime parseStoredDateTime(const QString &text);
