// taliron-cli's 1C and INI exchange commands as a user runs them.
#include "common/TestDatabasePath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Result of one taliron-cli run. code stays -1 unless it is set, and it becomes -2 when the
// process did not exit normally, so neither value can match the 0, 1 or 2 the tests expect. out
// and err hold stdout and stderr decoded as UTF-8.
struct CliOutcome
{
    int code = -1;
    QString out;
    QString err;
};

// Starts the binary from the build tree with args passed as a list, so no shell is involved. It
// waits at most 60000 ms and only then reads both streams, once the process has ended.
CliOutcome taliron(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Builds a path under the 1c test data folder. TALIRON_TEST_DATA_DIR is pasted into the literal at
// compile time, so the macro must expand to a string literal.
QString fixture(const char *name)
{
    return QStringLiteral(TALIRON_TEST_DATA_DIR "/1c/") + QString::fromLatin1(name);
}

} // namespace

// One database carries through every step, so the order of steps matters. The import creates
// document 1 on account 1, the exports then read it, and the later insert adds document 2.
TEST(OneCCli, ImportExportAndTheIniFileEndToEnd)
{
    QTemporaryDir dir;
    const TestDatabasePath database(dir.path());
    const QString db = database.path();
    QFile pw(dir.filePath(QStringLiteral("pw")));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("s3cret\n");
    pw.close();
    ASSERT_EQ(taliron({QStringLiteral("init-db"), db, QStringLiteral("--admin"),
                       QStringLiteral("Admin"), QStringLiteral("--password-file"), pw.fileName()})
                  .code,
              0);
    // This is the first account, so it gets ID 1, the --account 1 used by the exports below.
    ASSERT_EQ(taliron({QStringLiteral("sql"), QStringLiteral("--db"), db,
                       QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                                      "('40702810000000074935')")})
                  .code,
              0);
    const QStringList importArgs{QStringLiteral("import-1c"), QStringLiteral("--db"), db,
                                 QStringLiteral("--user"), QStringLiteral("Admin")};

    const CliOutcome imported =
        taliron(importArgs + QStringList{fixture("dronm_kl_to_1c_cp1251_crlf.txt")});
    EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
    // Each file gets one stdout line: its path, a tab and the number of documents stored from it.
    EXPECT_EQ(imported.out,
              fixture("dronm_kl_to_1c_cp1251_crlf.txt") + QStringLiteral("\t1 documents\n"));
    // The fixture also names an account that is not in Accounts. Its warning must appear exactly
    // once, and the file still counts one document.
    EXPECT_EQ(imported.err.count(QStringLiteral("Лицевой счет 40702810000000077777 не входит")), 1);

    // A 1C payment order is a rouble one: on a currency account it is refused.
    ASSERT_EQ(taliron({QStringLiteral("sql"), QStringLiteral("--db"), db,
                       QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                                      "('40702840900000000002')")})
                  .code,
              0);
    // A minimal exchange file in windows-1251 with CRLF line ends. Its only document pays from the
    // account just inserted, whose digits 6 to 8 are 840 rather than the 810 of account 1.
    QFile currency(dir.filePath(QStringLiteral("currency.txt")));
    ASSERT_TRUE(currency.open(QIODevice::WriteOnly));
    currency.write(QStringEncoder("windows-1251")
                       .encode(QStringLiteral("1CClientBankExchange\r\n"
                                              "СекцияДокумент=Платежное поручение\r\n"
                                              "Номер=5\r\nДата=05.03.2024\r\nСумма=100.00\r\n"
                                              "ПлательщикСчет=40702840900000000002\r\n"
                                              "КонецДокумента\r\nКонецФайла\r\n")));
    currency.close();
    const CliOutcome refused = taliron(importArgs + QStringList{currency.fileName()});
    // A refused document does not fail the file: the file is reported with 0 documents and the
    // reason goes to stderr.
    EXPECT_EQ(refused.out, currency.fileName() + QStringLiteral("\t0 documents\n"));
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Лицевой счет 40702840900000000002 валютный")))
        << refused.err.toStdString();

    // A bad date stops the file with exit 1; the next file is not read.
    QFile bad(dir.filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xD1\xE5\xEA\xF6\xE8\xFF\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2="
              "\xCF\xEB\xE0\xF2\xE5\xE6\xED\xEE\xE5 "
              "\xEF\xEE\xF0\xF3\xF7\xE5\xED\xE8\xE5\r\n\xC4\xE0\xF2\xE0=99.99.2024\r\n");
    bad.close();
    // The good fixture follows the bad file. Stdout has only the bad file's line, which shows that
    // reading stopped at the first failure.
    const CliOutcome stopped = taliron(
        importArgs + QStringList{bad.fileName(), fixture("dronm_kl_to_1c_cp1251_crlf.txt")});
    EXPECT_EQ(stopped.code, 1);
    EXPECT_EQ(stopped.out, bad.fileName() + QStringLiteral("\t0 documents\n"));
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("Строка 2: неверная дата «99.99.2024»")))
        << stopped.err.toStdString();

    // An unknown --user fails the whole command with exit 1.
    const CliOutcome unknownUser =
        taliron({QStringLiteral("import-1c"), QStringLiteral("--db"), db, QStringLiteral("--user"),
                 QStringLiteral("Nobody"), fixture("dronm_kl_to_1c_cp1251_crlf.txt")});
    EXPECT_EQ(unknownUser.code, 1);

    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // Document 1 is the one imported from the fixture above.
    const CliOutcome exported = taliron({QStringLiteral("export-1c"), QStringLiteral("--db"), db,
                                         QStringLiteral("--account"), QStringLiteral("1"),
                                         QStringLiteral("--document"), QStringLiteral("1"), out});
    EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_TRUE(QFile::exists(out));
    // Without --document the exit code is 2, not 1, which is the same code account-key gives for a
    // missing argument.
    EXPECT_EQ(taliron({QStringLiteral("export-1c"), QStringLiteral("--db"), db,
                       QStringLiteral("--account"), QStringLiteral("1"), out})
                  .code,
              2);
    // Documents are listed as for every command: IDs after the option, the
    // option repeated, or IDs with commas; the file comes last.
    ASSERT_EQ(taliron({QStringLiteral("sql"), QStringLiteral("--db"), db,
                       QStringLiteral("INSERT INTO Documents (AccountID, DocClass, DocNumber, "
                                      "Amount) VALUES (1, 101, 2, 5)")})
                  .code,
              0);
    // Each listing must select documents 1 and 2, so every run reports 2 documents for the same
    // output path.
    const QList<QStringList> listings = {
        {QStringLiteral("--document"), QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("--document"), QStringLiteral("1"), QStringLiteral("--document"),
         QStringLiteral("2")},
        {QStringLiteral("--document"), QStringLiteral("1,2")},
    };
    for (const QStringList &listing : listings) {
        const CliOutcome two =
            taliron(QStringList{QStringLiteral("export-1c"), QStringLiteral("--db"), db,
                                QStringLiteral("--account"), QStringLiteral("1")} +
                    listing + QStringList{out});
        // The listing is streamed into the failure text so that a failing form can be told apart
        // from the others.
        EXPECT_EQ(two.code, 0) << listing.join(u' ').toStdString() << two.err.toStdString();
        EXPECT_EQ(two.out, out + QStringLiteral("\t2 documents\n"))
            << listing.join(u' ').toStdString();
    }

    // A round trip: document 1 goes out to an INI file and comes back in under Admin as one more
    // document.
    const QString ini = dir.filePath(QStringLiteral("docs.ini"));
    EXPECT_EQ(taliron({QStringLiteral("export-ini"), QStringLiteral("--db"), db,
                       QStringLiteral("--document"), QStringLiteral("1"), ini})
                  .code,
              0);
    const CliOutcome back = taliron({QStringLiteral("import-ini"), QStringLiteral("--db"), db,
                                     QStringLiteral("--user"), QStringLiteral("Admin"), ini});
    EXPECT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_EQ(back.out, ini + QStringLiteral("\t1 documents\n"));
}
