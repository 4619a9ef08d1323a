// A newcomer's way: a new installation, the configuration file the bank
// hands the client, and the bank's server answering.
#include "BankSimProcess.h"
#include "CliProcess.h"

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
    options.extraArguments = {QStringLiteral("--client-config"), banksim::kClientA, clientIni};
    banksim::BankSimProcess sim(options);
    ASSERT_NE(sim.port(), 0);

    // The bank's file: Windows-1251, the password scrambled, the server ours.
    QFile file(clientIni);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    const QString text = fromCp1251(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("netpass=KOS+"))) << text.toStdString();
    EXPECT_FALSE(text.contains(banksim::kPassA));
    EXPECT_TRUE(text.contains(QStringLiteral("taliron.server=") + sim.base()));

    const QString db = dir.filePath(QStringLiteral("t.db"));
    QFile password(dir.filePath(QStringLiteral("pw")));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("s3cret\n");
    password.close();
    const CliResult init =
        runCli({QStringLiteral("init-db"), db, QStringLiteral("--admin"), QStringLiteral("Admin"),
                QStringLiteral("--password-file"), password.fileName()});
    ASSERT_EQ(init.code, 0) << init.err.toStdString();

    const CliResult load =
        runCli({QStringLiteral("load-config"), QStringLiteral("--db"), db, clientIni});
    ASSERT_EQ(load.code, 0) << load.err.toStdString();
    EXPECT_EQ(load.out, QStringLiteral("Загрузка конфигурации %1\n\nOOO Alpha\nСчет %2\nСчет %3")
                            .arg(clientIni, banksim::kRubA, banksim::kUsdA));
    const CliResult ver =
        runCli({QStringLiteral("server"), QStringLiteral("ver"), QStringLiteral("--db"), db});
    EXPECT_EQ(ver.code, 0) << ver.err.toStdString();
    EXPECT_EQ(ver.out, QStringLiteral("taliron-banksim 1.0"));
    const CliResult secret =
        runCli({QStringLiteral("sql"), QStringLiteral("--db"), db,
                QStringLiteral("SELECT [Value] FROM [Settings] WHERE [Key]='NETPASS'")});
    EXPECT_TRUE(secret.out.contains(QStringLiteral("KOS+"))) << secret.out.toStdString();

    // A client the bank does not know gets no file.
    QProcess process;
    process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-banksim"),
                  {QStringLiteral("--config"), sim.configPath(), QStringLiteral("--state"),
                   dir.filePath(QStringLiteral("s2.db")), QStringLiteral("--client-config"),
                   QStringLiteral("nobody"), dir.filePath(QStringLiteral("nobody.ini"))});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nobody.ini"))));
}
