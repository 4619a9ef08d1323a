#include "data/DbSavepoint.h"

#include "data/Database.h"

DbSavepoint::DbSavepoint(Database &database) : m_database(database)
{
    if (m_database.inTransaction()) {
        m_database.executeScript(QStringLiteral("SAVEPOINT taliron_step"));
        m_open = true;
    }
}

DbSavepoint::DbSavepoint() : DbSavepoint(Database::current())
{
}

DbSavepoint::~DbSavepoint()
{
    if (!m_open)
        return;
    try {
        m_database.executeScript(
            QStringLiteral("ROLLBACK TO SAVEPOINT taliron_step; RELEASE SAVEPOINT taliron_step"));
    } catch (const DbError &) {
        // Going back failed only with the connection itself; the enclosing
        // transaction then fails at its commit.
    }
}

void DbSavepoint::release()
{
    if (!m_open)
        return;
    m_open = false;
    m_database.executeScript(QStringLiteral("RELEASE SAVEPOINT taliron_step"));
}
