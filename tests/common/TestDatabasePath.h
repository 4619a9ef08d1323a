#pragma once

#include <QString>

// Where a test makes its own installation (with taliron-cli init-db or
// CreateInstallation): a file of the given name in folder, or, when the suite runs on PostgreSQL (see
// PgServer.h), a new empty database of the test server, named by its
// connection string and dropped when the object goes.
class TestDatabasePath
{
public:
    explicit TestDatabasePath(const QString &folder, const QString &fileName = QStringLiteral("t.db"));
    ~TestDatabasePath();
    TestDatabasePath(const TestDatabasePath &) = delete;
    TestDatabasePath &operator=(const TestDatabasePath &) = delete;

    // The file, or the connection string: what --db is given.
    const QString &path() const { return m_path; }
    bool isPostgres() const { return m_postgres; }

private:
    QString m_path;
    bool m_postgres = false;
};
