// Server address, VPN commands and the endpoint of the transport service,
// over a fresh installation's settings.

#include "common/TestInstallation.h"

#include "data/Settings.h"
#include "exchange/Connectivity.h"
#include "exchange/TransportService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    // Records whether the variable existed and what it held before overwriting it, so the
    // destructor can restore exactly that.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was unset before is removed rather than set to empty, because
        // qEnvironmentVariableIsSet treats an empty value as set.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer itself is kept, not a copy of the text; every caller here passes a string
    // literal.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Members initialise in declaration order, so installation exists before home reads its folder.
// Destruction runs in reverse, restoring the variables before the installation goes away.
class ConnectivityTest : public ::testing::Test
{
protected:
    // The program folder is the test's own, so no taliron.ini is found by chance.
    TestInstallation installation;
    ScopedEnv home{"TALIRON_HOME", installation.folder().toLocal8Bit()};
    // Fixed bank and OpenVPN hosts, so the expected addresses below are known.
    ScopedEnv bankHost{"TALIRON_SERVER_BANK", "10.1.1.1"};
    ScopedEnv openVpnHost{"TALIRON_SERVER_OPENVPN", "10.8.0.1"};
};

} // namespace

TEST_F(ConnectivityTest, ServerAddressFollowsTheVpnTypeUnlessTheServerIsSet)
{
    struct Case
    {
        const char *vpn;
        const char *server;
        const char *host;
        const char *endpoint;
    };
    const Case cases[] = {
        {"cisco", "", "10.1.1.1", "http://10.1.1.1/taliron750/taliron750.asmx"},
        {"Morvik", "", "10.1.1.1", "http://10.1.1.1/taliron750/taliron750.asmx"},
        {"openvpn", "", "10.8.0.1", "http://10.8.0.1/taliron750/taliron750.asmx"},
        {"", "", "", "http:///taliron750/taliron750.asmx"},
        {"cisco", "bank.example", "bank.example", "http://bank.example/taliron750/taliron750.asmx"},
        {"cisco", "Bank.Example:8443", "bank.example:8443",
         "http://bank.example:8443/taliron750/taliron750.asmx"},
        {"", "https://bank.example", "bank.example",
         "https://bank.example/taliron750/taliron750.asmx"},
        {"", "http://127.0.0.1:8750/taliron750/", "127.0.0.1:8750",
         "http://127.0.0.1:8750/taliron750/taliron750.asmx"},
        {"openvpn", "ftp://bank.example", "10.8.0.1", "http://10.8.0.1/taliron750/taliron750.asmx"},
    };
    for (const Case &c : cases) {
        // Labels any failure with the case's VPN type and server.
        SCOPED_TRACE(std::string(c.vpn) + " / " + c.server);
        SetSetting(QStringLiteral("vpn"), QString::fromLatin1(c.vpn));
        SetSetting(QStringLiteral("taliron.server"), QString::fromLatin1(c.server));
        EXPECT_EQ(BankServerHost(), QString::fromLatin1(c.host));
        EXPECT_EQ(ServiceEndpoint(), QString::fromLatin1(c.endpoint));
    }
}

TEST_F(ConnectivityTest, VpnTypeFromTheProgramFileIsLowerCasedLikeTheSetting)
{
    SetSetting(QStringLiteral("vpn"), QStringLiteral("Cisco"));
    EXPECT_EQ(VpnType(), QStringLiteral("cisco"));
    QFile ini(installation.folder() + QStringLiteral("/taliron.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The program folder's file also says Cisco in mixed case; the result must still be lower
    // case.
    ini.write("[configuration]\nvpn=Cisco\n");
    ini.close();
    EXPECT_EQ(VpnType(), QStringLiteral("cisco"));
    EXPECT_FALSE(BankServerHost().isEmpty()); // the bank's address behind the Cisco client
}

TEST_F(ConnectivityTest, VpnCommandsRunOnlyWhenSwitchedOn)
{
    QTemporaryDir cisco;
    // The trailing slash is part of the folder value. The commands use %CISCO% and %cisco%, and
    // both must expand, or the marker would never be created or removed.
    ScopedEnv folder("TALIRON_CISCO_FOLDER", (cisco.path() + QStringLiteral("/")).toLocal8Bit());
    const QString marker = cisco.filePath(QStringLiteral("connected"));
    SetSetting(QStringLiteral("vpn"), QStringLiteral("cisco"));
    SetSetting(QStringLiteral("vpn.cmdconnect"), QStringLiteral("touch %CISCO%/connected"));
    SetSetting(QStringLiteral("vpn.cmddisconnect"), QStringLiteral("rm %cisco%/connected"));

    // With vpn.use off, connect runs no command, so no marker appears.
    SetSettingBool(QStringLiteral("vpn.use"), false);
    VpnConnect();
    EXPECT_FALSE(QFileInfo::exists(marker));

    SetSettingBool(QStringLiteral("vpn.use"), true);
    VpnConnect();
    EXPECT_TRUE(QFileInfo::exists(marker));
    VpnDisconnect();
    EXPECT_FALSE(QFileInfo::exists(marker));

    // Type "morvik" runs no commands.
    SetSetting(QStringLiteral("vpn"), QStringLiteral("morvik"));
    VpnConnect();
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(ConnectivityTest, OpenVpnIsOurProcessAndDisconnectEndsIt)
{
    // sleep with parameter 60 gives a process that would outlive the test unless disconnect ends
    // it.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    SetSetting(QStringLiteral("vpn"), QStringLiteral("openvpn"));
    SetSettingBool(QStringLiteral("vpn.use"), true);
    SetSetting(QStringLiteral("vpn.cmdconnect"), sleep);
    SetSetting(QStringLiteral("vpn.openvpn.param"), QStringLiteral("60"));
    SetSetting(QStringLiteral("vpn.openvpn.wdir"), installation.folder());
    // Connect waits 200 ms after starting the process. Ping is off, so nothing else is waited on;
    // 190 leaves room for timer rounding.
    SetSettingInt(QStringLiteral("vpn.delaymsec"), 200);
    SetSettingBool(QStringLiteral("vpn.useping"), false);
    QElapsedTimer timer;
    timer.start();
    VpnConnect();
    EXPECT_GE(timer.elapsed(), 190);
    EXPECT_TRUE(VpnProcessRunning());
    VpnDisconnect();
    EXPECT_FALSE(VpnProcessRunning());
}

TEST_F(ConnectivityTest, RunAndWaitEndsACommandThatOutlivesItsLimit)
{
    QElapsedTimer timer;
    timer.start();
    // The 300 ms limit must end a 30-second command; the 10-second bound only rules out waiting
    // for it to finish.
    RunAndWait(QStringLiteral("sleep 30"), 300);
    EXPECT_LT(timer.elapsed(), 10000);
    // A program that cannot start returns without throwing.
    RunAndWait(QStringLiteral("/nonexistent/program --flag"), 300); // not reported
}

TEST_F(ConnectivityTest, PingOfTheLoopback)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ping")).isEmpty())
        GTEST_SKIP() << "no ping program on this machine";
    // The host is given with a port, and the ping must still succeed.
    EXPECT_TRUE(PingHost(QStringLiteral("127.0.0.1:8750")));
}

TEST_F(ConnectivityTest, CallTimeOutComesFromTheSettings)
{
    // The default is 120000 ms. The setting is in seconds, so 7 gives 7000, and a value that is
    // not a number falls back to the default.
    EXPECT_EQ(TransportTimeoutMs(), 120000);
    SetSettingInt(QStringLiteral("taliron.timeout"), 7);
    EXPECT_EQ(TransportTimeoutMs(), 7000);
    // A SOAP client built for any URL takes the same timeout from the settings.
    EXPECT_EQ(taliron750Soap(QUrl(QStringLiteral("http://127.0.0.1/"))).timeoutMs(), 7000);
    SetSetting(QStringLiteral("taliron.timeout"), QStringLiteral("abc"));
    EXPECT_EQ(TransportTimeoutMs(), 120000);
}
