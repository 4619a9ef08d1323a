#pragma once

#include "data/DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

struct sqlite3;

// One connection to an installation database file.
//
// The file is opened through Qt SQL (QSQLITE) and statements run on the raw
// engine handle, so the layer sees declared column types and the engine's own
// error texts. Every connection gets the Jet-compatible functions like(),
// upper() and lower() (Unicode case folding), has double-quoted string
// literals switched off, a busy timeout, WAL journalling and NORMAL sync.
class Database
{
public:
    struct Options
    {
        int busyTimeoutMs = 60000;
    };

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing database file read-write. Never creates a file: a
    // missing file, a file that is not SQLite or a locked file throws DbError
    // with the engine's text.
    static std::unique_ptr<Database> open(const QString &path, const Options &options);
    static std::unique_ptr<Database> open(const QString &path) { return open(path, Options{}); }

    // Creates a new, empty database file; throws DbError when the file exists.
    // Only the installer (init-db) and tests create databases.
    static std::unique_ptr<Database> create(const QString &path);

    // The connection the query helpers use; set by the data module when it
    // opens a database. Throws DbError when no database is connected.
    static Database &current();
    static bool hasCurrent();
    // Makes the connection current (nullptr disconnects). Not owning.
    static void setCurrent(Database *database);

    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_handle; }

    // Runs a script of plain SQLite statements (no dialect translation):
    // the schema and the seed data of an installation.
    void executeScript(const QString &script);

    bool inTransaction() const;

private:
    Database(const QString &path, const QString &connectionName);
    static std::unique_ptr<Database> connect(const QString &path, const char *mode,
                                             const Options &options);
    void configure(const Options &options);

    QString m_path;
    QString m_connectionName;
    sqlite3 *m_handle = nullptr;
};

// Runs the enclosed statements in one transaction: committed by commit(),
// rolled back by the destructor otherwise. Nested use joins the outer one.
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
