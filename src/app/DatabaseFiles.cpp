#include "app/DatabaseFiles.h"

#include "app/MainData.h"
#include "data/Database.h"
#include "data/DatabaseUrl.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/TextUtils.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether a connection (of another process, or one that died) has the
// database open: SQLite removes the -wal and -shm when the last connection
// closes. Looked up by name only; the files are never opened here.
bool databaseInUse(const QString &path)
{
    return QFileInfo::exists(path + QStringLiteral("-wal")) ||
           QFileInfo::exists(path + QStringLiteral("-shm"));
}

void refuseWhileInUse(const QString &path)
{
    if (databaseInUse(path))
        throw DbError(QStringLiteral("the database is open in another program "
                                     "(its -wal or -shm file exists): ") +
                      path);
}

// Renames a file, never replacing one and never copying it (QFile::rename
// copies across file systems, opening the file outside SQLite).
bool renameFile(const QString &from, const QString &to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

// An empty file only its owner may read, made before SQLite writes into it:
// VACUUM INTO would otherwise create it with the process's umask.
void createOwnerOnlyFile(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("cannot create %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

} // namespace

void CompactDatabase(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString compacted =
        folder + QStringLiteral("/~") + info.completeBaseName() + QStringLiteral(".compact.tmp");
    const QString previous = folder + QStringLiteral("/~") + info.completeBaseName() +
                             QStringLiteral(".before-compact.tmp");
    QFile::remove(compacted);
    // Swapping the file under another program's connection would lose what
    // it writes.
    refuseWhileInUse(path);
    createOwnerOnlyFile(compacted);
    try {
        auto database = Database::open(path);
        Query vacuum(*database, QStringLiteral("VACUUM INTO :target"));
        vacuum.setJetDialect(false);
        vacuum.bind(QStringLiteral("target"), compacted);
        vacuum.exec();
    } catch (const DbError &) {
        QFile::remove(compacted);
        throw;
    }
    // The copy is complete; swap it in, keeping the original until it is.
    QFile::remove(previous);
    if (databaseInUse(path) || !renameFile(path, previous)) {
        QFile::remove(compacted);
        refuseWhileInUse(path);
        throw DbError(QStringLiteral("cannot replace ") + path);
    }
    if (!renameFile(compacted, path)) {
        renameFile(previous, path);
        throw DbError(QStringLiteral("cannot replace ") + path);
    }
    QFile::remove(previous);
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

QString DatabasePathForClient(const QString &path, const QString &clientName)
{
    const QString name = FilterNameChars(clientName).trimmed();
    if (name.isEmpty())
        return {};
    return QFileInfo(path).absolutePath() + QLatin1Char('/') + name + QStringLiteral(".db");
}

QString CloseAndRenameDatabase(const QString &clientName)
{
    TData &data = TData::instance();
    const QString path = data.DatabasePath();
    // A database on a server has no file to rename; its name is the server's.
    if (DatabaseUrl::isConnectionString(path))
        return path;
    data.CloseDatabase();
    const QString renamed = DatabasePathForClient(path, clientName);
    // Renamed under another program's connection, the file would part from
    // that program's -wal: what it writes would be lost.
    if (!renamed.isEmpty() && !databaseInUse(path) && renameFile(path, renamed))
        return renamed;
    return path;
}

void CloseAndCompactDatabase()
{
    TData &data = TData::instance();
    const QString path = data.DatabasePath();
    if (DatabaseUrl::isConnectionString(path))
        throw DbError(QStringLiteral("a database on a server is compacted by the server"), path);
    data.CloseDatabase();
    CompactDatabase(path);
}
