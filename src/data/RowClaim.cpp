#include "data/RowClaim.h"

#include "data/Database.h"
#include "data/DbEngine.h"

#include <QCryptographicHash>

namespace {

// The table's name in the high 15 bits, the row's key in the low 48: a key
// that is also a valid (non-negative) byte offset of the claims file.
qint64 claimKey(const QString &table, qint64 id)
{
    const QByteArray hash =
        QCryptographicHash::hash(table.toLower().toUtf8(), QCryptographicHash::Md5);
    const qint64 tableCode = ((quint8(hash[0]) << 8 | quint8(hash[1])) | 1) & 0x7FFF;
    return qint64((quint64(tableCode) << 48) | (quint64(id) & 0xFFFFFFFFFFFFull));
}

} // namespace

QString RowClaim::claimsFilePath(const QString &databasePath)
{
    return databasePath + QStringLiteral("-claims");
}

RowClaim::RowClaim(Database &database, const QString &table, qint64 id)
    : m_claim(database.engine().claimRow(claimKey(table, id)))
{
}

// The engine's lock lets go with m_claim.
RowClaim::~RowClaim() = default;
