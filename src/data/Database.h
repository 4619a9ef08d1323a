#pragma once

#include "data/DbError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DbEngine;

// One connection to an installation database: a SQLite file, or a
// PostgreSQL database named by a connection string (see DatabaseUrl.h) for
// several workstations sharing one installation.
//
// The connection speaks to its engine through one interface (DbEngine.h):
// open() and create() pick the engine by the path, and nothing above them
// asks which one it got. What each engine makes of a connection (SQLite's
// Jet-compatible like()/upper()/lower(), WAL and FULL sync; PostgreSQL's
// translated statements and shared writer lock) is written in its own
// header, SqliteEngine.h and PgEngine.h.
class Database
{
public:
    struct Options
    {
        int busyTimeoutMs = 60000;
        // PostgreSQL: asked when the server wants a password the password
        // file does not hold (none: the connection fails).
        std::function<QString()> askPassword;
    };

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing database file read-write, or connects to the
    // PostgreSQL database of a connection string. Never creates a file: a
    // missing file, a file that is not SQLite or a locked file throws DbError
    // with the engine's text.
    static std::unique_ptr<Database> open(const QString &path, const Options &options);
    static std::unique_ptr<Database> open(const QString &path) { return open(path, Options{}); }
    // PostgreSQL: the prompt used when an open gives no askPassword (the
    // command line sets one, so every command can ask; the window passes its
    // own at the login and keeps the password typed there).
    static void setPasswordPrompt(std::function<QString()> prompt);

    // Creates a new, empty database file; throws DbError when the file exists.
    // For a connection string the database must exist and be empty (a server
    // administrator creates it); throws DbError when it holds tables.
    // Only the installer (init-db) and tests create databases.
    static std::unique_ptr<Database> create(const QString &path);

    // The connection the query helpers use; set by the data module when it
    // opens a database. Throws DbError when no database is connected.
    static Database &current();
    static bool hasCurrent();
    // Makes the connection current (nullptr disconnects). Not owning.
    static void setCurrent(Database *database);

    // The file, or the connection string.
    QString path() const { return m_path; }
    // The engine the connection runs on; owned by the connection.
    DbEngine &engine() const { return *m_engine; }
    // "SQLite" or "PostgreSQL", for a message or a test.
    QString engineName() const;

    // Runs a script of plain SQLite statements (no dialect translation):
    // the schema and the seed data of an installation. On PostgreSQL each
    // statement is translated as a Jet one.
    void executeScript(const QString &script);
    // Creates the installation's tables, indexes and views from the schema
    // script (written for SQLite) in this empty database.
    void createSchema(const QString &sqliteSchema);

    bool inTransaction() const;

    // The tables of the database (not the views), and the columns of one.
    QStringList tableNames();
    // The views of the database.
    QStringList viewNames();
    QStringList columnNames(const QString &table);
    // A text that changes whenever a table or a column is added, dropped or
    // altered: what a cache of column lists is keyed by.
    QString schemaStamp();
    // The last key the autonumber of a table gave (0 when it has none or
    // gave none yet), and setting it: the next row gets value + 1.
    qint64 lastKey(const QString &table);
    void setLastKey(const QString &table, qint64 value);
    // Makes the index of one column unless the database has an index of that
    // name (one made before the index was part of the installation); safe
    // when another workstation makes it at the same instant.
    void ensureIndex(const QString &name, const QString &table, const QString &column);

private:
    explicit Database(std::unique_ptr<DbEngine> engine);

    QString m_path;
    std::unique_ptr<DbEngine> m_engine;
};

// Runs the enclosed statements in one transaction: committed by commit(),
// rolled back by the destructor otherwise. Nested use joins the outer one.
// One writer at a time, on either engine: SQLite's BEGIN IMMEDIATE, and on
// PostgreSQL a transaction-wide lock every writing transaction takes first,
// so "read the largest number, write the next one" stays safe between
// workstations.
class DbTransaction
{
public:
    explicit DbTransaction(Database &database);
    DbTransaction();
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    void commit();

private:
    Database &m_database;
    bool m_owner = false;
    bool m_done = false;
};
