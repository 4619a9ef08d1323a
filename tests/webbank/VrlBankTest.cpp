// The internet bank end to end with taliron-cli against taliron-banksim:
// a key is made and sent, the bank registers it, then the pages and the
// three statements come back.
#include "common/CliProcess.h"
#include "common/TestInstallation.h"
#include "OwnerOnly.h"
#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "exchange/BankSimProcess.h"
#include "exchange/TransportService.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Text that stderr ends with when the bank answers but refuses the request, as for an unregistered
// key or another client's account; an unreachable server gives a different text, checked at the
// end.
const QString kDataError = QStringLiteral("Ошибка получения данных с транспортного сервера банка");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so the marker and line-end checks below
    // fail instead of the test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends the queued key message as the exchange session's send step does:
// taliron750_write with the installation's credentials, then the row leaves
// the out-box.
void deliverOutBox(const banksim::BankSimProcess &sim)
{
    // Only the first out-box row is taken; its message goes out as Base64 of its CP1251 bytes with
    // the row's reference, and the row is deleted afterwards as the send step does.
    const auto rows =
        OpenQuery(QStringLiteral("SELECT [ID], [ReferenceID], [Message] FROM [OutBox]"));
    ASSERT_FALSE(rows->eof());
    taliron750Soap soap{QUrl(sim.endpoint())};
    const auto written = soap.taliron750_write(banksim::kClientA, banksim::kPassA, QString(),
                                               rows->field(1).asString(),
                                               banksim::base64Cp1251(rows->field(2).asString()));
    ASSERT_EQ(written.result, 0) << written.reply.toStdString();
    EXPECT_EQ(written.reply, QStringLiteral("Ключ доступа зарегистрирован"));
    ExecSQL(QStringLiteral("DELETE FROM [OutBox] WHERE [ID]=") + rows->field(0).asString());
}

} // namespace

TEST(VrlBank, KeyGenerationSendingAndStatements)
{
    banksim::BankSimProcess sim;
    // A zero port means the simulator did not come up, and nothing below could reach it.
    ASSERT_NE(sim.port(), 0);
    TestInstallation installation;
    // The CLI reads the bank address and the client credentials from these installation settings.
    SetSetting(QStringLiteral("taliron.server"), QStringLiteral("127.0.0.1:%1").arg(sim.port()));
    SetSetting(QStringLiteral("netuid"), banksim::kClientA);
    SetSetting(QStringLiteral("netpass"), banksim::kPassA);
    // The bank knows the client as "0001": client numbers compare as numbers.
    SetSetting(QStringLiteral("client.number"), QStringLiteral("1"));
    QTemporaryDir dir;
    // The per-user pair goes to a folder of this test.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    const QString db = installation.path();

    // keygen writes the key file into --out and prints its path; the signature pair goes to the
    // per-user folder set above.
    const CliResult keygen =
        runCli({QStringLiteral("vrl"), QStringLiteral("keygen"), QStringLiteral("--db"), db,
                QStringLiteral("--out"), dir.path()});
    ASSERT_EQ(keygen.code, 0) << keygen.err.toStdString();
    // Trimmed because stdout may end with a newline.
    const QString keyFile = keygen.out.trimmed();
    EXPECT_TRUE(keyFile.startsWith(dir.path() + QStringLiteral("/vrl_")));
    EXPECT_TRUE(keyFile.endsWith(QStringLiteral(".key")));
    EXPECT_TRUE(ownerOnly(keyFile));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("config/Taliron/DSTZJZK_1_25"))));
    EXPECT_EQ(GetSetting(QStringLiteral("vrl.filename")), keyFile);
    EXPECT_EQ(GetSetting(QStringLiteral("vrl.uid")).size(), 40);
    // Every later command loads this key file against the same database.
    const QStringList withKey = {QStringLiteral("--db"), db, QStringLiteral("--key"), keyFile};

    // Before the bank has the key, the pages are refused.
    const CliResult refused = runCli(QStringList{QStringLiteral("vrl"), QStringLiteral("page")} +
                                     withKey + QStringList{QStringLiteral("info")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.trimmed().endsWith(kDataError)) << refused.err.toStdString();

    const CliResult sent =
        runCli(QStringList{QStringLiteral("vrl"), QStringLiteral("send-key")} + withKey);
    ASSERT_EQ(sent.code, 0) << sent.err.toStdString();
    // send-key only queues the key message and prints the new out-box row ID; nothing reaches the
    // bank until deliverOutBox.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [MsgType] FROM [OutBox] WHERE [ID]=") +
                         sent.out.trimmed()),
              QStringLiteral("vireline.orange"));
    // A fatal assertion inside deliverOutBox returns from the helper only, so a failed delivery
    // shows up as the info page below failing.
    deliverOutBox(sim);

    const CliResult info = runCli(QStringList{QStringLiteral("vrl"), QStringLiteral("page")} +
                                  withKey + QStringList{QStringLiteral("info")});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("<html")));
    EXPECT_TRUE(info.out.contains(banksim::kRubA));

    // March 2024 for account kRubA; the statement page must show the period's first day as
    // 01.03.2024.
    const QStringList period = {QStringLiteral("--account"), banksim::kRubA,
                                QStringLiteral("--from"),    QStringLiteral("2024-03-01"),
                                QStringLiteral("--to"),      QStringLiteral("2024-03-31")};
    const CliResult page = runCli(QStringList{QStringLiteral("vrl"), QStringLiteral("page")} +
                                  withKey + period + QStringList{QStringLiteral("statement")});
    ASSERT_EQ(page.code, 0) << page.err.toStdString();
    EXPECT_TRUE(page.out.contains(QStringLiteral("<html")));
    EXPECT_TRUE(page.out.contains(QStringLiteral("01.03.2024")));

    // Each format must carry its marker once decoded from CP1251, end with CRLF and have no bare
    // LF: for "a\r\nb\n" the counts are 2 LF against 1 CRLF, so the last check fails.
    const struct
    {
        const char *format;
        QString marker;
    } statements[] = {
        {"txt", QStringLiteral("ВЫПИСКА ПО СЧЕТУ ") + banksim::kRubA},
        {"xls", QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>")},
        {"1c", QStringLiteral("1CClientBankExchange\r\nВерсияФормата=1.03\r\n")},
    };
    for (const auto &s : statements) {
        // Each file is written into the test folder and read back as raw bytes.
        const QString out = dir.filePath(QStringLiteral("statement.") + QLatin1String(s.format));
        const CliResult got = runCli(
            QStringList{QStringLiteral("vrl"), QStringLiteral("statement")} + withKey + period +
            QStringList{QStringLiteral("--format"), QLatin1String(s.format),
                        QStringLiteral("--out"), out});
        ASSERT_EQ(got.code, 0) << s.format << got.err.toStdString();
        const QByteArray bytes = readAll(out);
        EXPECT_TRUE(fromCp1251(bytes).contains(s.marker)) << s.format;
        EXPECT_TRUE(bytes.endsWith("\r\n")) << s.format;
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << s.format;
    }

    // An account of another client is refused; a statement page is not saved.
    const CliResult foreign = runCli(
        QStringList{QStringLiteral("vrl"), QStringLiteral("statement")} + withKey +
        QStringList{QStringLiteral("--account"), banksim::kRubB, QStringLiteral("--from"),
                    QStringLiteral("2024-03-01"), QStringLiteral("--to"),
                    QStringLiteral("2024-03-31"), QStringLiteral("--format"), QStringLiteral("txt"),
                    QStringLiteral("--out"), dir.filePath(QStringLiteral("foreign.txt"))});
    // Exit code 1 with the same data-error text as for an unregistered key.
    EXPECT_EQ(foreign.code, 1);
    EXPECT_TRUE(foreign.err.trimmed().endsWith(kDataError));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("foreign.txt"))));

    // With the simulator stopped the CLI cannot connect at all, and reports a connection error
    // rather than the data error.
    sim.stop();
    const CliResult down = runCli(QStringList{QStringLiteral("vrl"), QStringLiteral("page")} +
                                  withKey + QStringList{QStringLiteral("info")});
    EXPECT_EQ(down.code, 1);
    EXPECT_TRUE(down.err.trimmed().endsWith(
        QStringLiteral("Ошибка соединения с транспортным сервером банка")))
        << down.err.toStdString();
    // Restores the environment for tests that run after this one in the same process.
    qunsetenv("XDG_CONFIG_HOME");
}
