// taliron-cli on a database on a PostgreSQL server: what the administrator
// meets moving an installation and what a command says when the server fails.
#include "app/Installation.h"
#include "common/CliProcess.h"
#include "common/PgServer.h"
#include "common/TestInstallation.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

// A server that does not answer: one line, the Russian sentence first, then
// libpq's own text as the detail.
TEST(DatabaseServerCli, AServerThatDoesNotAnswerIsOneLineInRussianWithTheDetail)
{
    // The --db value is a libpq connection string whose socket directory does not exist, so the
    // connection fails without needing a server.
    const CliResult run = runCli({QStringLiteral("sql"), QStringLiteral("--db"),
                                  QStringLiteral("host=/nonexistent-taliron-server dbname=taliron"),
                                  QStringLiteral("SELECT 1")});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    // The message starts with the program prefix and the connection string as given, then ".
    // Подробности: " and libpq's own text, all on the one line checked above.
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("taliron-cli: Нет подключения к базе данных на сервере host=/nonexistent")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(". Подробности: connection to server on socket")))
        << run.err.toStdString();
}

TEST(DatabaseServerCli, TwoCopiesIntoOneEmptyDatabaseAtOnceTheSecondFindsItNotEmpty)
{
    NEEDS_POSTGRES();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("office.db"));
    // The source is a file installation and the target an empty server database; both copies write
    // into the same target.
    CreateInstallation(file, QStringLiteral("Admin"), QStringLiteral("pw"), {});
    const QString server = PgTestServer::instance()->createDatabase();
    QProcess one, two;
    // Both processes are started before either is waited on, so they overlap. Exactly one may
    // succeed, and the other must report a non-empty target in one line.
    for (QProcess *copy : {&one, &two})
        copy->start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
                    {QStringLiteral("copy-db"), file, server});
    int copied = 0;
    QString refused;
    for (QProcess *copy : {&one, &two}) {
        // Each copy gets 120 seconds; a timeout ends the test before any counting.
        ASSERT_TRUE(copy->waitForFinished(120000));
        if (copy->exitCode() == 0)
            ++copied;
        else
            refused = QString::fromUtf8(copy->readAllStandardError());
    }
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(refused.contains(QStringLiteral("the target database is not empty")))
        << refused.toStdString();
    EXPECT_EQ(refused.count(QLatin1Char('\n')), 1) << refused.toStdString();
    PgTestServer::instance()->dropDatabase(server);
}

// A Boolean column alone as a condition, as a Jet statement writes it.
TEST(DatabaseServerCli, ABooleanColumnServesAsAConditionOnEitherEngine)
{
    QTemporaryDir dir;
    QString db = dir.filePath(QStringLiteral("b.db"));
    // The test runs on PostgreSQL when that is wanted and a server is available, and on a file
    // installation otherwise. The same Jet-style statement must work on both.
    if (PgTestServer::wanted() && PgTestServer::instance())
        db = PgTestServer::instance()->createInstallation({});
    else
        CreateInstallation(db, QStringLiteral("Admin"), QStringLiteral("pw"), {});
    // A bare Boolean column is used as a WHERE condition, inside parentheses and as a CASE test.
    // The trimmed output must end in 1: one user has both flags.
    const CliResult run = runCliTrimmed(
        {QStringLiteral("sql"), QStringLiteral("--db"), db,
         QStringLiteral("SELECT SUM(CASE WHEN acPost THEN 1 ELSE 0 END) AS n FROM Users WHERE "
                        "acSettings AND (acPost)")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QLatin1Char('1'))) << run.out.toStdString();
}

// With no password file entry the command asks on the terminal once, also
// copy-db, which opens two databases.
TEST(DatabaseServerCli, APasswordTypedAtThePromptServesCopyDb)
{
    NEEDS_POSTGRES();
    // The role name carries the process id so that concurrent runs do not collide. The password is
    // not ASCII, to test encoding at the prompt.
    const QString server = PgTestServer::instance()->createPasswordInstallation(
        {}, QStringLiteral("copier_%1").arg(getpid()), QStringLiteral("pw-копия"));
    QTemporaryDir dir;
    const QString back = dir.filePath(QStringLiteral("back.db"));
    // The password is supplied once on stdin, though copy-db opens two databases. The prompt goes
    // to stderr and the typed password must not be echoed there.
    const CliResult run = runCliTrimmed({QStringLiteral("copy-db"), server, back},
                                        QStringLiteral("pw-копия\n").toUtf8());
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Password for the database server:")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("pw-копия")));
    // The copy is checked through the sql command: it must hold exactly one user.
    const CliResult users = runCliTrimmed({QStringLiteral("sql"), QStringLiteral("--db"), back,
                                           QStringLiteral("SELECT COUNT(*) FROM Users")});
    EXPECT_TRUE(users.out.endsWith(QLatin1Char('1'))) << users.out.toStdString();
}
