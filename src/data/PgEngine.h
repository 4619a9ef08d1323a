#pragma once

#include "data/DbEngine.h"

class PgConnection;

// An installation in a PostgreSQL database, over one PgConnection (libpq).
// Statements in the Jet dialect are translated for PostgreSQL and values come
// back in the kinds SQLite gives. The one writer at a time is a
// transaction-wide advisory lock every writing transaction takes first; a
// row's claim is a session advisory lock, dropped by the server with the
// connection of a workstation that dies. A connection the program is done
// with is kept for the next open of the same database (PgConnection::release).
class PgEngine final : public DbEngine
{
public:
    // Connects to the database of a connection string; throws
    // DbConnectionError when the server does not let it in.
    static std::unique_ptr<PgEngine> open(const QString &conninfo,
                                          const Database::Options &options);
    // Connects to an existing, empty database; throws DbError when it holds
    // tables or views.
    static std::unique_ptr<PgEngine> create(const QString &conninfo);
    static void setPasswordPrompt(std::function<QString()> prompt);
    ~PgEngine() override;

    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString path() const override { return m_conninfo; }

    DbRows run(const QString &sql, const DbBindings &bindings, bool jet, bool collectRows) override;
    std::unique_ptr<DbStatement> prepare(const QString &sql, bool jet) override;
    std::unique_ptr<DbCursor> openCursor(const QString &sql, int firstRows) override;
    std::unique_ptr<DbInsert> prepareInsert(const QString &table,
                                            const QStringList &columns) override;
    // Each statement of the script is translated as a Jet one.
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
    PgEngine(const QString &conninfo, std::unique_ptr<PgConnection> connection);
    // The relations of one kind ("r" tables, "v" views), oldest first.
    QStringList relations(const QString &kind);

    QString m_conninfo;
    std::unique_ptr<PgConnection> m_pg;
};
