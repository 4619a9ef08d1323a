#include "app/Demo.h"

#include "app/DatabaseCopy.h"
#include "app/DemoUpdates.h"
#include "app/MainData.h"
#include "data/DataPool.h"
#include "data/Database.h"
#include "data/DatabaseUrl.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "documents/DocumentQueue.h"
#include "exchange/MessageBuilders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

const QString kBankConfigTemplate = QStringLiteral("banksim.ini.in");

// Makes a database the current connection for the lifetime of the object
// and restores the one that was current before (which it does not own).
class CurrentDatabaseScope
{
public:
    explicit CurrentDatabaseScope(Database &database)
        : m_previous(Database::hasCurrent() ? &Database::current() : nullptr)
    {
        Database::setCurrent(&database);
    }
    ~CurrentDatabaseScope() { Database::setCurrent(m_previous); }
    CurrentDatabaseScope(const CurrentDatabaseScope &) = delete;
    CurrentDatabaseScope &operator=(const CurrentDatabaseScope &) = delete;

private:
    Database *m_previous;
};

// The send command's steps for a document the demo shows as queued: its
// message in the out-box under the document's reference, to be confirmed
// with a code when it is sent.
void queueDocument(const Query &document, const QString &reference)
{
    const qint64 id = document.field(QStringLiteral("ID")).asInteger();
    const qint64 accountId = document.field(QStringLiteral("AccountID")).asInteger();
    const int docClass = int(document.field(QStringLiteral("DocClass")).asInteger());
    const bool rouble = IsRoubleAccount(accountId);
    QString message;
    if (!BuildDocumentMessage(id, TemplateSidForDocClass(docClass, rouble), message))
        throw DbError(QStringLiteral("the message of demo document %1 cannot be built").arg(id));
    AddOutBoxMessage(accountId, id, reference, message, MessageTypeForDocClass(docClass, rouble), 1,
                     DocumentSendTitle(id));
}

// Reference ids and out-box messages of the documents the seed scripts wrote.
void completeDocuments()
{
    const auto documents = OpenQuery(QStringLiteral("SELECT * FROM [Documents] ORDER BY [ID]"));
    for (documents->first(); !documents->eof(); documents->next()) {
        const qint64 id = documents->field(QStringLiteral("ID")).asInteger();
        TableRecord uid(QStringLiteral("Documents"));
        uid.setValue(QStringLiteral("uid"), NewReference());
        uid.update(QStringLiteral("ID"), id);
        // Documents the bank sent us have no reference of ours.
        if (documents->field(QStringLiteral("DocClass")).asInteger() <= 1)
            continue;
        const QString icon = documents->field(QStringLiteral("IconName")).asString();
        if (icon == u"OUTBOX") {
            queueDocument(*documents, DocumentReference(id, RefTabDocuments));
        } else if (icon == u"INPROGRESS" || icon == u"OK") {
            SetReferenceState(DocumentReference(id, RefTabDocuments), RefStateAccepted);
        }
    }
}

// The simulator's configuration: the template with the client's login,
// transport password (in its stored, scrambled form) and the accounts'
// balances of the last statement.
QString bankConfigText(const QString &demoFolder, const QString &storedPassword)
{
    QFile file(QDir(demoFolder).filePath(kBankConfigTemplate));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("cannot read ") + file.fileName());
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("@NETUID@"), GetSetting(QStringLiteral("netuid")));
    text.replace(QStringLiteral("@NETPASS@"), storedPassword);
    const auto accounts = OpenQuery(QStringLiteral("SELECT * FROM [Accounts]"));
    for (accounts->first(); !accounts->eof(); accounts->next()) {
        text.replace(QStringLiteral("@BALANCE_%1@")
                         .arg(accounts->field(QStringLiteral("Designation")).asString()),
                     QString::number(accounts->field(QStringLiteral("Balance")).asFloat(), 'f', 2));
    }
    return text;
}

void writePrivateFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("cannot write ") + path);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    if (!file.commit())
        throw DbError(QStringLiteral("cannot write ") + path);
}

// The demo's own rows on a filled installation (in the caller's
// transaction): reference ids, the queued documents' messages, the history's
// user, a transport password and the demo bank's update server. Returns the
// simulator's configuration text.
QString completeDemo(Database &database, const QString &adminName, const QString &demoFolder,
                     const QString &configPath)
{
    LoadSettingsPool();
    completeDocuments();
    // The history rows the user wrote (queued, sent, answered) name the
    // demo's user; the bank's rows name nobody.
    Query users(database, QStringLiteral("UPDATE DocEvents SET AUser = :user "
                                         "WHERE AUser IS NULL AND IconName <> 'OK'"));
    users.setJetDialect(false);
    users.bind(QStringLiteral("user"), adminName);
    users.exec();
    // The transport password is the demo's own, kept scrambled on both sides.
    const QString transportPassword =
        ScrambleSettingValue(GenerateDemoPassword(16), GenerateDemoPassword(8));
    SetSetting(QStringLiteral("netpass"), transportPassword);
    const QString config = bankConfigText(demoFolder, transportPassword);
    PublishDemoUpdates(database,
                       QFileInfo(configPath).absoluteDir().filePath(QStringLiteral("update")));
    return config;
}

// Builds the demo installation in a new file and writes the simulator's
// configuration; on failure neither is left behind.
void buildDemo(const QString &file, const QString &adminName, const QString &adminPassword,
               const QStringList &seeds, const QString &demoFolder, const QString &configPath)
{
    BuildInstallationFile(file, adminName, adminPassword, seeds);
    try {
        {
            auto database = Database::open(file);
            const CurrentDatabaseScope scope(*database);
            DbTransaction transaction(*database);
            writePrivateFile(configPath,
                             completeDemo(*database, adminName, demoFolder, configPath));
            transaction.commit();
        }
        DataPools().Clear();
    } catch (...) {
        DataPools().Clear();
        RemoveDatabaseFiles(file);
        QFile::remove(configPath);
        throw;
    }
}

} // namespace

QString DemoSeedFolder(const QStringList &seedFolders)
{
    for (const QString &folder : seedFolders) {
        const QString demo = QDir(folder).filePath(QStringLiteral("demo"));
        if (!folder.isEmpty() && QFileInfo(demo).isDir())
            return demo;
    }
    return {};
}

QString DemoBankConfigPath(const QString &databasePath)
{
    // A database on a server has no folder of its own: the current one.
    const QDir folder = DatabaseUrl::isConnectionString(databasePath)
                            ? QDir::current()
                            : QFileInfo(databasePath).absoluteDir();
    return folder.absoluteFilePath(QStringLiteral("banksim.ini"));
}

QString GenerateDemoPassword(int length)
{
    static const QString alphabet =
        QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString password;
    for (int i = 0; i < length; ++i)
        password += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
    return password;
}

void CreateDemoInstallation(const QString &path, const QString &adminName,
                            const QString &adminPassword, const QStringList &seedFolders,
                            const QString &bankConfigPath)
{
    const QString demoFolder = DemoSeedFolder(seedFolders);
    if (demoFolder.isEmpty())
        throw DbError(QStringLiteral("the demo data (a \"demo\" seed folder) is missing"));
    const bool server = DatabaseUrl::isConnectionString(path);
    if (!server && QFileInfo::exists(path))
        throw DbError(QStringLiteral("the file already exists: ") + path);
    // Refused (a database that is not empty) before anything is written.
    if (server)
        Database::create(path);
    const QString configPath =
        bankConfigPath.isEmpty() ? DemoBankConfigPath(path) : bankConfigPath;
    const QStringList seeds = seedFolders + QStringList{demoFolder};
    if (server) {
        // The demo's scripts compute their dates with SQLite: the demo is
        // built in a file and copied to the server in one transaction.
        QTemporaryDir work;
        if (!work.isValid())
            throw DbError(QStringLiteral("cannot create a temporary folder"), work.errorString());
        const QString file = work.filePath(QStringLiteral("demo.db"));
        buildDemo(file, adminName, adminPassword, seeds, demoFolder, configPath);
        try {
            CopyDatabase(file, path);
        } catch (...) {
            QFile::remove(configPath);
            throw;
        }
        return;
    }
    // Built beside the target and renamed into place only when complete.
    const QString built = InstallationBuildPath(path);
    buildDemo(built, adminName, adminPassword, seeds, demoFolder, configPath);
    try {
        PublishInstallation(built, path);
    } catch (...) {
        QFile::remove(configPath);
        throw;
    }
}
