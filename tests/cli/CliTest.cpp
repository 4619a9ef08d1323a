// taliron-cli as a user runs it: exit codes, output, and what it leaves on disk.
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"
#include "common/TestInstallation.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using CliRun = CliResult;

// Passes the arguments, and optionally bytes fed to the process's stdin, straight to runCli.
CliRun cli(const QStringList &args, const QByteArray &input = {})
{
    return runCli(args, input);
}

// Each test gets its own temporary directory and a freshly initialised installation. The members
// are built in declaration order, m_dir, then m_database from m_dir's path, then m_db from
// m_database, so moving them around would read a directory that does not exist yet.
class Cli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failing ASSERT in SetUp skips the test body, so no test runs against a half-made
        // installation.
        const CliRun init = initCliInstallation(m_dir.path(), m_db);
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
    }
    QTemporaryDir m_dir;
    TestDatabasePath m_database{m_dir.path()};
    QString m_db = m_database.path();
};

TEST_F(Cli, InitDbCreatesAnInstallationAndRefusesToOverwrite)
{
    // The size is taken before the second init-db, so the test can show that the existing database
    // was left untouched.
    const qint64 size = QFileInfo(m_db).size();
    const CliRun again =
        cli({QStringLiteral("init-db"), m_db, QStringLiteral("--admin"), QStringLiteral("X"),
             QStringLiteral("--password-file"), m_dir.filePath(QStringLiteral("pw"))});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(QFileInfo(m_db).size(), size);
    // Refused before the administrator's password is asked for (a file or
    // a server database alike).
    const CliRun unasked = cli({QStringLiteral("init-db"), m_db, QStringLiteral("--admin"),
                                QStringLiteral("X")},
                               "p\np\n");
    EXPECT_EQ(unasked.code, 1);
    EXPECT_FALSE(unasked.err.contains(QStringLiteral("Password"))) << unasked.err.toStdString();

    // Passwords asked twice must agree; nothing is created otherwise.
    const QString other = m_dir.filePath(QStringLiteral("other.db"));
    // The two stdin lines differ, so init-db must fail and leave no file at the new path.
    const CliRun differ =
        cli({QStringLiteral("init-db"), other, QStringLiteral("--admin"), QStringLiteral("A")},
            "one\ntwo\n");
    EXPECT_EQ(differ.code, 1);
    EXPECT_FALSE(QFileInfo::exists(other));
    // The same path now succeeds, which shows the failed attempt left nothing in the way.
    const CliRun same =
        cli({QStringLiteral("init-db"), other, QStringLiteral("--admin"), QStringLiteral("A")},
            "one\none\n");
    EXPECT_EQ(same.code, 0) << same.err.toStdString();
}

TEST_F(Cli, SqlPrintsRowsOrTheCountOfChangedRows)
{
    // The value is double-quoted and the date is a #…# literal, Jet style; for a change the
    // command prints only the count of changed rows.
    const CliRun insert =
        cli({QStringLiteral("sql"), QStringLiteral("--db"), m_db,
             QStringLiteral("INSERT INTO [Accounts] ([Designation],[BalanceDate]) "
                            "VALUES (\"40702810900000002851\", #03/05/2024#)")});
    EXPECT_EQ(insert.code, 0) << insert.err.toStdString();
    EXPECT_EQ(insert.out, QStringLiteral("1\n"));
    // LIKE uses ? and * as wildcards, so '40?0?810*' matches 40702810900000002851. The output is a
    // header line and then tab-separated rows. #03/05/2024# comes back as 2024-03-05, so the
    // literal is read month first. The NULL Balance prints as nothing between the last tab and the
    // newline.
    const CliRun select =
        cli({QStringLiteral("sql"), QStringLiteral("--db"), m_db,
             QStringLiteral("SELECT TOP 1 [Designation],[BalanceDate],[Balance] "
                            "FROM [Accounts] WHERE [Designation] LIKE '40?0?810*'")});
    EXPECT_EQ(select.code, 0);
    EXPECT_EQ(select.out, QStringLiteral("Designation\tBalanceDate\tBalance\n"
                                         "40702810900000002851\t2024-03-05 00:00:00\t\n"));
}

TEST_F(Cli, ErrorsAreOneLineAndExitCodeOne)
{
    // Expected exit code: 1 when a valid command fails at run time, 2 when the words of the
    // command itself are wrong.
    struct Case
    {
        QStringList args;
        int code;
    };
    // The exit-1 cases are misspelled SQL, a missing database, a file that is not a database and a
    // non-number for words. The exit-2 cases are sql without --db, words without an amount, an
    // unknown setting action and an unknown command.
    const Case cases[] = {
        {{QStringLiteral("sql"), QStringLiteral("--db"), m_db, QStringLiteral("SELEC 1")}, 1},
        {{QStringLiteral("sql"), QStringLiteral("--db"), m_dir.filePath(QStringLiteral("none.db")),
          QStringLiteral("SELECT 1")},
         1},
        {{QStringLiteral("sql"), QStringLiteral("--db"), m_dir.filePath(QStringLiteral("pw")),
          QStringLiteral("SELECT 1")},
         1},
        {{QStringLiteral("words"), QStringLiteral("12abc")}, 1},
        {{QStringLiteral("sql"), QStringLiteral("SELECT 1")}, 2},
        {{QStringLiteral("words")}, 2},
        {{QStringLiteral("setting"), QStringLiteral("frob"), QStringLiteral("--db"), m_db,
          QStringLiteral("k")},
         2},
        {{QStringLiteral("no-such-command")}, 2},
    };
    for (const Case &c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        // Only runtime errors are held to a single line of stderr; exit-2 usage output is not
        // checked.
        if (c.code == 1) {
            EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        }
    }
    // Opening a missing database must report an error without creating the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("none.db"))));
}

TEST_F(Cli, SettingsAndUsers)
{
    // The key is set as Nds.Rate and read back as NDS.RATE, so setting names match regardless of
    // case.
    EXPECT_EQ(cli({QStringLiteral("setting"), QStringLiteral("set"), QStringLiteral("--db"), m_db,
                   QStringLiteral("Nds.Rate"), QStringLiteral("20")})
                  .code,
              0);
    EXPECT_EQ(cli({QStringLiteral("setting"), QStringLiteral("get"), QStringLiteral("--db"), m_db,
                   QStringLiteral("NDS.RATE")})
                  .out,
              QStringLiteral("20\n"));
    // check-user reads the password from stdin; on success it prints the user's rights as
    // name=value pairs, and on a wrong password it exits 1.
    const CliRun ok =
        cli({QStringLiteral("check-user"), QStringLiteral("--db"), m_db, QStringLiteral("Admin")},
            "s3cret\n");
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, QStringLiteral("acPost=1 acSettings=1\n"));
    EXPECT_EQ(
        cli({QStringLiteral("check-user"), QStringLiteral("--db"), m_db, QStringLiteral("Admin")},
            "wrong\n")
            .code,
        1);
}

TEST_F(Cli, TheDatabaseAndTheTransportPasswordStayPrivate)
{
    // Only the owner may read the file and its journal.
    EXPECT_EQ(QFileInfo(m_db).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    const QStringList set = {QStringLiteral("setting"), QStringLiteral("set"),
                             QStringLiteral("--db"), m_db, QStringLiteral("netpass")};
    // Not on the command line, where every user of the machine can see it.
    EXPECT_EQ(cli(set + QStringList{QStringLiteral("pw1")}).code, 1);
    EXPECT_EQ(cli(set, "transport-pw\n").code, 0);
    const QStringList get = {QStringLiteral("setting"), QStringLiteral("get"),
                             QStringLiteral("--db"), m_db, QStringLiteral("NetPass")};
    // Without --reveal the value is masked, and the key is again matched regardless of case.
    EXPECT_EQ(cli(get).out, QStringLiteral("********\n"));
    const QStringList reveal =
        get + QStringList{QStringLiteral("--reveal"), QStringLiteral("--user"),
                          QStringLiteral("admin")};
    // --reveal needs the named user's password on stdin; a wrong one exits 1 and must not print
    // the value.
    const CliRun wrong = cli(reveal, "nope\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_FALSE(wrong.out.contains(QStringLiteral("transport-pw")));
    EXPECT_EQ(cli(reveal, "s3cret\n").out, QStringLiteral("transport-pw\n"));
    // These companion files are checked only if they exist, since they need not be present after
    // the commands finish; when present, group and others must not be able to read them.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QFileInfo companion(m_db + QLatin1String(suffix));
        if (companion.exists()) {
            EXPECT_FALSE(companion.permissions() & (QFile::ReadGroup | QFile::ReadOther))
                << suffix;
        }
    }
}

TEST_F(Cli, InitDbLeavesNothingThatBlocksASecondTry)
{
    // On PostgreSQL there is no file beside the target to leave behind, so the test does not
    // apply.
    SKIP_ON_POSTGRES(); // a half-built file left beside the target
    const QString target = m_dir.filePath(QStringLiteral("n.db"));
    const QString pw = m_dir.filePath(QStringLiteral("pw"));
    // A missing seed folder is an error, not an empty installation.
    const CliRun missing =
        cli({QStringLiteral("init-db"), target, QStringLiteral("--admin"), QStringLiteral("A"),
             QStringLiteral("--password-file"), pw, QStringLiteral("--seed"),
             m_dir.filePath(QStringLiteral("no-such-folder"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(QFileInfo::exists(target));
    // What a killed build leaves behind is its own hidden file, never the target.
    QFile stale(m_dir.filePath(QStringLiteral(".n.db.building")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("half a database");
    stale.close();
    const CliRun again = cli({QStringLiteral("init-db"), target, QStringLiteral("--admin"),
                              QStringLiteral("A"), QStringLiteral("--password-file"), pw});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(stale.fileName()));
    // The administrator was created as "A" and is checked as "a", so user names match regardless
    // of case.
    EXPECT_EQ(cli({QStringLiteral("check-user"), QStringLiteral("--db"), target,
                   QStringLiteral("a")},
                  "s3cret\n")
                  .code,
              0);
}

TEST_F(Cli, AWrongPasswordLearnsNothing)
{
    const CliRun wrong =
        cli({QStringLiteral("check-user"), QStringLiteral("--db"), m_db, QStringLiteral("Admin")},
            "wrong\n");
    EXPECT_EQ(wrong.code, 1);
    // A rejected password produces nothing on stdout, not even the rights line a correct one
    // prints.
    EXPECT_TRUE(wrong.out.isEmpty()) << wrong.out.toStdString();
    // A password the code page cannot hold is refused when it is set.
    QFile pw(m_dir.filePath(QStringLiteral("pw-cjk")));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    // These characters cannot be stored in the code page, so init-db refuses the password and
    // creates no database.
    pw.write(QStringLiteral("日本語€\n").toUtf8());
    pw.close();
    const QString other = m_dir.filePath(QStringLiteral("cjk.db"));
    EXPECT_EQ(cli({QStringLiteral("init-db"), other, QStringLiteral("--admin"),
                   QStringLiteral("A"), QStringLiteral("--password-file"), pw.fileName()})
                  .code,
              1);
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(Cli, AFailedPrintKeepsTheExistingFile)
{
    const QString out = m_dir.filePath(QStringLiteral("keep.pdf"));
    QFile existing(out);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an earlier print");
    existing.close();
    // print for document 999 fails with exit 1, and the bytes already in keep.pdf must survive
    // unchanged.
    const CliRun run = cli({QStringLiteral("print"), QStringLiteral("--db"), m_db,
                            QStringLiteral("--document"), QStringLiteral("999"),
                            QStringLiteral("--pdf"), out});
    EXPECT_EQ(run.code, 1) << run.out.toStdString();
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("an earlier print"));
}

// No fixture is used, because these commands convert amounts and need no database.
TEST(CliAmounts, WordsAndNumericForms)
{
    // A minor part is always written as two digits.
    EXPECT_EQ(cli({QStringLiteral("words"), QStringLiteral("21.05"), QStringLiteral("EUR")}).out,
              QStringLiteral("Двадцать один евро 05 центов\n"));
    // A comma is accepted as the decimal separator, and 1,5 gives 50 kopecks.
    EXPECT_EQ(cli({QStringLiteral("words"), QStringLiteral("1,5")}).out,
              QStringLiteral("Один рубль 50 копеек\n"));
    EXPECT_EQ(cli({QStringLiteral("ppamount"), QStringLiteral("1234")}).out,
              QStringLiteral("1234=\n"));
    EXPECT_EQ(cli({QStringLiteral("grouped"), QStringLiteral("1234567.5")}).out,
              QStringLiteral("1 234 567.50\n"));
    // A whole negative amount keeps the trailing blank where the kopeck part would go.
    EXPECT_EQ(cli({QStringLiteral("words"), QStringLiteral("-5")}).out,
              QStringLiteral("Минус пять рублей \n"));
    // 10.045 gives 05, so the half kopeck rounds up; truncating would give 04, and so would binary
    // floating point, where 10.045 lies just below the half.
    EXPECT_EQ(cli({QStringLiteral("words"), QStringLiteral("10.045")}).out,
              QStringLiteral("Десять рублей 05 копеек\n"));
}

} // namespace
