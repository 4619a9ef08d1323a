/*
 * Sets a savepoint on construction when a transaction is open. It rolls back to that savepoint on
 * destruction unless release() ran first.
 */
#include "data/DbSavepoint.h"

#include "data/Database.h"
#include "data/DbEngine.h"

#include <atomic>

DbSavepoint::DbSavepoint(Database &database) : m_database(database)
{
    if (!m_database.inTransaction())
        return;
    // A process-wide atomic counter gives nested parts distinct names, even across threads.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("taliron_part_%1").arg(++counter);
    m_database.engine().savepoint(m_name);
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
        m_database.engine().rollbackToSavepoint(m_name);
    } catch (const DbError &) {
        // The enclosing transaction fails at its next statement and is rolled back whole.
    }
}

void DbSavepoint::release()
{
    if (!m_active)
        return;
    // Cleared before the call, so a failed release is never followed by a rollback in the
    // destructor.
    m_active = false;
    m_database.engine().releaseSavepoint(m_name);
}
