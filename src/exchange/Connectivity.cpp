/*
 * Brings up and takes down the tunnel the bank exchange goes through, and works out where the bank
 * server is. VpnType picks the tunnel kind from an ini file beside the program or from the
 * settings. VpnConnect and VpnDisconnect act only when vpn.use is on: for the cisco type they run
 * configured commands, and for the openvpn type they own one long-lived process. PingHost then
 * checks that the server answers.
 */
#include "exchange/Connectivity.h"

#include "data/ProgramConfig.h"
#include "data/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// The OpenVPN process of this program run, owned by the application object:
// ended by VpnDisconnect, or with the application (QProcess ends what it started).
QPointer<QProcess> &openVpnProcess()
{
    // QPointer turns null once the process object is deleted, so callers can test it without a
    // dangling pointer.
    static QPointer<QProcess> process;
    return process;
}

// Waits without taking user input, so a window cannot start a second exchange meanwhile.
void pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Timers, network and process events still run during the wait; only keyboard and mouse input
    // is held back.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString replaceCisco(const QString &command)
{
    QString result = command;
    // The %cisco% placeholder is replaced case-insensitively by the client folder, which has its
    // trailing separators already stripped, so "%cisco%/tool" does not double a slash.
    result.replace(QStringLiteral("%cisco%"), CiscoClientFolder(), Qt::CaseInsensitive);
    return result;
}

} // namespace

QString VpnType()
{
    const QString ini = ProgramFolder() + QStringLiteral("taliron.ini");
    if (QFileInfo::exists(ini)) {
        const QSettings file(ini, QSettings::IniFormat);
        // Lower-cased like the setting: "Cisco" is the Cisco client.
        const QString value =
            file.value(QStringLiteral("configuration/vpn")).toString().trimmed().toLower();
        if (!value.isEmpty())
            return value;
    }
    return GetSetting(QStringLiteral("vpn")).toLower();
}

QString ServerAddress::hostAndPort() const
{
    // A port of -1 means none was given, which leaves the bare host.
    if (port < 0)
        return host;
    return host + QLatin1Char(':') + QString::number(port);
}

ServerAddress ParseServerAddress(const QString &text)
{
    ServerAddress address;
    const QString trimmed = text.trimmed().toLower();
    if (trimmed.isEmpty())
        return address;
    const QUrl url = trimmed.contains(QStringLiteral("://"))
                         ? QUrl(trimmed)
                         : QUrl(QStringLiteral("http://") + trimmed);
    if (!url.isValid() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
        return address;
    address.scheme = url.scheme();
    address.host = url.host();
    address.port = url.port(-1);
    return address;
}

ServerAddress BankServerAddress()
{
    const ServerAddress configured =
        ParseServerAddress(GetSetting(QStringLiteral("taliron.server")));
    if (!configured.host.isEmpty())
        return configured;
    const QString type = VpnType();
    ServerAddress address;
    // Without a configured server, the host comes from program configuration, either its key, an
    // environment variable or a built-in default. Any other type leaves the host empty.
    if (type == QStringLiteral("cisco") || type == QStringLiteral("morvik"))
        address.host = ProgramConfigValue(QStringLiteral("server.bank"), "TALIRON_SERVER_BANK",
                                          QStringLiteral("192.168.250.1"));
    else if (type == QStringLiteral("openvpn"))
        address.host = ProgramConfigValue(QStringLiteral("server.openvpn"),
                                          "TALIRON_SERVER_OPENVPN", QStringLiteral("10.8.0.1"));
    return address;
}

QString BankServerHost()
{
    return BankServerAddress().hostAndPort();
}

QString CiscoClientFolder()
{
    QString folder =
        ProgramConfigValue(QStringLiteral("cisco.folder"), "TALIRON_CISCO_FOLDER", QString());
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder;
}

void RunAndWait(const QString &commandLine, int timeoutMs)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return;
    QProcess process;
    const QString folder = CiscoClientFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString program = words.takeFirst();
    process.start(program, words);
    // A program that fails to start within ten seconds is abandoned. A run past timeoutMs is
    // killed and given five more seconds, so the wait stays near timeoutMs plus fifteen seconds.
    if (!process.waitForStarted(10000))
        return;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool PingHost(const QString &host)
{
    // ParseServerAddress strips the scheme and port, since ping takes only a host. No host or no
    // ping program gives false.
    const QString bare = ParseServerAddress(host).host;
    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (bare.isEmpty() || ping.isEmpty())
        return false;
    QProcess process;
    // Sends one echo request and waits up to four seconds for an answer. Only a normal exit with
    // code 0 counts as reachable.
    process.start(ping, {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                         QStringLiteral("4"), bare});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void VpnConnect()
{
    if (!GetSettingBool(QStringLiteral("vpn.use"), false))
        return;
    const QString type = VpnType();
    if (type == QStringLiteral("cisco")) {
        RunAndWait(replaceCisco(GetSetting(QStringLiteral("vpn.cmdconnect"))));
    } else if (type == QStringLiteral("openvpn")) {
        QPointer<QProcess> &process = openVpnProcess();
        // A process that is still running is reused. A finished one is deleted and replaced by one
        // parented to the application, so it is not leaked.
        if (!process || process->state() == QProcess::NotRunning) {
            delete process.data();
            process = new QProcess(QCoreApplication::instance());
            const QString folder = GetSetting(QStringLiteral("vpn.openvpn.wdir"));
            if (!folder.isEmpty())
                process->setWorkingDirectory(folder);
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            process->start(GetSetting(QStringLiteral("vpn.cmdconnect")),
                           QProcess::splitCommand(GetSetting(QStringLiteral("vpn.openvpn.param"))));
            process->waitForStarted(10000);
        }
        if (GetSettingBool(QStringLiteral("vpn.usedelay"), true))
            pause(GetSettingInt(QStringLiteral("vpn.delaymsec"), 2000));
        if (GetSettingBool(QStringLiteral("vpn.useping"), true)) {
            const QString host = BankServerHost();
            // Up to 21 pings with a one-second pause after each failure. An unreachable host
            // therefore costs 21 seconds of pauses plus each ping's own wait, and VpnConnect
            // returns anyway.
            for (int attempt = 0; attempt < 21; ++attempt) {
                if (PingHost(host))
                    break;
                pause(1000);
            }
        }
    }
}

void VpnDisconnect()
{
    if (!GetSettingBool(QStringLiteral("vpn.use"), false))
        return;
    const QString type = VpnType();
    if (type == QStringLiteral("cisco")) {
        RunAndWait(replaceCisco(GetSetting(QStringLiteral("vpn.cmddisconnect"))));
    } else if (type == QStringLiteral("openvpn")) {
        QPointer<QProcess> &process = openVpnProcess();
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // Deleting nulls the QPointer, so VpnProcessRunning reports false and the next VpnConnect
        // starts a new process. Deleting a null pointer does nothing.
        delete process.data();
    }
}

bool VpnProcessRunning()
{
    const QPointer<QProcess> &process = openVpnProcess();
    return process && process->state() != QProcess::NotRunning;
}
