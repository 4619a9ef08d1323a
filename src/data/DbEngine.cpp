/*
 * Picks the engine for a path, PgEngine for a connection string and SqliteEngine otherwise, for
 * both open and create. It hands the password prompt to PgEngine and supplies the default
 * savepoint statements, which an engine may override.
 */
#include "data/DbEngine.h"

#include "data/DatabaseUrl.h"
#include "data/PgEngine.h"
#include "data/SqliteEngine.h"

// The one place that knows the engines: a connection string names a
// PostgreSQL database, anything else a SQLite file.

std::unique_ptr<DbEngine> DbEngine::open(const QString &path, const Database::Options &options)
{
    if (DatabaseUrl::isConnectionString(path))
        return PgEngine::open(path, options);
    return SqliteEngine::open(path, options);
}

std::unique_ptr<DbEngine> DbEngine::create(const QString &path)
{
    if (DatabaseUrl::isConnectionString(path))
        return PgEngine::create(path);
    return SqliteEngine::create(path);
}

void DbEngine::setPasswordPrompt(std::function<QString()> prompt)
{
    PgEngine::setPasswordPrompt(std::move(prompt));
}

void DbEngine::savepoint(const QString &name)
{
    // The name goes into the SQL unquoted, so it must be a plain identifier, such as DbSavepoint's
    // "taliron_part_N".
    executeNative(QStringLiteral("SAVEPOINT ") + name);
}

void DbEngine::releaseSavepoint(const QString &name)
{
    executeNative(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void DbEngine::rollbackToSavepoint(const QString &name)
{
    // A rollback to a savepoint leaves the savepoint in place, so a release follows. For name p
    // the text is "ROLLBACK TO SAVEPOINT p; RELEASE SAVEPOINT p".
    executeNative(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(name));
}
