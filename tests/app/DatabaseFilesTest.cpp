// The database menu's file commands on real database files: compaction and
// the rename after the client's name.
#include "app/DatabaseFiles.h"
#include "app/Installation.h"
#include "app/MainData.h"
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

qint64 userCount(const QString &path)
{
    auto db = Database::open(path);
    Query users(*db, QStringLiteral("SELECT COUNT(*) FROM [Users]"));
    users.open();
    return users.field(0).asInteger();
}

TEST(CompactDatabase, ReplacesTheFileOnlyWithAWholeCopy)
{
    SKIP_ON_POSTGRES();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("pw"), {});
    {
        auto db = Database::open(path);
        Query(*db, QStringLiteral("INSERT INTO [Documents] ([Details]) VALUES ('x')")).exec();
        Query(*db, QStringLiteral("DELETE FROM [Documents]")).exec();
    }
    // Under the usual umask a file SQLite makes is readable by everyone; the
    // compacted database stays its owner's alone.
    const mode_t umaskBefore = ::umask(022);
    CompactDatabase(path);
    ::umask(umaskBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.db")});
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    EXPECT_EQ(userCount(path), 1);

    // A file that is not a database stays as it was.
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'n'));
    file.close();
    EXPECT_THROW(CompactDatabase(text), DbError);
    EXPECT_EQ(QFileInfo(text).size(), 2048);
}

TEST(CompactDatabase, TheProgramsOwnDatabaseIsClosedFirst)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO [Documents] ([Details]) VALUES ('x')"));
    if (installation.isPostgres()) {
        // The server's administrator keeps a server database: refused, and
        // the program stays connected.
        EXPECT_THROW(CloseAndCompactDatabase(), DbError);
        EXPECT_TRUE(TData::instance().Connected());
        return;
    }
    CloseAndCompactDatabase();
    EXPECT_FALSE(TData::instance().Connected());
    EXPECT_EQ(QDir(installation.folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(installation.path()).fileName()});
    auto db = Database::open(installation.path());
    Query documents(*db, QStringLiteral("SELECT COUNT(*) FROM [Documents]"));
    documents.open();
    EXPECT_EQ(documents.field(0).asInteger(), 1);
}

TEST(RenameDatabase, NewNameFromTheClientsName)
{
    const QString path = QStringLiteral("/data/банк/taliron.db");
    EXPECT_EQ(DatabasePathForClient(path, QStringLiteral(" ООО \"Ромашка\" / Север ")),
              QStringLiteral("/data/банк/ООО Ромашка  Север.db"));
    EXPECT_EQ(DatabasePathForClient(path, QStringLiteral("../../etc/passwd")),
              QStringLiteral("/data/банк/etcpasswd.db"));
    EXPECT_EQ(DatabasePathForClient(path, QStringLiteral("«»/\\:*?")), QString());
}

TEST(RenameDatabase, TheFileTakesTheClientsNameUnlessThereIsNoneOrItIsTaken)
{
    TestInstallation installation;
    if (installation.isPostgres()) {
        // A server database keeps its name and stays connected.
        EXPECT_EQ(CloseAndRenameDatabase(QStringLiteral("Ромашка")), installation.path());
        EXPECT_TRUE(TData::instance().Connected());
        return;
    }
    const QString folder = QFileInfo(installation.path()).absolutePath();

    // A name with no usable character: the file stays, the connection is closed.
    EXPECT_EQ(CloseAndRenameDatabase(QStringLiteral("«»")), installation.path());
    EXPECT_FALSE(TData::instance().Connected());
    EXPECT_TRUE(QFileInfo::exists(installation.path()));

    // The name of a file already there: neither file changes.
    const QString taken = folder + QStringLiteral("/Ромашка.db");
    QFile other(taken);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("other");
    other.close();
    TData::instance().OpenDatabase(installation.path());
    EXPECT_EQ(CloseAndRenameDatabase(QStringLiteral("Ромашка")), installation.path());
    EXPECT_EQ(QFileInfo(taken).size(), 5);
    ASSERT_TRUE(QFile::remove(taken));

    // Renamed: the whole database under the new name, none under the old.
    TData::instance().OpenDatabase(installation.path());
    const QString renamed = CloseAndRenameDatabase(QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(renamed, folder + QStringLiteral("/ООО Ромашка.db"));
    EXPECT_FALSE(QFileInfo::exists(installation.path()));
    EXPECT_EQ(userCount(renamed), 1);
}

} // namespace
