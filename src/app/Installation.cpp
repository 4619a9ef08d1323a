#include "app/Installation.h"

#include "app/MainData.h"
#include "data/Database.h"
#include "data/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString InstallationSchema()
{
    QFile file(QStringLiteral(":/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("the installation schema is missing from the program"));
    return QString::fromUtf8(file.readAll());
}

QString DefaultSeedFolder()
{
    const QString configured = qEnvironmentVariable("TALIRON_SEED_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral(TALIRON_SOURCE_DIR "/db/seed");
}

void CreateInstallation(const QString &path, const QString &adminName,
                        const QString &adminPassword, const QString &seedFolder)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("the file already exists: ") + path);
    try {
        auto database = Database::create(path);
        DbTransaction transaction(*database);
        database->executeScript(InstallationSchema());
        const QDir seeds(seedFolder);
        if (!seedFolder.isEmpty() && seeds.exists()) {
            const QStringList scripts =
                seeds.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
            for (const QString &script : scripts) {
                QFile file(seeds.filePath(script));
                if (!file.open(QIODevice::ReadOnly))
                    throw DbError(QStringLiteral("cannot read ") + file.fileName());
                try {
                    database->executeScript(QString::fromUtf8(file.readAll()));
                } catch (const DbError &e) {
                    throw DbError(file.fileName() + QStringLiteral(": ") + e.message());
                }
            }
        }
        TableRecord user(*database, QStringLiteral("Users"));
        user.setValue(QStringLiteral("Name"), adminName);
        user.setValue(QStringLiteral("Password"), PasswordDigest(adminPassword));
        user.setValue(QStringLiteral("acPost"), true);
        user.setValue(QStringLiteral("acSettings"), true);
        user.insert();
        transaction.commit();
    } catch (...) {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}
