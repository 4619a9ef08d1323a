#pragma once

#include "common/PgServer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh installation database in a temporary folder, made from the schema
// and the given seed folders (see CreateInstallation), opened as the
// program's connection and logged in as "Admin" (password "secret", both
// rights). Closed and removed when the object goes. When the suites run on
// PostgreSQL (TALIRON_TEST_PG, see PgServer.h) it is a fresh database of the
// test server instead, and path() its connection string.
class TestInstallation
{
public:
    explicit TestInstallation(const QStringList &seedFolders = {});
    ~TestInstallation();
    TestInstallation(const TestInstallation &) = delete;
    TestInstallation &operator=(const TestInstallation &) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    bool isPostgres() const { return m_postgres; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_postgres = false;
};

// Skips a test that is about the SQLite file itself when the suite runs on
// PostgreSQL.
#define SKIP_ON_POSTGRES()                                                                        \
    do {                                                                                           \
        if (PgTestServer::wanted())                                                                \
            GTEST_SKIP() << "about the SQLite file; the suite runs on PostgreSQL";                 \
    } while (false)

// Skips a test that needs a PostgreSQL server when the suite runs on SQLite.
#define NEEDS_POSTGRES()                                                                           \
    do {                                                                                           \
        if (!PgTestServer::wanted())                                                               \
            GTEST_SKIP() << "runs in the PostgreSQL variant of the suite (pg:...)";               \
    } while (false)

// Makes the current database refuse a write to a table with the engine's
// error carrying message: event is "INSERT", "UPDATE" or "UPDATE OF column";
// when is a condition on the row ("new.ID=5") that limits the refusal.
void RefuseWrites(const QString &table, const QString &event, const QString &message,
                  const QString &when = {});
// Takes the refusal of RefuseWrites away again.
void AllowWrites(const QString &table);

// The path of a fixture under tests/data.
QString testDataPath(const QString &relative);
