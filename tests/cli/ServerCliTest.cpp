// taliron-cli server ver|ip against taliron-banksim through the installation's settings.
#include "exchange/BankSimProcess.h"
#include "common/CliProcess.h"

#include "common/TestInstallation.h"
#include "data/Settings.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(ServerCli, VersionAndAddressFromTheServerOfTheSettings)
{
    // The simulator starts on construction, and port 0 would mean it is not listening, so the test
    // stops there.
    banksim::BankSimProcess sim;
    ASSERT_NE(sim.port(), 0);
    TestInstallation installation;
    // The setting is written after TestInstallation exists so that it lands in that installation,
    // which the CLI then reads through --db.
    SetSetting(QStringLiteral("taliron.server"), QStringLiteral("127.0.0.1:%1").arg(sim.port()));

    // The trimmed variant is used because the CLI's output ends with a line end.
    const CliResult ver = runCliTrimmed({QStringLiteral("server"), QStringLiteral("ver"),
                                  QStringLiteral("--db"), installation.path()});
    EXPECT_EQ(ver.code, 0) << ver.err.toStdString();
    EXPECT_EQ(ver.out, QStringLiteral("taliron-banksim 1.0"));
    const CliResult ip = runCliTrimmed({QStringLiteral("server"), QStringLiteral("ip"),
                                 QStringLiteral("--db"), installation.path()});
    EXPECT_EQ(ip.code, 0) << ip.err.toStdString();
    EXPECT_EQ(ip.out, QStringLiteral("127.0.0.1"));

    // With the simulator gone, both subcommands must exit with 1, and stderr must end with the
    // bank transport server connection error.
    sim.stop();
    for (const char *what : {"ver", "ip"}) {
        const CliResult failed = runCliTrimmed({QStringLiteral("server"), QString::fromLatin1(what),
                                         QStringLiteral("--db"), installation.path()});
        EXPECT_EQ(failed.code, 1);
        EXPECT_TRUE(
            failed.err.endsWith(QStringLiteral("Ошибка соединения с транспортным сервером банка")))
            << failed.err.toStdString();
    }
    // An unknown subcommand is a usage error and gives 2.
    EXPECT_EQ(runCliTrimmed({QStringLiteral("server"), QStringLiteral("what"), QStringLiteral("--db"),
                      installation.path()})
                  .code,
              2);
}
