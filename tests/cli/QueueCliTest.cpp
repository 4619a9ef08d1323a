// taliron-cli queue, unqueue, stop-payment and balance on an installation
// made by init-db, as a user runs them.
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh installation in its own temporary folder, with one account and four
// documents, and drives taliron-cli as separate processes against it.
class QueueCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // init-db must run before the inserts; a failed ASSERT here ends SetUp, and gtest then
        // skips the test body.
        const CliResult init = initCliInstallation(m_dir.path(), m_db);
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
        // Account 1 starts at 1000 on the statement date, and the balance test adds the documents
        // to this figure.
        sql(QStringLiteral("INSERT INTO [Accounts] ([Designation],[Balance],[BalanceDate]) "
                           "VALUES (\"40702810900000000001\", 1000, #03/05/2024#)"));
        // 1 and 2 outgoing payments, 3 already queued, 4 received.
        sql(QStringLiteral("INSERT INTO [Documents] ([AccountID],[DocClass],[DocNumber],[TheDate],"
                           "[Amount],[Sign],[Direction],[IconName]) VALUES "
                           "(1,101,1,#03/06/2024#,100.5,-1,0,NULL),"
                           "(1,101,2,#03/06/2024#,200,-1,0,NULL),"
                           "(1,101,3,#03/06/2024#,300,-1,0,\"OUTBOX\"),"
                           "(1,1,4,#03/07/2024#,1000,1,1,\"OK\")"));
    }
    // Runs raw SQL through the CLI's sql command, whose output is a header line followed by
    // tab-separated rows. It uses EXPECT rather than ASSERT, so a failing statement is reported
    // and its output is still returned.
    QString sql(const QString &statement)
    {
        const CliResult run =
            runCli({QStringLiteral("sql"), QStringLiteral("--db"), m_db, statement});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return run.out;
    }
    // Puts --db right after the command name, before the test's own options.
    CliResult command(const QString &name, const QStringList &rest)
    {
        return runCli(QStringList{name, QStringLiteral("--db"), m_db} + rest);
    }
    // Declaration order matters: m_database is built from m_dir's path and m_db from m_database,
    // so members are initialised in this order.
    QTemporaryDir m_dir;
    TestDatabasePath m_database{m_dir.path()};
    QString m_db = m_database.path();
};

TEST_F(QueueCli, QueueUnqueueAndStopPayment)
{
    const QStringList admin{QStringLiteral("--user"), QStringLiteral("Admin")};
    // Here one --document flag takes several ids, and below the flag is repeated; the test expects
    // both forms to work.
    const CliResult queued =
        command(QStringLiteral("queue"),
                admin + QStringList{QStringLiteral("--document"), QStringLiteral("1"),
                                    QStringLiteral("3"), QStringLiteral("4")});
    // The first is queued; the two skipped make the exit code say so.
    EXPECT_EQ(queued.code, 1) << queued.err.toStdString();
    // Three documents were asked for and only document 1 was queued, which gives "2 of 3".
    EXPECT_TRUE(queued.err.contains(QStringLiteral("2 of 3 documents not queued")))
        << queued.err.toStdString();
    // The command prints one line per document in the order asked: the id, a tab, the outcome, a
    // tab, then a message.
    const QStringList lines = queued.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << queued.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1\tqueued\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\tskipped\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("4\tskipped\t")));
    // Queuing records a document event that carries the status and the acting user.
    EXPECT_EQ(sql(QStringLiteral("SELECT [Status],[AUser] FROM [DocEvents] WHERE [DocumentID]=1")),
              QStringLiteral("Status\tAUser\nНа отправку\tAdmin\n"));

    const CliResult back =
        command(QStringLiteral("unqueue"),
                admin + QStringList{QStringLiteral("--document"), QStringLiteral("1"),
                                    QStringLiteral("--document"), QStringLiteral("2")});
    // Document 2 was never queued and is skipped, yet unqueue still exits with 0, unlike queue.
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_TRUE(back.out.startsWith(QStringLiteral("1\tunqueued\tОтправка отменена\n2\tskipped\t")))
        << back.out.toStdString();

    const CliResult stop =
        command(QStringLiteral("stop-payment"),
                admin + QStringList{QStringLiteral("--document"), QStringLiteral("2")});
    ASSERT_EQ(stop.code, 0) << stop.err.toStdString();
    // stop-payment prints the id of the OutBox row it adds. Prefixing the header lets it match the
    // sql output, and the equality also shows there is exactly one such row.
    EXPECT_EQ(QStringLiteral("ID\n") + stop.out,
              sql(QStringLiteral("SELECT [ID] FROM [OutBox] WHERE [MsgType]=\"STOPPAYMENT\"")));
    EXPECT_EQ(command(QStringLiteral("stop-payment"),
                      admin + QStringList{QStringLiteral("--document"), QStringLiteral("4")})
                  .code,
              1)
        << "a received document is never withdrawn";

    // The test covers three failures: an unknown user and a non-numeric id are runtime failures
    // (1), while a missing --document is a usage error (2).
    const CliResult stranger =
        command(QStringLiteral("queue"), {QStringLiteral("--user"), QStringLiteral("Nobody"),
                                          QStringLiteral("--document"), QStringLiteral("2")});
    EXPECT_EQ(stranger.code, 1);
    EXPECT_EQ(command(QStringLiteral("queue"),
                      admin + QStringList{QStringLiteral("--document"), QStringLiteral("x")})
                  .code,
              1);
    EXPECT_EQ(command(QStringLiteral("queue"), admin).code, 2);
}

TEST_F(QueueCli, BalanceLine)
{
    // After the statement of 05.03: -100.50 -200 -300 +1000 by 07.03.
    const CliResult all =
        command(QStringLiteral("balance"), {QStringLiteral("--account"), QStringLiteral("1"),
                                            QStringLiteral("--to"), QStringLiteral("2024-03-07")});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_EQ(all.out, QStringLiteral("1000.00\t2024-03-05\t1399.50\n"));
    const CliResult early =
        command(QStringLiteral("balance"), {QStringLiteral("--account"), QStringLiteral("1"),
                                            QStringLiteral("--to"), QStringLiteral("2024-03-06")});
    // The receipt of 1000 comes after --to and is left out, so 1000 - 100.50 - 200 - 300 = 399.50;
    // document 3, already queued, still counts.
    EXPECT_EQ(early.out, QStringLiteral("1000.00\t2024-03-05\t399.50\n"));
    EXPECT_EQ(
        command(QStringLiteral("balance"), {QStringLiteral("--account"), QStringLiteral("9")}).code,
        1);
}

} // namespace
