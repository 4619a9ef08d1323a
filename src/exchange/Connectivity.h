#pragma once

#include <QString>
#include <QStringList>

// The way to the bank's transport server: which VPN product is used, which
// server address follows from it, and bringing the VPN up and down with the
// commands of the settings. Functions that read settings need the
// installation's database to be connected.

// The VPN product: "vpn" of section [configuration] of taliron.ini in the
// program folder, taken as written; else the setting `vpn` in lower case.
// "cisco", "openvpn" and "morvik" have a meaning; anything else is no VPN.
QString VpnType();

// The server's address as configured: scheme "http" or "https", host and
// port (-1 when none is given).
struct ServerAddress
{
    QString scheme = QStringLiteral("http");
    QString host;
    int port = -1;
    QString hostAndPort() const;
};

// Reads an address given as "host", "host:port" or "http(s)://host[:port][/...]";
// an empty host when the text holds none.
ServerAddress ParseServerAddress(const QString &text);

// The server address: the setting `taliron.server` when it is set, else the
// default address of the VPN type ("cisco" and "morvik" share one, "openvpn"
// has another; both are configuration values), else empty.
ServerAddress BankServerAddress();
// BankServerAddress as "host" or "host:port".
QString BankServerHost();

// The Cisco client's folder (configuration value `cisco.folder`, environment
// TALIRON_CISCO_FOLDER), without a trailing separator; empty when unknown.
QString CiscoClientFolder();

// Starts the command line in the Cisco client's folder and waits for it, at
// most timeoutMs; a command still running then is ended. The exit code is
// not used; a command that cannot be started is not reported.
void RunAndWait(const QString &commandLine, int timeoutMs = 600000);

// One ICMP echo to the host through the system's ping (4 s for the reply).
// False also when no ping program is available.
bool PingHost(const QString &host);

// Brings the VPN up as the settings say; nothing unless `vpn.use` is set.
// OpenVPN is started as a program of ours and may then be waited for with
// pings (up to 21, one second apart).
void VpnConnect();
// Brings the VPN down: the Cisco disconnect command, or the end of the
// OpenVPN process started by VpnConnect (never a process found by name).
void VpnDisconnect();
// Whether the OpenVPN process started by VpnConnect is running.
bool VpnProcessRunning();
