#include "data/DbSavepoint.h"

#include "data/Database.h"
#include "data/PgConnection.h"

#include <atomic>

DbSavepoint::DbSavepoint(Database &database) : m_database(database)
{
    if (!m_database.inTransaction())
        return;
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("taliron_part_%1").arg(++counter);
    run(QStringLiteral("SAVEPOINT ") + m_name);
    m_active = true;
}

DbSavepoint::DbSavepoint() : DbSavepoint(Database::current())
{
}

DbSavepoint::~DbSavepoint()
{
    if (!m_active)
        return;
    try {
        run(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(m_name));
    } catch (const DbError &) {
        // The enclosing transaction fails at its next statement and is rolled back whole.
    }
}

void DbSavepoint::release()
{
    if (!m_active)
        return;
    m_active = false;
    run(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

void DbSavepoint::run(const QString &sql)
{
    if (m_database.isPostgres())
        m_database.pg().executeNative(sql);
    else
        m_database.executeScript(sql);
}
