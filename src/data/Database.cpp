#include "data/Database.h"

#include "data/DbEngine.h"

namespace {

Database *g_current = nullptr;

} // namespace

Database::Database(std::unique_ptr<DbEngine> engine)
    : m_path(engine->path()), m_engine(std::move(engine))
{
}

Database::~Database()
{
    if (g_current == this)
        g_current = nullptr;
}

std::unique_ptr<Database> Database::open(const QString &path, const Options &options)
{
    return std::unique_ptr<Database>(new Database(DbEngine::open(path, options)));
}

void Database::setPasswordPrompt(std::function<QString()> prompt)
{
    DbEngine::setPasswordPrompt(std::move(prompt));
}

std::unique_ptr<Database> Database::create(const QString &path)
{
    return std::unique_ptr<Database>(new Database(DbEngine::create(path)));
}

QString Database::engineName() const
{
    return m_engine->name();
}

Database &Database::current()
{
    if (!g_current)
        throw DbError(QStringLiteral("no database is connected"));
    return *g_current;
}

bool Database::hasCurrent()
{
    return g_current != nullptr;
}

void Database::setCurrent(Database *database)
{
    g_current = database;
}

void Database::createSchema(const QString &sqliteSchema)
{
    m_engine->createSchema(sqliteSchema);
}

void Database::executeScript(const QString &script)
{
    m_engine->executeScript(script);
}

QStringList Database::tableNames()
{
    return m_engine->tableNames();
}

QStringList Database::viewNames()
{
    return m_engine->viewNames();
}

QStringList Database::columnNames(const QString &table)
{
    return m_engine->columnNames(table);
}

QString Database::schemaStamp()
{
    return m_engine->schemaStamp();
}

qint64 Database::lastKey(const QString &table)
{
    return m_engine->lastKey(table);
}

void Database::setLastKey(const QString &table, qint64 value)
{
    m_engine->setLastKey(table, value);
}

void Database::ensureIndex(const QString &name, const QString &table, const QString &column)
{
    m_engine->ensureIndex(name, table, column);
}

bool Database::inTransaction() const
{
    return m_engine->inTransaction();
}

DbTransaction::DbTransaction(Database &database) : m_database(database)
{
    if (!m_database.inTransaction()) {
        m_database.engine().beginWrite();
        m_owner = true;
    }
}

DbTransaction::DbTransaction() : DbTransaction(Database::current())
{
}

DbTransaction::~DbTransaction()
{
    // Rolling back is the whole point here; a failure to do so leaves the
    // engine to roll back when the connection closes.
    if (m_owner && !m_done)
        m_database.engine().rollback();
}

void DbTransaction::commit()
{
    if (m_owner && !m_done)
        m_database.engine().commit();
    m_done = true;
}
