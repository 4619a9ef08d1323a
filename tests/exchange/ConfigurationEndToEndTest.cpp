// A newcomer's way: a new installation, the configuration file the bank
// hands the client, and the bank's server answering.
#include "BankSimProcess.h"

#include "data/Codepage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CliOutcome
{
    int code = -1;
    QString out;
    QString err;
};

CliOutcome cli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"), args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

} // namespace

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
    const CliOutcome init =
        cli({QStringLiteral("init-db"), db, QStringLiteral("--admin"), QStringLiteral("Admin"),
             QStringLiteral("--password-file"), password.fileName()});
    ASSERT_EQ(init.code, 0) << init.err.toStdString();

    const CliOutcome load =
        cli({QStringLiteral("load-config"), QStringLiteral("--db"), db, clientIni});
    ASSERT_EQ(load.code, 0) << load.err.toStdString();
    EXPECT_EQ(load.out, QStringLiteral("Загрузка конфигурации %1\n\nOOO Alpha\nСчет %2\nСчет %3")
                            .arg(clientIni, banksim::kRubA, banksim::kUsdA));
    const CliOutcome ver =
        cli({QStringLiteral("server"), QStringLiteral("ver"), QStringLiteral("--db"), db});
    EXPECT_EQ(ver.code, 0) << ver.err.toStdString();
    EXPECT_EQ(ver.out, QStringLiteral("taliron-banksim 1.0"));
    const CliOutcome secret =
        cli({QStringLiteral("sql"), QStringLiteral("--db"), db,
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
