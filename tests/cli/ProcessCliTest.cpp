// taliron-cli over the mailbox: received messages stored and processed, a
// statement request and text files queued.
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"
#include "data/Codepage.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Delegates to runCli for every command these tests run.
CliResult run(const QStringList &args)
{
    return runCli(args);
}

// Each test gets a fresh database with admin Admin and one account, ID 1, whose number appears in
// the statement fixture's result.
class ProcessCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString pw = write(QStringLiteral("pw"), "s3cret\n");
        ASSERT_EQ(run({QStringLiteral("init-db"), m_db, QStringLiteral("--admin"),
                       QStringLiteral("Admin"), QStringLiteral("--password-file"), pw})
                      .code,
                  0);
        ASSERT_EQ(sql(QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                                     "('40702810600000000001')"))
                      .code,
                  0);
    }
    // Writes the bytes to a file in the temporary directory and returns its path. The QFile closes
    // when the function returns, so the bytes are on disk before the CLI reads them. It uses
    // EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    CliResult sql(const QString &statement)
    {
        return run({QStringLiteral("sql"), QStringLiteral("--db"), m_db, statement});
    }
    QTemporaryDir m_dir;
    TestDatabasePath m_database{m_dir.path()};
    QString m_db = m_database.path();
};

// Three messages are stored: a statement fixture, a notice in a YZYZ … NNNN envelope with SUBJECT
// MSG, and text with no envelope at all.
TEST_F(ProcessCli, StoredMessagesAreProcessedOnceEach)
{
    QFile statement(QStringLiteral(TALIRON_TEST_DATA_DIR "/messages/bank-statement.txt"));
    ASSERT_TRUE(statement.open(QIODevice::ReadOnly));
    const QString s = write(QStringLiteral("s.txt"), statement.readAll());
    // The notice text, with CRLF line ends, goes through toCp1251 before it is written.
    const QString notice = write(
        QStringLiteral("n.txt"),
        toCp1251(QStringLiteral("YZYZ\r\nSUBJECT: MSG\r\n:: X\r\n\r\nБанк закрыт\r\nNNNN\r\n")));
    const QString junk = write(QStringLiteral("j.txt"), "no envelope here");

    // A file that cannot be read stores nothing.
    CliResult added = run({QStringLiteral("inbox"), QStringLiteral("add"), QStringLiteral("--db"), m_db,
                     s, m_dir.filePath(QStringLiteral("missing.txt"))});
    EXPECT_EQ(added.code, 1);
    added = run({QStringLiteral("inbox"), QStringLiteral("add"), QStringLiteral("--db"), m_db, s,
                 notice, junk});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    // IDs start at 1, so the refused call above did not store even its readable first file.
    EXPECT_EQ(added.out, QStringLiteral("1\n2\n3\n"));

    // An unknown user exits 1 and processes nothing: the next run still reports all three
    // messages.
    EXPECT_EQ(run({QStringLiteral("process"), QStringLiteral("--db"), m_db, QStringLiteral("--user"),
                   QStringLiteral("Nobody")})
                  .code,
              1);
    const CliResult done = run({QStringLiteral("process"), QStringLiteral("--db"), m_db,
                          QStringLiteral("--user"), QStringLiteral("Admin")});
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    // One line per message: ID, subject and outcome. The file without an envelope has an empty
    // subject and is skipped. The statement sets the account's balance to 927.50, which the SQL
    // output shows as 927.5.
    EXPECT_EQ(done.out,
              QStringLiteral("1\tSTATEMENT OF ACCOUNT\tstatement 40702810600000000001 balance "
                             "927.50\n2\tMSG\tnotice\n3\t\tskipped\n"));
    // The notice goes to the log.
    EXPECT_TRUE(done.err.contains(QStringLiteral("Поступило сообщение из банка")));
    EXPECT_TRUE(done.err.contains(QStringLiteral("Банк закрыт")));
    EXPECT_EQ(sql(QStringLiteral("SELECT Balance FROM Accounts")).out,
              QStringLiteral("Balance\n927.5\n"));
    // Nothing is left to do a second time.
    EXPECT_EQ(run({QStringLiteral("process"), QStringLiteral("--db"), m_db, QStringLiteral("--user"),
                   QStringLiteral("Admin")})
                  .out,
              QString());
}

// What the bank writes never steers the terminal: a notice's escape
// sequences and bells are dropped, and a reply's status cannot add a line to
// the report.
TEST_F(ProcessCli, TheBanksTextsReachTheTerminalWithoutControlCharacters)
{
    // The notice body carries escape sequences and a BEL. The expected log keeps their printable
    // parts, such as [2J and ]0;title, with only ESC and BEL removed.
    const QString notice = write(
        QStringLiteral("n.txt"),
        toCp1251(QStringLiteral("YZYZ\r\nSUBJECT: MSG\r\n:: X\r\n\r\n\x1b[2J\x1b]0;title\x07"
                                "Банк закрыт\x1b[0m\r\nNNNN\r\n")));
    // The reply's re attribute holds a status with an encoded newline, literal tabs and an encoded
    // carriage return, shaped to look like an extra report line "9 MSG notice".
    const QString reply = write(
        QStringLiteral("r.txt"),
        toCp1251(QStringLiteral("YZYZ\r\nSUBJECT: re.doc\r\n:: X\r\n\r\n<re><rec "
                                "uid=\"0001.x\" re=\"Принят&#10;9\tMSG\tnotice&#13;\"/></re>"
                                "\r\nNNNN\r\n")));
    // Inserts document 1 and the refs row that ties uid 0001.x to it, so the reply is reported as
    // a reply to doc 1.
    ASSERT_EQ(sql(QStringLiteral("INSERT INTO Documents (AccountID, DocClass) VALUES (1, 101)")).code,
              0);
    ASSERT_EQ(sql(QStringLiteral("INSERT INTO refs (referenceID, datatab, dataid, p) VALUES "
                                 "('0001.x', 1, 1, 7)"))
                  .code,
              0);
    ASSERT_EQ(run({QStringLiteral("inbox"), QStringLiteral("add"), QStringLiteral("--db"), m_db,
                   notice, reply})
                  .code,
              0);
    const CliResult done = run({QStringLiteral("process"), QStringLiteral("--db"), m_db,
                                QStringLiteral("--user"), QStringLiteral("Admin")});
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    // The status stays on one line: its breaks become single spaces and the trailing return is
    // gone.
    EXPECT_EQ(done.out,
              QStringLiteral("1\tMSG\tnotice\n2\tre.doc\treply doc 1 Принят 9 MSG notice\n"));
    EXPECT_TRUE(done.err.contains(QStringLiteral("[2J]0;titleБанк закрыт[0m"))) << done.err.toStdString();
    // Every character of stdout and stderr must be a newline, a tab or outside Unicode's control
    // category.
    for (const QString &text : {done.out, done.err}) {
        for (const QChar c : text)
            EXPECT_TRUE(c == u'\n' || c == u'\t' || c.category() != QChar::Other_Control)
                << int(c.unicode());
    }
}

TEST_F(ProcessCli, StatementRequestAndTextFilesAreQueued)
{
    // With --documents the request queues two outbox messages, STMTREQ and SYNCREQ, each naming
    // the account and the period.
    const CliResult request = run({QStringLiteral("statement-request"), QStringLiteral("--db"), m_db,
                             QStringLiteral("--account"), QStringLiteral("1"),
                             QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                             QStringLiteral("--to"), QStringLiteral("2024-01-31"),
                             QStringLiteral("--documents")});
    ASSERT_EQ(request.code, 0) << request.err.toStdString();
    EXPECT_EQ(request.out,
              QStringLiteral("1\tSTMTREQ\t40702810600000000001 2024-01-01 2024-01-31\n"
                             "2\tSYNCREQ\t40702810600000000001 2024-01-01 2024-01-31\n"));
    // Without dates: 1 January of this year to today, as the dialog proposes.
    const QDate today = QDate::currentDate();
    // Without --documents only STMTREQ is queued, as ID 3 after the two above.
    EXPECT_EQ(run({QStringLiteral("statement-request"), QStringLiteral("--db"), m_db,
                   QStringLiteral("--account"), QStringLiteral("1")})
                  .out,
              QStringLiteral("3\tSTMTREQ\t40702810600000000001 %1 %2\n")
                  .arg(QDate(today.year(), 1, 1).toString(Qt::ISODate),
                       today.toString(Qt::ISODate)));
    // An unknown account and a period whose start follows its end both exit 1 and queue nothing,
    // which is why add-text below gets ID 4.
    EXPECT_EQ(run({QStringLiteral("statement-request"), QStringLiteral("--db"), m_db,
                   QStringLiteral("--account"), QStringLiteral("9")})
                  .code,
              1);
    EXPECT_EQ(run({QStringLiteral("statement-request"), QStringLiteral("--db"), m_db,
                   QStringLiteral("--account"), QStringLiteral("1"), QStringLiteral("--from"),
                   QStringLiteral("2024-02-01"), QStringLiteral("--to"),
                   QStringLiteral("2024-01-01")})
                  .code,
              1);

    const QString text = write(QStringLiteral("letter.txt"), toCp1251(QStringLiteral("Привет")));
    // The same file is named twice, around a missing one. Only the first copy is queued, since the
    // command stops at the missing file.
    const CliResult queued = run({QStringLiteral("outbox"), QStringLiteral("add-text"),
                            QStringLiteral("--db"), m_db, text,
                            m_dir.filePath(QStringLiteral("missing.txt")), text});
    EXPECT_EQ(queued.code, 1);
    EXPECT_EQ(queued.out, QStringLiteral("4\n")); // the file before the bad one stays queued
    // The stored message has type FILE-TXT and shows the file's text as Привет.
    EXPECT_EQ(sql(QStringLiteral("SELECT MsgType, Message FROM OutBox WHERE ID=4")).out,
              QStringLiteral("MsgType\tMessage\nFILE-TXT\tПривет\n"));
}

} // namespace
