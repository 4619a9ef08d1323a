#pragma once

#include "data/Database.h"
#include "data/Query.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// One database engine behind a Database: what Query, QueryCursor,
// TableRecord, DbTransaction, DbSavepoint and RowClaim ask of it, so that
// none of them knows which engine it speaks to. Each engine is one pair of
// files (SqliteEngine, PgEngine); DbEngine.cpp picks one by the path, and a
// further engine is one more pair and one more line there.
//
// Every engine gives values back in the same kinds (dates as stored text,
// Booleans as bool, money as double, NULL as a null QVariant) and names
// columns as the schema or the statement writes them. Failures throw DbError
// with the engine's own text.

using DbBindings = QList<QPair<QString, QVariant>>;

// The columns, rows and counts of one statement.
struct DbRows
{
    std::vector<FieldDef> fields;
    std::vector<QVariant> cells; // row after row
    size_t rowCount = 0;
    int rowsAffected = 0;    // an action statement's rows; 0 for one that gives rows
    qint64 lastInsertId = 0; // the key the connection gave last; 0 for none
};

// A statement ready to run, again and again with new values (a Query that
// keeps it prepared). Lives no longer than its engine.
class DbStatement
{
public:
    virtual ~DbStatement() = default;
    // Runs it with its :parameters bound (names without regard to case; one
    // without a value throws); collectRows: keep the rows. A run after one
    // that failed starts afresh. Throws DbError.
    virtual DbRows run(const DbBindings &bindings, bool collectRows) = 0;
};

// A statement read row by row (QueryCursor).
class DbCursor
{
public:
    virtual ~DbCursor() = default;
    // The columns; the kind of a computed one is known after the first row.
    virtual const std::vector<FieldDef> &fields() const = 0;
    // The next row into values; false at the end. Throws DbError.
    virtual bool next(QList<QVariant> &values) = 0;
};

// Rows appended to one table with one list of columns, ready for many rows
// (an import). Lives no longer than its engine.
class DbInsert
{
public:
    virtual ~DbInsert() = default;
    // Appends a row of values in the order of the columns it was made for;
    // returns the new key (0 for a table without an autonumber).
    virtual qint64 insert(const QList<QVariant> &values) = 0;
};

// A claim on a row among all processes of an installation (RowClaim): held
// while the object lives, and by the system no longer than its holder.
class DbRowClaim
{
public:
    virtual ~DbRowClaim() = default;
};

class DbEngine
{
public:
    // The engine for a path: PostgreSQL for a connection string, else
    // SQLite. open() never creates a file; create() makes a new database
    // (see Database::open and Database::create for what each refuses).
    static std::unique_ptr<DbEngine> open(const QString &path, const Database::Options &options);
    static std::unique_ptr<DbEngine> create(const QString &path);
    // The prompt for a password when an open gives none (the engines that
    // ask for one keep it).
    static void setPasswordPrompt(std::function<QString()> prompt);

    virtual ~DbEngine() = default;
    DbEngine(const DbEngine &) = delete;
    DbEngine &operator=(const DbEngine &) = delete;

    // "SQLite", "PostgreSQL".
    virtual QString name() const = 0;
    // The file (its full path), or the connection string.
    virtual QString path() const = 0;

    // Runs one statement with its :parameters bound (see DbStatement::run);
    // an engine may keep it prepared for the next run of the same text.
    virtual DbRows run(const QString &sql, const DbBindings &bindings, bool jet,
                       bool collectRows) = 0;
    // Makes a statement ready to run, owned by the caller. jet: the text is in the Jet dialect;
    // else see Query::setJetDialect. Throws DbError for one the engine
    // cannot read.
    virtual std::unique_ptr<DbStatement> prepare(const QString &sql, bool jet) = 0;
    // A statement in the Jet dialect, without parameters, read as asked;
    // firstRows: the rows the caller reads first (at least 1).
    virtual std::unique_ptr<DbCursor> openCursor(const QString &sql, int firstRows) = 0;
    // An appender of rows to table for these columns (checked by the caller).
    virtual std::unique_ptr<DbInsert> prepareInsert(const QString &table,
                                                    const QStringList &columns) = 0;
    // See Database::executeScript and Database::createSchema.
    virtual void executeScript(const QString &script) = 0;
    virtual void createSchema(const QString &sqliteSchema) = 0;
    // Runs a text in the engine's own SQL as it stands (no translation).
    virtual void executeNative(const QString &sql) = 0;

    virtual bool inTransaction() const = 0;
    // Begins the writing transaction: one writer at a time among all the
    // processes of the installation (see DbTransaction).
    virtual void beginWrite() = 0;
    // Commits; throws DbError when the engine refuses (nothing was written).
    virtual void commit() = 0;
    // Rolls back; never throws (the engine rolls back when the connection
    // closes, if it cannot now).
    virtual void rollback() noexcept = 0;
    // A named part of the open transaction (see DbSavepoint); the standard
    // SQL by default.
    virtual void savepoint(const QString &name);
    virtual void releaseSavepoint(const QString &name);
    // Takes back what the part wrote and ends it.
    virtual void rollbackToSavepoint(const QString &name);

    // Tries to claim the row of key (see RowClaim): nullptr when another
    // process holds it. Throws DbError when it cannot be asked for at all.
    virtual std::unique_ptr<DbRowClaim> claimRow(qint64 key) = 0;

    // See the functions of Database of the same names.
    virtual QStringList tableNames() = 0;
    virtual QStringList viewNames() = 0;
    virtual QStringList columnNames(const QString &table) = 0;
    virtual QString schemaStamp() = 0;
    virtual qint64 lastKey(const QString &table) = 0;
    virtual void setLastKey(const QString &table, qint64 value) = 0;
    virtual void ensureIndex(const QString &name, const QString &table, const QString &column) = 0;

protected:
    DbEngine() = default;
};
