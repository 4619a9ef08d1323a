#include "common/TestDatabasePath.h"

#include "common/PgServer.h"

#include <QDir>

TestDatabasePath::TestDatabasePath(const QString &folder, const QString &fileName)
{
    if (PgTestServer::wanted() && PgTestServer::instance()) {
        m_path = PgTestServer::instance()->createDatabase();
        m_postgres = true;
    } else {
        m_path = QDir(folder).filePath(fileName);
    }
}

TestDatabasePath::~TestDatabasePath()
{
    if (!m_postgres)
        return;
    try {
        PgTestServer::instance()->dropDatabase(m_path);
    } catch (const std::exception &) {
        // The server goes at the end of the run with every database in it.
    }
}
