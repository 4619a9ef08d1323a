// The directory import of a file, archive or XML, into a real installation.
#include "FuzzSupport.h"

#include "app/Installation.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "directory/ed807.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Both live to the end of the process: Qt's own globals go first at exit.
QTemporaryDir *folder = nullptr;
Database *database = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    folder = new QTemporaryDir();
    const QString path = QDir(folder->path()).filePath(QStringLiteral("fuzz.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("x"), {});
    database = Database::open(path).release();
    Database::setCurrent(database);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = QDir(folder->path()).filePath(QStringLiteral("input.zip"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    try {
        ImportDirectoryFile(path);
    } catch (const DirectoryError &) {
    } catch (const DbError &) {
    }
    return 0;
}
