#pragma once

#include "data/DbEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One statement on a SQLite connection, the one road by which its rows are
// read: the Jet text translated, the :parameters bound, the rows stepped,
// and what each column holds decided - from its declared type, or, for a
// computed column, from its first value. Query and QueryCursor both read
// through it, so a column reads the same in a list, a print and the grid.
class SqliteStatement
{
public:
    // jet: translate the text from the Jet dialect first. Throws DbError
    // with the engine's text (and the statement as given).
    SqliteStatement(sqlite3 *db, const QString &sql, bool jet);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Makes a statement that ran before ready to run again: no row, no
    // binding, and what the computed columns hold decided afresh.
    void rewind();
    // Binds every :parameter of the statement from the list, names compared
    // without regard to case; a parameter with no value is an error. A
    // statement run before starts again (also one left by an error).
    void bind(const DbBindings &bindings);
    // Steps to the next row; false at the end, which also ends the read at
    // once (the connection keeps no read transaction). Throws DbError.
    bool step();

    int columnCount() const { return int(m_fields.size()); }
    const std::vector<FieldDef> &fields() const { return m_fields; }
    // A column of the current row as its kind reads it; a null QVariant for NULL.
    QVariant value(int column) const;

    // An INSERT with positional parameters run once more: binds values in
    // order, steps, and resets at once so the statement holds nothing of the
    // table. Returns the new row's key.
    qint64 insertRow(const QList<QVariant> &values);

private:
    void readColumns();

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    int m_prepared = 0;       // the engine's count of preparations when the columns were read
    QStringList m_parameters; // the :parameters' names without the colon, in order
    std::vector<FieldDef> m_fields;
    QStringList m_declared; // the declared types, empty for computed columns
    bool m_kindsKnown = false;
};
