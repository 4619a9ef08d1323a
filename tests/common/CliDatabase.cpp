#include "common/CliDatabase.h"

#include "common/PgServer.h"

#include <QDir>

CliDatabase::CliDatabase(const QString &folder, const QString &fileName)
{
    if (PgTestServer::wanted() && PgTestServer::instance()) {
        m_path = PgTestServer::instance()->createDatabase();
        m_postgres = true;
    } else {
        m_path = QDir(folder).filePath(fileName);
    }
}

CliDatabase::~CliDatabase()
{
    if (!m_postgres)
        return;
    try {
        PgTestServer::instance()->dropDatabase(m_path);
    } catch (const std::exception &) {
        // The server goes at the end of the run with every database in it.
    }
}
