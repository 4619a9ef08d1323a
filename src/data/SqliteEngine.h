#pragma once

#include "data/DbEngine.h"

struct sqlite3;

// An installation in one SQLite file. The file is opened through Qt SQL
// (QSQLITE) and statements run on the raw engine handle, so the layer sees
// declared column types and the engine's own error texts. Every connection
// gets the Jet-compatible functions like(), upper() and lower() (Unicode
// case folding), has double-quoted string literals switched off, a busy
// timeout, WAL journalling and FULL sync. The one writer is SQLite's own
// (BEGIN IMMEDIATE); a row's claim is a lock on one byte of the file
// "<database>-claims" (see RowClaim).
class SqliteEngine final : public DbEngine
{
public:
    // Opens an existing file read-write; throws DbError for a missing file,
    // one that is not SQLite or a locked one.
    static std::unique_ptr<SqliteEngine> open(const QString &path,
                                              const Database::Options &options);
    // Makes a new file readable by its owner only; throws DbError when it exists.
    static std::unique_ptr<SqliteEngine> create(const QString &path);
    ~SqliteEngine() override;

    // The statements kept prepared for their next run (SqliteEngine.cpp).
    struct Cache;

    // The engine's handle, for measurements against the engine itself.
    sqlite3 *handle() const { return m_handle; }

    QString name() const override { return QStringLiteral("SQLite"); }
    QString path() const override { return m_path; }

    DbRows run(const QString &sql, const DbBindings &bindings, bool jet, bool collectRows) override;
    std::unique_ptr<DbStatement> prepare(const QString &sql, bool jet) override;
    std::unique_ptr<DbCursor> openCursor(const QString &sql, int firstRows) override;
    std::unique_ptr<DbInsert> prepareInsert(const QString &table,
                                            const QStringList &columns) override;
    void executeScript(const QString &script) override;
    void createSchema(const QString &sqliteSchema) override;
    void executeNative(const QString &sql) override;

    bool inTransaction() const override;
    void beginWrite() override;
    void commit() override;
    void rollback() noexcept override;

    std::unique_ptr<DbRowClaim> claimRow(qint64 key) override;

    QStringList tableNames() override;
    QStringList viewNames() override;
    QStringList columnNames(const QString &table) override;
    QString schemaStamp() override;
    qint64 lastKey(const QString &table) override;
    void setLastKey(const QString &table, qint64 value) override;
    void ensureIndex(const QString &name, const QString &table, const QString &column) override;

private:
    SqliteEngine(const QString &path, const QString &connectionName);
    static std::unique_ptr<SqliteEngine> connect(const QString &path, const char *mode,
                                                 const Database::Options &options);
    void configure(const Database::Options &options);
    // The first column of a statement's rows as text; argument binds ?1.
    QStringList firstColumn(const QString &sql, const QString &argument = {});

    QString m_path;
    QString m_connectionName;
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<Cache> m_cache; // finalized before the connection closes
};
