/*
 * Builds a new installation database: the schema from the program's resources, then the seed
 * scripts, message templates and printed forms of one or more seed folders, then one
 * administrator, all inside the one transaction of fillInstallation. For a file,
 * CreateInstallation builds under a hidden name beside the target with BuildInstallationFile and
 * only then renames it into place with PublishInstallation; for a connection string it fills the
 * server database directly. Template and form rows go through replaceSeedRow's delete-then-insert,
 * so a later folder's row wins. Failures surface as DbError, and file leftovers are removed with
 * RemoveDatabaseFiles before the error is rethrown.
 */
#include "app/Installation.h"

#include "SourceDir.h"

#include "app/MainData.h"
#include "data/Codepage.h"
#include "data/Database.h"
#include "data/ProgramConfig.h"
#include "data/DatabaseUrl.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened becomes DbError, which leaves
// fillInstallation before its commit.
QByteArray readSeedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("cannot read ") + path);
    return file.readAll();
}

// Puts a row in place of the one with the same key: a later seed folder
// replaces what an earlier one gave.
void replaceSeedRow(Database &database, const QString &table, const QString &keyColumn,
                    const QString &key, const QList<QPair<QString, QVariant>> &values)
{
    // Deleting by key first leaves exactly one row for the key after the insert, whether or not an
    // earlier folder stored it; with no matching row the delete changes nothing.
    Query remove(database,
                 QStringLiteral("DELETE FROM [%1] WHERE [%2] = :key").arg(table, keyColumn));
    remove.bind(QStringLiteral("key"), key);
    remove.exec();
    TableRecord row(database, table);
    row.setValue(keyColumn, key);
    for (const auto &[column, value] : values)
        row.setValue(column, value);
    row.insert();
}

} // namespace

QString InstallationSchema()
{
    QFile file(QStringLiteral(":/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("the installation schema is missing from the program"));
    return QString::fromUtf8(file.readAll());
}

QStringList DefaultSeedFolders()
{
    // A non-empty TALIRON_SEED_DIR overrides every other choice; on Unix "/a:/b" gives two
    // folders, and empty pieces such as the one in "/a::/b" are dropped.
    const QString configured = qEnvironmentVariable("TALIRON_SEED_DIR");
    if (!configured.isEmpty())
        return configured.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // An installed program carries one seed folder holding both parts.
    const QString share = ProgramShareFolder();
    if (!share.isEmpty())
        return {share + QStringLiteral("/seed")};
    // Without an installed share folder, the generated seed next to the executable is used, and
    // the build-tree folder compiled into the program only when that one does not exist.
    QString generated = QCoreApplication::applicationDirPath() + QStringLiteral("/seed");
#ifdef TALIRON_GENERATED_SEED_DIR
    if (!QFileInfo::exists(generated))
        generated = QStringLiteral(TALIRON_GENERATED_SEED_DIR);
#endif
    // The source tree comes first, so for templates and forms a generated row replaces a source
    // row of the same key.
    return {QStringLiteral(TALIRON_SOURCE_DIR "/db/seed"), generated};
}

void LoadTemplateFolder(Database &database, const QString &folder)
{
    const QDir templates(folder);
    // Only plain files, sorted by name, so the order of loading inside a folder is fixed.
    const QStringList files = templates.entryList(QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const QFileInfo info(name);
        // completeBaseName drops only the last suffix: "notice.mail.xml" gives SID "NOTICE.MAIL"
        // and type 2.
        const QString sid = info.completeBaseName().toUpper();
        const int type =
            info.suffix().compare(QStringLiteral("xml"), Qt::CaseInsensitive) == 0 ? 2 : 1;
        QString text = decodeUtf8OrCp1251(readSeedFile(templates.filePath(name)));
        // Line ends are normalised in three steps: CR LF and lone CR become LF, one trailing line
        // end is dropped, then every LF becomes CR LF; "a\rb\n" ends as "a\r\nb".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

        replaceSeedRow(database, QStringLiteral("Templates"), QStringLiteral("SID"), sid,
                       {{QStringLiteral("Template"), text}, {QStringLiteral("type"), type}});
    }
}

void StorePrintForms(Database &database, const QString &folder)
{
    const QDir forms(folder);
    // Only *.fsh files; a missing folder lists nothing. The bytes are stored undecoded.
    const QStringList files = forms.entryList({QStringLiteral("*.fsh")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        replaceSeedRow(database, QStringLiteral("Fishes"), QStringLiteral("Name"),
                       QFileInfo(name).completeBaseName(),
                       {{QStringLiteral("DATA"), readSeedFile(forms.filePath(name))}});
    }
}

QString InstallationBuildPath(const QString &path)
{
    const QFileInfo info(path);
    // For "/data/bank.db" this gives "/data/.bank.db.building".
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() +
                                       QStringLiteral(".building"));
}

void RemoveDatabaseFiles(const QString &path)
{
    // A companion that does not exist, or cannot be removed, is passed over without error.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

namespace {

// The schema, the seed scripts, templates and forms and the administrator,
// in one transaction on a new, empty database.
void fillInstallation(Database &database, const QString &adminName, const QString &adminPassword,
                      const QStringList &seedFolders)
{
    // The scripts of every folder run in the order of their file names, so
    // a hand-written script can follow a generated one.
    QList<QFileInfo> scripts;
    // Empty entries and folders that do not exist are skipped without error.
    for (const QString &folder : seedFolders) {
        const QDir seeds(folder);
        if (folder.isEmpty() || !seeds.exists())
            continue;
        scripts += seeds.entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    }
    // The sort is by file name alone across folders; stable_sort keeps folder order for equal
    // names, so "10-a.sql" of the second folder runs before "20-b.sql" of the first.
    std::stable_sort(scripts.begin(), scripts.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName() < b.fileName();
    });
    // Everything from the schema to the administrator happens under this transaction; commit is
    // the last step.
    DbTransaction transaction(database);
    database.createSchema(InstallationSchema());
    for (const QFileInfo &script : std::as_const(scripts)) {
        const QString text = QString::fromUtf8(readSeedFile(script.filePath()));
        try {
            database.executeScript(text);
        } catch (const DbError &e) {
            // The script's path is put before the engine's message so the failing seed file can be
            // found.
            throw DbError(script.filePath() + QStringLiteral(": ") + e.message());
        }
    }
    // Templates and forms load only after every script, folder by folder; only the templates
    // folder is checked, as StorePrintForms stores nothing for a missing folder.
    for (const QString &folder : seedFolders) {
        if (!folder.isEmpty() && QFileInfo(folder + QStringLiteral("/templates")).isDir())
            LoadTemplateFolder(database, folder + QStringLiteral("/templates"));
        if (!folder.isEmpty())
            StorePrintForms(database, folder + QStringLiteral("/forms"));
    }
    TableRecord user(database, QStringLiteral("Users"));
    user.setValue(QStringLiteral("Name"), adminName);
    // Only the digest is stored, never the password text.
    user.setValue(QStringLiteral("Password"), PasswordDigest(adminPassword));
    user.setValue(QStringLiteral("acPost"), true);
    user.setValue(QStringLiteral("acSettings"), true);
    user.insert();
    transaction.commit();
}

} // namespace

void BuildInstallationFile(const QString &file, const QString &adminName,
                           const QString &adminPassword, const QStringList &seedFolders)
{
    // A stale file of that name and its companions are removed before Database::create.
    RemoveDatabaseFiles(file);
    try {
        auto database = Database::create(file);
        fillInstallation(*database, adminName, adminPassword, seedFolders);
    } catch (...) {
        // Any exception removes the partial file and is rethrown unchanged.
        RemoveDatabaseFiles(file);
        throw;
    }
}

void PublishInstallation(const QString &built, const QString &path)
{
    // Closing the last connection folded the journal into the file; only the
    // file itself moves.
    if (QFileInfo::exists(path)) {
        // On both failures the built file is discarded and the file at path is left untouched.
        RemoveDatabaseFiles(built);
        throw DbError(QStringLiteral("the file already exists: ") + path);
    }
    if (!QFile::rename(built, path)) {
        RemoveDatabaseFiles(built);
        throw DbError(QStringLiteral("cannot rename %1 to %2").arg(built, path));
    }
}

void CreateInstallation(const QString &path, const QString &adminName, const QString &adminPassword,
                        const QStringList &seedFolders)
{
    // A connection string takes no temporary file and no rename.
    if (DatabaseUrl::isConnectionString(path)) {
        // One transaction: a failure leaves the database as empty as it was.
        auto database = Database::create(path);
        fillInstallation(*database, adminName, adminPassword, seedFolders);
        return;
    }
    // Checked before any building so an existing file is reported without work;
    // PublishInstallation checks again just before the rename.
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("the file already exists: ") + path);
    // A first database goes into a data folder that may not exist yet.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("cannot create the folder ") + folder);
    const QString built = InstallationBuildPath(path);
    BuildInstallationFile(built, adminName, adminPassword, seedFolders);
    PublishInstallation(built, path);
}
