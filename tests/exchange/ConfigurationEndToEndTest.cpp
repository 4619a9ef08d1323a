// A newcomer's way: a new installation, the configuration file the bank
// hands the client, and the bank's server answering.
#include "BankSimProcess.h"
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"

#include "data/Codepage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ConfigurationEndToEnd, InitDbThenTheBanksFileThenTheServerAnswers)
{
    QTemporaryDir dir;
    const QString clientIni = dir.filePath(QStringLiteral("taliron.ini"));
    banksim::SimOptions options;
    // The simulator gets --client-config with client A's name and the target path, so it writes
    // clientIni as it starts; the file is opened only after the port check.
    options.extraArguments = {QStringLiteral("--client-config"), banksim::kClientA, clientIni};
    banksim::BankSimProcess sim(options);
    // Port 0 means the simulator never started, so no later step could reach it.
    ASSERT_NE(sim.port(), 0);

    // The bank's file: Windows-1251, the password scrambled, the server ours.
    QFile file(clientIni);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file carries the scrambled transport password. Masking keeps only the group and other
    // read bits, and both must be clear.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The file is Windows-1251, so it is decoded before any comparison; the Cyrillic lines would
    // not match otherwise.
    const QString text = fromCp1251(file.readAll());
    // The password appears only in scrambled form: the value begins with KOS+, and the plain
    // kPassA text is absent.
    EXPECT_TRUE(text.contains(QStringLiteral("netpass=KOS+"))) << text.toStdString();
    EXPECT_FALSE(text.contains(banksim::kPassA));
    // The server setting names this simulator's base address, which is why the later "server ver"
    // call reaches it.
    EXPECT_TRUE(text.contains(QStringLiteral("taliron.server=") + sim.base()));

    const TestDatabasePath database(dir.path());
    const QString db = database.path();
    QFile password(dir.filePath(QStringLiteral("pw")));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    // init-db reads the admin password from this file rather than from the command line; the
    // trailing newline is part of what it reads.
    password.write("s3cret\n");
    password.close();
    const CliResult init =
        runCliTrimmed({QStringLiteral("init-db"), db, QStringLiteral("--admin"), QStringLiteral("Admin"),
                QStringLiteral("--password-file"), password.fileName()});
    // Every later step needs the created database, so a failure stops the test and prints the
    // CLI's error text.
    ASSERT_EQ(init.code, 0) << init.err.toStdString();

    const CliResult load =
        runCliTrimmed({QStringLiteral("load-config"), QStringLiteral("--db"), db, clientIni});
    ASSERT_EQ(load.code, 0) << load.err.toStdString();
    // load-config prints a header with the path, a blank line, the client's name, then one line
    // per account: the RUB account first, then the USD one.
    EXPECT_EQ(load.out, QStringLiteral("Загрузка конфигурации %1\n\nOOO Alpha\nСчет %2\nСчет %3")
                            .arg(clientIni, banksim::kRubA, banksim::kUsdA));
    const CliResult ver =
        runCliTrimmed({QStringLiteral("server"), QStringLiteral("ver"), QStringLiteral("--db"), db});
    EXPECT_EQ(ver.code, 0) << ver.err.toStdString();
    // The simulator's own version string proves that the address came from the loaded file.
    EXPECT_EQ(ver.out, QStringLiteral("taliron-banksim 1.0"));
    const CliResult secret =
        runCliTrimmed({QStringLiteral("sql"), QStringLiteral("--db"), db,
                QStringLiteral("SELECT [Value] FROM [Settings] WHERE [Key]='NETPASS'")});
    // The NETPASS row in the database keeps the scrambled form as well.
    EXPECT_TRUE(secret.out.contains(QStringLiteral("KOS+"))) << secret.out.toStdString();

    // A client the bank does not know gets no file.
    QProcess process;
    // Runs the simulator directly with the same configuration but its own state file s2.db, so the
    // running simulator's state is untouched.
    process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-banksim"),
                  {QStringLiteral("--config"), sim.configPath(), QStringLiteral("--state"),
                   dir.filePath(QStringLiteral("s2.db")), QStringLiteral("--client-config"),
                   QStringLiteral("nobody"), dir.filePath(QStringLiteral("nobody.ini"))});
    ASSERT_TRUE(process.waitForFinished(10000));
    // An unknown client makes the simulator exit with code 2 and write no file.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nobody.ini"))));
}

TEST(ConfigurationCli, ReloadReconfigureAndInitialDataFromTheCommandLine)
{
    QTemporaryDir dir;
    const TestDatabasePath database(dir.path());
    const QString db = database.path();
    // The QFile is closed when the lambda returns, so the bytes are on disk before any CLI call
    // reads the file.
    auto write = [&dir](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString password = write("pw", "s3cret\n");
    ASSERT_EQ(runCliTrimmed({QStringLiteral("init-db"), db, QStringLiteral("--admin"),
                      QStringLiteral("Admin"), QStringLiteral("--password-file"), password})
                  .code,
              0);
    // Output is a header line, then one value per row, for example
    // "Designation\n40702810900000000002".
    auto sql = [&db](const QString &statement) {
        return runCliTrimmed({QStringLiteral("sql"), QStringLiteral("--db"), db, statement}).out;
    };

    // CRLF line endings, as in a file written on Windows.
    const QString first = write("first.ini", "[Accounts]\r\n1=40702810600000000001\r\n");
    const QString second = write("second.ini", "[Accounts]\r\n1=40702810900000000002\r\n");
    EXPECT_EQ(runCliTrimmed({QStringLiteral("load-config"), QStringLiteral("--db"), db, first}).code, 0);
    EXPECT_EQ(runCliTrimmed({QStringLiteral("load-config"), QStringLiteral("--db"), db,
                      QStringLiteral("--clear-accounts"), second})
                  .code,
              0);
    // --clear-accounts removed the account from first.ini, so only the second file's account is
    // left.
    EXPECT_EQ(sql(QStringLiteral("SELECT [Designation] FROM [Accounts]")),
              QStringLiteral("Designation\n40702810900000000002"));

    // Encoded to Windows-1251, so the name comes back unchanged only if reconfigure decodes that
    // codepage.
    const QString config = write(
        "config-a.ini", toCp1251(QStringLiteral("[Settings]\r\nclient.name=ООО Ромашка\r\n")));
    const CliResult reconfigured =
        runCliTrimmed({QStringLiteral("reconfigure"), QStringLiteral("--db"), db, config});
    EXPECT_EQ(reconfigured.code, 0) << reconfigured.err.toStdString();
    EXPECT_EQ(runCliTrimmed({QStringLiteral("setting"), QStringLiteral("get"), QStringLiteral("--db"), db,
                      QStringLiteral("client.name")})
                  .out,
              QStringLiteral("ООО Ромашка"));

    // Two Currency rows and an empty BNKSEEK block; the output gives one tab-separated count per
    // table, in file order.
    const QString data = write("init.xml", "<i><data><t tab='Currency'><r Num='978' Chr='EUR'/>"
                                           "<r Num='840' Chr='USD'/></t><t tab='BNKSEEK'/>"
                                           "</data></i>");
    const CliResult loaded =
        runCliTrimmed({QStringLiteral("load-initial-data"), QStringLiteral("--db"), db, data});
    EXPECT_EQ(loaded.code, 0) << loaded.err.toStdString();
    EXPECT_EQ(loaded.out, QStringLiteral("Currency\t2\nBNKSEEK\t0"));
    const QString bad = write("bad.xml", "<i><data><t tab='Currency'><r Num='1'/>"
                                         "<r Num='2' Nope='x'/></t><t tab='Nowhere'><r a='1'/></t>"
                                         "</data></i>");
    const CliResult failed =
        runCliTrimmed({QStringLiteral("load-initial-data"), QStringLiteral("--db"), db, bad});
    // A block for a table that does not exist fails the whole load with code 1, and the error
    // names the table and the row.
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Таблица Nowhere, строка 1")))
        << failed.err.toStdString();
    // Neither the rows before the bad block nor a file broken after its data
    // load anything.
    const QString currencies = sql(QStringLiteral("SELECT [Num] FROM [Currency] ORDER BY [Num]"));
    // The row Num=1 from the failed file's first block must not be in the table: nothing from that
    // file is stored.
    EXPECT_FALSE(currencies.split(QLatin1Char('\n')).contains(QStringLiteral("1")));
    // The data is well formed, but the trailing <after> element breaks the document, so the row
    // Num=3 must not be stored either.
    const QString tail = write("tail.xml", "<i><data><t tab='Currency'><r Num='3' Chr='ISO' "
                                           "Name='2024-03-05'/></t></data></i><after>");
    const CliResult broken =
        runCliTrimmed({QStringLiteral("load-initial-data"), QStringLiteral("--db"), db, tail});
    EXPECT_EQ(broken.code, 1);
    // The whole Currency result must equal the snapshot taken before the broken file was loaded.
    EXPECT_EQ(sql(QStringLiteral("SELECT [Num] FROM [Currency] ORDER BY [Num]")), currencies);

    // The bank's file never decides where updates come from.
    const QString hostile = write("config-b.ini", "[Settings]\r\nupdate.location=http://x/\r\n");
    const CliResult refused =
        runCliTrimmed({QStringLiteral("reconfigure"), QStringLiteral("--db"), db, hostile});
    // The output gives the count of stored settings, then one line for each refused key with its
    // reason.
    EXPECT_EQ(refused.out, QStringLiteral("settings stored: 0\nsetting refused: update.location "
                                          "(set on the workstation only)"));
}
