#include "data/RowClaim.h"

#include "data/Database.h"
#include "data/PgConnection.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An open-file-description lock: owned by the descriptor, not the process, so
// it excludes another session of the same process too, and closing some
// other descriptor of the file leaves it alone. False when another holds it.
bool lockByte(int file, qint64 offset)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    lock.l_len = 1;
    while (::fcntl(file, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw DbError(QStringLiteral("the out-box claim cannot be taken"), systemError());
    }
    return true;
}

} // namespace

QString RowClaim::claimsFilePath(const QString &databasePath)
{
    return databasePath + QStringLiteral("-claims");
}

RowClaim::RowClaim(Database &database, const QString &table, qint64 id)
    : m_database(database), m_key(claimKey(table, id))
{
    if (!database.isPostgres()) {
        // The engine's own full name of the file: every process finds the
        // same claims file whatever its working folder.
        const char *file = sqlite3_db_filename(database.handle(), "main");
        const QByteArray path = QFile::encodeName(
            claimsFilePath(file && *file ? QFile::decodeName(file) : database.path()));
        m_claimsFile = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_claimsFile < 0)
            throw DbError(QStringLiteral("the out-box claims file cannot be opened: ") +
                              QFile::decodeName(path),
                          systemError());
        try {
            m_held = lockByte(m_claimsFile, m_key);
        } catch (...) {
            ::close(m_claimsFile);
            throw;
        }
        return;
    }
    const PgRows rows = database.pg().run(QStringLiteral("SELECT pg_try_advisory_lock(:k)"),
                                          {{QStringLiteral("k"), m_key}}, true);
    m_held = m_locked = !rows.cells.empty() && rows.cells[0].toBool();
}

RowClaim::~RowClaim()
{
    if (m_claimsFile >= 0) {
        ::close(m_claimsFile); // drops the lock
        return;
    }
    if (!m_locked)
        return;
    try {
        m_database.pg().run(QStringLiteral("SELECT pg_advisory_unlock(:k)"),
                            {{QStringLiteral("k"), m_key}}, true);
    } catch (const DbError &) {
        // The server drops the lock with the connection.
    }
}
