#include "data/RowClaim.h"

#include "data/Database.h"
#include "data/PgConnection.h"

#include <QCryptographicHash>

RowClaim::RowClaim(Database &database, const QString &table, qint64 id) : m_database(database)
{
    if (!database.isPostgres())
        return;
    // The table's name in the high 16 bits, the row's key in the low 48.
    const QByteArray hash =
        QCryptographicHash::hash(table.toLower().toUtf8(), QCryptographicHash::Md5);
    const qint64 tableCode = (quint8(hash[0]) << 8 | quint8(hash[1])) | 1;
    m_key = qint64((quint64(tableCode) << 48) | (quint64(id) & 0xFFFFFFFFFFFFull));
    const PgRows rows = database.pg().run(QStringLiteral("SELECT pg_try_advisory_lock(:k)"),
                                          {{QStringLiteral("k"), m_key}}, true);
    m_held = m_locked = !rows.cells.empty() && rows.cells[0].toBool();
}

RowClaim::~RowClaim()
{
    if (!m_locked)
        return;
    try {
        m_database.pg().run(QStringLiteral("SELECT pg_advisory_unlock(:k)"),
                            {{QStringLiteral("k"), m_key}}, true);
    } catch (const DbError &) {
        // The server drops the lock with the connection.
    }
}
