// Download of the published directory archive from taliron-banksim over
// HTTP, going back day by day, and the command line over the directory.
#include "common/TestInstallation.h"

#include "app/MainData.h"
#include "data/Query.h"
#include "directory/ed807.h"
#include "exchange/BankSimProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include "data/Settings.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Resolves a file name inside the ed807 test-data folder.
QString ed807(const QString &name)
{
    return testDataPath(QStringLiteral("ed807/") + name);
}

// Counts BNKSEEK rows in the database that is open at the moment. It shows whether a failed
// download left the earlier directory in place.
qint64 bankCount()
{
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM BNKSEEK"));
}

// Keeps stage texts in the order they arrive and ignores entry counts, so a test can compare the
// exact message sequence.
class RecordingProgress : public DirectoryProgress
{
public:
    void stage(const QString &text) override { stages.append(text); }
    void entriesRead(int) override {}
    QStringList stages;
};

// served is the folder the simulator publishes from. folder is the download target. location is
// the URL prefix handed to the download.
class DirectoryDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real archive is published for 18 May 2023 only.
        ASSERT_TRUE(QFile::copy(ed807(QStringLiteral("20230518ED01OSBR.zip")),
                                served.filePath(QStringLiteral("20230518ED01OSBR.zip"))));
        // A published day whose archive holds no directory file.
        ASSERT_TRUE(QFile::copy(ed807(QStringLiteral("without_directory.zip")),
                                served.filePath(QStringLiteral("20230601ED01OSBR.zip"))));

        // An extra INI section points the simulator at served, so archives copied there later,
        // even inside a test, are served too.
        banksim::SimOptions options;
        options.extraIni =
            QStringLiteral("[serve]\ndirectory_folder=") + served.path() + QLatin1Char('\n');
        sim = std::make_unique<banksim::BankSimProcess>(options);
        // A zero port means the simulator never listened; stopping here avoids confusing network
        // errors later.
        ASSERT_NE(sim->port(), 0);
        location = sim->base() + QStringLiteral("/vfs/mcirabis/biknew/");
    }

    // Sorted by name so the list comparisons are stable.
    QStringList folderFiles() const
    {
        return QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir served;
    QTemporaryDir folder;
    std::unique_ptr<banksim::BankSimProcess> sim;
    QString location;
};

} // namespace

// Starting from 20 May, the 20th and 19th are not published, so the search settles on 18 May. The
// stale 19 May file written first must be gone, leaving only the archive and its extracted XML.
TEST_F(DirectoryDownloadTest, GoesBackToTheNewestPublishedDay)
{
    TestInstallation installation;
    // A stale archive of a day that is not published must not stay behind.
    QFile stale(folder.filePath(QStringLiteral("20230519ED01OSBR.zip")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();

    RecordingProgress progress;
    const DirectoryDownload result =
        DownloadAndImportDirectory(folder.path(), location, QDate(2023, 5, 20), &progress);
    EXPECT_EQ(result.date, QDate(2023, 5, 18));
    EXPECT_EQ(result.banks, 1627);
    // The reported count and the table agree, so the returned number is what was actually written.
    EXPECT_EQ(bankCount(), 1627);
    EXPECT_EQ(result.xmlPath, folder.filePath(QStringLiteral("20230518_ED807_full.xml")));
    EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("20230518ED01OSBR.zip"),
                                          QStringLiteral("20230518_ED807_full.xml")}));
    EXPECT_EQ(
        progress.stages,
        (QStringList{QStringLiteral("Загрузка справочника банков..."),
                     QStringLiteral("Обновление справочника банков 20230518_ED807_full.xml")}));
}

TEST_F(DirectoryDownloadTest, StopsAfterThirtyDaysAndKeepsTheDirectory)
{
    TestInstallation installation;
    ImportDirectoryFile(ed807(QStringLiteral("small_excerpt_20230518_ED807.xml")));
    // With the 1 June archive removed, 18 May is the only published day left.
    ASSERT_TRUE(QFile::remove(served.filePath(QStringLiteral("20230601ED01OSBR.zip"))));
    // Thirty days are tried, today included: from 17 June back to 19 May.
    try {
        DownloadAndImportDirectory(folder.path(), location, QDate(2023, 6, 17));
        ADD_FAILURE() << "downloaded";
    } catch (const DirectoryError &e) {
        // The message is expected to state the 30-day limit.
        EXPECT_TRUE(e.message().contains(QStringLiteral("30"))) << e.message().toStdString();
    }
    EXPECT_EQ(bankCount(), 17);
    // A fruitless search leaves nothing in the download folder.
    EXPECT_TRUE(folderFiles().isEmpty());

    // From 16 June the thirtieth day tried is 18 May.
    EXPECT_EQ(DownloadAndImportDirectory(folder.path(), location, QDate(2023, 6, 16)).date,
              QDate(2023, 5, 18));
}

// 1 June is published but its archive has no directory file. The download throws instead of going
// on to 18 May, which lies within 30 days and would succeed, and the 17 earlier rows stay.
TEST_F(DirectoryDownloadTest, ArchiveWithoutTheDirectoryFileIsRefused)
{
    TestInstallation installation;
    ImportDirectoryFile(ed807(QStringLiteral("small_excerpt_20230518_ED807.xml")));
    EXPECT_THROW(DownloadAndImportDirectory(folder.path(), location, QDate(2023, 6, 1)),
                 DirectoryError);
    EXPECT_EQ(bankCount(), 17);
}

// The archive carries an extra member. A file the program keeps in the same folder must survive
// byte for byte, and the only new files are the archive and the directory XML.
TEST_F(DirectoryDownloadTest, OnlyTheDirectoryFileLeavesTheArchive)
{
    TestInstallation installation;
    ASSERT_TRUE(QFile::copy(ed807(QStringLiteral("with_stray_member.zip")),
                            served.filePath(QStringLiteral("20230602ED01OSBR.zip"))));
    QFile mine(folder.filePath(QStringLiteral("settings.xml")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the program's own file");
    mine.close();
    EXPECT_EQ(DownloadAndImportDirectory(folder.path(), location, QDate(2023, 6, 2)).banks, 17);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("the program's own file"));
    EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("20230602ED01OSBR.zip"),
                                          QStringLiteral("20230602_ED807_full.xml"),
                                          QStringLiteral("settings.xml")}));
}

TEST_F(DirectoryDownloadTest, NoMemberButTheDaysDirectoryFileIsRead)
{
    // The archive also holds the previous day's file and another XML file,
    // both unreadable: only the day's member may be unpacked.
    TestInstallation installation;
    ASSERT_TRUE(QFile::copy(ed807(QStringLiteral("with_other_members.zip")),
                            served.filePath(QStringLiteral("20230605ED01OSBR.zip"))));
    // Succeeds with 17 banks although the other members could not be read, which shows they were
    // never parsed.
    EXPECT_EQ(DownloadAndImportDirectory(folder.path(), location, QDate(2023, 6, 5)).banks, 17);
    EXPECT_EQ(folderFiles(), (QStringList{QStringLiteral("20230605ED01OSBR.zip"),
                                          QStringLiteral("20230605_ED807_full.xml")}));
    // A directory file beyond the import's cap is refused before it is written.
    ASSERT_TRUE(QFile::copy(ed807(QStringLiteral("blanks.zip")),
                            served.filePath(QStringLiteral("20230603ED01OSBR.zip"))));
    // 3 June is tried directly, so the oversized directory file is refused. The 17 rows from 5
    // June are kept.
    EXPECT_THROW(DownloadAndImportDirectory(folder.path(), location, QDate(2023, 6, 3)),
                 DirectoryError);
    EXPECT_EQ(bankCount(), 17);
}

// The timeout is set to 2 seconds, and a listener accepts connections but never answers. Finishing
// in under 15 s shows one deadline covers the whole day-by-day search.
TEST_F(DirectoryDownloadTest, AServerThatNeverAnswersHasOneDeadlineAndCanBeStopped)
{
    TestInstallation installation;
    SetSetting(QStringLiteral("taliron.timeout"), QStringLiteral("2"));
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/vfs/mcirabis/biknew/")
                                .arg(silent.serverPort());
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(DownloadAndImportDirectory(folder.path(), nowhere, QDate(2023, 5, 18)),
                 DirectoryError);
    // Thirty days of two seconds each would be a minute.
    EXPECT_LT(clock.elapsed(), 15000);

    // cancelled() is always true. With the timeout raised to 60 s, finishing within 15 s shows the
    // cancel request is noticed while waiting, not only after a timeout.
    struct StopAtOnce : RecordingProgress
    {
        bool cancelled() override { return true; }
    } stopping;
    SetSetting(QStringLiteral("taliron.timeout"), QStringLiteral("60"));
    clock.restart();
    try {
        DownloadAndImportDirectory(folder.path(), nowhere, QDate(2023, 5, 18), &stopping);
        ADD_FAILURE() << "downloaded";
    } catch (const DirectoryError &e) {
        // The message is expected to say the download was stopped.
        EXPECT_TRUE(e.message().contains(QStringLiteral("остановлена"))) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_TRUE(folderFiles().isEmpty());
}

// After the simulator stops, connections fail at once; the result is a DirectoryError with no
// partial files left.
TEST_F(DirectoryDownloadTest, ServerThatIsGoneEndsWithAMessage)
{
    TestInstallation installation;
    sim->stop();
    EXPECT_THROW(DownloadAndImportDirectory(folder.path(), location, QDate(2023, 5, 18)),
                 DirectoryError);
    EXPECT_TRUE(folderFiles().isEmpty());
}

namespace {

// code starts at -1; -2 is reserved for a process that did not exit normally.
struct CliResult
{
    int code = -1;
    QString out;
    QString err;
};

// Waits up to 60 s. A crash or kill is reported as -2 so it cannot pass for a real exit code. An
// empty env keeps the inherited environment.
CliResult cli(const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    // TALIRON_BINARY_DIR comes from the build and is joined to the path by literal concatenation.
    process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST_F(DirectoryDownloadTest, CommandLine)
{
    TestInstallation installation;
    const QString db = installation.path();
    // Closes the test's own connection so the separate CLI process can write the database file.
    TData::instance().CloseDatabase();
    const CliResult imported =
        cli({QStringLiteral("bnkseek"), QStringLiteral("import"), QStringLiteral("--db"), db,
             ed807(QStringLiteral("awkward_ED807.xml"))});
    EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
    // The awkward file yields 5 banks, and the command prints only that count.
    EXPECT_EQ(imported.out, QStringLiteral("5\n"));

    // A file that is no directory (binary bytes) is named in the error.
    const QString notXml = folder.filePath(QStringLiteral("cli.db"));
    QFile binary(notXml);
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The explicit length 20 keeps the embedded NUL bytes; with 4000 zeros the file is 4020 bytes
    // of non-XML.
    binary.write(QByteArray("SQLite format 3\0\x10\x00\x01\x01", 20) + QByteArray(4000, '\0'));
    binary.close();
    const CliResult bad = cli(
        {QStringLiteral("bnkseek"), QStringLiteral("import"), QStringLiteral("--db"), db, notXml});
    // Exit code 1 on a refused file, with the file name on stderr.
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("cli.db"))) << bad.err.toStdString();

    // The trailing double quote in the query is dropped. The three names containing БАНК come back
    // ordered by BIC, as tab-separated BIC, name, city and correspondent account.
    const CliResult found =
        cli({QStringLiteral("bnkseek"), QStringLiteral("find"), QStringLiteral("--db"), db,
             QStringLiteral("--name"), QStringLiteral("банк\"")});
    EXPECT_EQ(found.code, 0) << found.err.toStdString();
    EXPECT_EQ(
        found.out,
        QStringLiteral("044525001\tПЕРВЫЙ БАНК\tМОСКВА\t30101810000000000001\n"
                       "044525002\tВТОРОЙ БАНК\tМОСКВА\t30101810000000000022\n"
                       "044525003\tТРЕТИЙ \"БАНК\"\tСАНКТ-ПЕТЕРБУРГ\t30101810000000000003\n"));
    // find without a search value exits with 2, distinct from the import failure code 1.
    EXPECT_EQ(
        cli({QStringLiteral("bnkseek"), QStringLiteral("find"), QStringLiteral("--db"), db}).code,
        2);

    // The download location comes from the configuration.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The download location reaches the CLI through this environment variable, not an argument.
    env.insert(QStringLiteral("TALIRON_DIRECTORY_LOCATION"), location);
    const CliResult downloaded =
        cli({QStringLiteral("bnkseek"), QStringLiteral("download"), QStringLiteral("--db"), db,
             QStringLiteral("--folder"), folder.path(), QStringLiteral("--date"),
             QStringLiteral("2023-05-19")},
            env);
    EXPECT_EQ(downloaded.code, 0) << downloaded.err.toStdString();
    // 19 May is not published, so the CLI goes back to 18 May and prints the date and the bank
    // count separated by a tab.
    EXPECT_EQ(downloaded.out, QStringLiteral("2023-05-18\t1627\n"));
}
