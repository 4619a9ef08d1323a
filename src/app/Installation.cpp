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

QString PrintFormsFolder(const QString &seedFolder)
{
    const QDir own(seedFolder + QStringLiteral("/forms"));
    if (!seedFolder.isEmpty() && !own.entryList({QStringLiteral("*.fsh")}, QDir::Files).isEmpty())
        return own.path();
    const QString configured = qEnvironmentVariable("TALIRON_FORMS_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral(TALIRON_FORMS_DIR);
}

void StorePrintForms(Database &database, const QString &folder)
{
    const QDir forms(folder);
    const QStringList files = forms.entryList({QStringLiteral("*.fsh")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(forms.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("cannot read ") + file.fileName());
        TableRecord form(database, QStringLiteral("Fishes"));
        form.setValue(QStringLiteral("Name"), QFileInfo(name).completeBaseName());
        form.setValue(QStringLiteral("DATA"), file.readAll());
        form.insert();
    }
}

void CreateInstallation(const QString &path, const QString &adminName, const QString &adminPassword,
                        const QString &seedFolder)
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
            StorePrintForms(*database, PrintFormsFolder(seedFolder));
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

void CompactDatabase(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString compacted = folder + QStringLiteral("/~") + info.completeBaseName() +
                              QStringLiteral(".compact.tmp");
    const QString previous = folder + QStringLiteral("/~") + info.completeBaseName() +
                             QStringLiteral(".before-compact.tmp");
    QFile::remove(compacted);
    {
        auto database = Database::open(path);
        Query vacuum(*database, QStringLiteral("VACUUM INTO :target"));
        vacuum.setJetDialect(false);
        vacuum.bind(QStringLiteral("target"), compacted);
        try {
            vacuum.exec();
        } catch (const DbError &) {
            QFile::remove(compacted);
            throw;
        }
    }
    // The copy is complete; swap it in, keeping the original until it is.
    QFile::remove(previous);
    if (!QFile::rename(path, previous)) {
        QFile::remove(compacted);
        throw DbError(QStringLiteral("cannot replace ") + path);
    }
    if (!QFile::rename(compacted, path)) {
        QFile::rename(previous, path);
        throw DbError(QStringLiteral("cannot replace ") + path);
    }
    QFile::remove(previous);
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}
