/*
 * Reads PostgreSQL's catalog for a connection: a table name resolves to an oid, the oid to its
 * columns (spelled as the schema writes them, with their kind), and the table to its first
 * identity column. Each answer is cached on the connection, and column lists are also shared by
 * all connections of the process under a mutex. forgetCatalog clears both caches; it must follow a
 * schema change, or cached oids and columns would still describe the old table.
 */
#include "data/PgConnection.h"

#include "data/PgValues.h"

#include <QMutex>

// What the connection reads of the server's catalog: the columns of a
// relation (with the case the schema writes them in) and its autonumber.

namespace {
// The columns of the relations, by connection string and relation: read once
// per program, not once per connection (a list opens a connection of its own).
QMutex g_catalogMutex;
// Keyed by m_conninfo, a newline, then the oid in decimal: oid 16384 gives "<conninfo>\n16384".
QHash<QString, std::vector<PgConnection::Column>> g_catalog;

} // namespace

void PgConnection::forgetCatalog()
{
    {
        // The shared cache is emptied for every connection; this connection's own caches are
        // cleared after the lock is released.
        QMutexLocker lock(&g_catalogMutex);
        g_catalog.clear();
    }
    m_columns.clear();
    m_oids.clear();
    m_identity.clear();
}

unsigned int PgConnection::relationOid(const QString &table)
{
    // Lookups ignore the case of the name given, so "Accounts" and "accounts" share one entry.
    const QString key = table.toLower();
    if (const auto it = m_oids.constFind(key); it != m_oids.cend())
        return *it;
    reviveIfLost();
    const bool transaction = ownTransaction();
    PgParameters p;
    // The name is quoted so to_regclass takes it as written; an unknown relation gives NULL, which
    // becomes oid 0.
    p.add(SqlDialect::quotedName(table));
    PgResult r{PQexecParams(m_conn, "SELECT to_regclass($1)::oid", 1, p.untyped.data(),
                            p.values.data(), p.lengths.data(), p.formats.data(), 0)};
    if (pgFailed(r.res))
        fail(r.res, QString(), transaction);
    const unsigned int oid = PQntuples(r.res) && !PQgetisnull(r.res, 0, 0)
                                 ? QByteArray(PQgetvalue(r.res, 0, 0)).toUInt()
                                 : 0;
    // A zero is not cached, so a table created later is found on the next call.
    if (oid)
        m_oids.insert(key, oid);
    return oid;
}

const std::vector<PgConnection::Column> &PgConnection::relationColumns(unsigned int oid)
{
    if (const auto it = m_columns.constFind(oid); it != m_columns.cend())
        return *it;
    // Another connection of this program to the same database read it already.
    const QString sharedKey = m_conninfo + QLatin1Char('\n') + QString::number(oid);
    {
        QMutexLocker lock(&g_catalogMutex);
        if (const auto it = g_catalog.constFind(sharedKey); it != g_catalog.cend())
            return *m_columns.insert(oid, *it);
    }
    reviveIfLost();
    const bool transaction = ownTransaction();
    const QByteArray text = QByteArray::number(oid);
    const char *values[] = {text.constData()};
    PgResult r{PQexecParams(m_conn,
                            "SELECT c.relname, a.attnum, a.attname, t.typname FROM pg_class c "
                            "JOIN pg_attribute a ON a.attrelid = c.oid "
                            "JOIN pg_type t ON t.oid = a.atttypid "
                            "WHERE c.oid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped "
                            "ORDER BY a.attnum",
                            1, nullptr, values, nullptr, nullptr, 0)};
    if (pgFailed(r.res))
        fail(r.res, QString(), transaction);
    std::vector<Column> columns;
    for (int row = 0; row < PQntuples(r.res); ++row) {
        const QString relation = QString::fromUtf8(PQgetvalue(r.res, row, 0));
        const int attnum = QByteArray(PQgetvalue(r.res, row, 1)).toInt();
        const QString name = QString::fromUtf8(PQgetvalue(r.res, row, 2));
        const QString schemaName = SchemaColumnName(relation, name);
        // Entries sit at index attnum - 1, which keeps them aligned with PQftablecol in rowsOf.
        // Dropped columns leave empty gaps: attnums 1 and 3 give a vector of three whose [1] has
        // no name.
        if (attnum > int(columns.size()))
            columns.resize(size_t(attnum));
        // The schema's spelling wins; a column the schema does not know keeps the catalog's name.
        columns[size_t(attnum - 1)] = {schemaName.isEmpty() ? name : schemaName,
                                       PgFieldKind(QString::fromUtf8(PQgetvalue(r.res, row, 3)))};
    }
    {
        QMutexLocker lock(&g_catalogMutex);
        // This replaces any copy another connection stored in the meantime.
        g_catalog.insert(sharedKey, columns);
    }
    return *m_columns.insert(oid, columns);
}

QStringList PgConnection::tableColumns(const QString &table)
{
    QStringList names;
    const unsigned int oid = relationOid(table);
    if (!oid)
        return names;
    for (const Column &column : relationColumns(oid)) {
        // Skips the gaps that dropped columns leave.
        if (!column.name.isEmpty())
            names.append(column.name);
    }
    return names;
}

QString PgConnection::identityColumn(const QString &table)
{
    const QString key = table.toLower();
    if (const auto it = m_identity.constFind(key); it != m_identity.cend())
        return *it;
    const unsigned int oid = relationOid(table);
    QString column;
    if (oid) {
        reviveIfLost();
        const bool transaction = ownTransaction();
        const QByteArray text = QByteArray::number(oid);
        const char *values[] = {text.constData()};
        PgResult r{PQexecParams(m_conn,
                                "SELECT attname FROM pg_attribute WHERE attrelid = $1::oid AND "
                                "attnum > 0 AND attidentity <> '' ORDER BY attnum LIMIT 1",
                                1, nullptr, values, nullptr, nullptr, 0)};
        if (pgFailed(r.res))
            fail(r.res, QString(), transaction);
        if (PQntuples(r.res))
            column = QString::fromUtf8(PQgetvalue(r.res, 0, 0));
    }
    // An empty answer is cached too, including one for a missing table, so such tables are not
    // queried again until forgetCatalog.
    m_identity.insert(key, column);
    return column;
}
