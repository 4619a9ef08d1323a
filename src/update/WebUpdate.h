#pragma once

#include "update/UpdateHost.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// The web update: a newer build of the program and database packages from
// the maker's update server. Everything downloaded is installed only when its
// Ed25519 signature verifies against UpdatePublicKey(); the program file must
// also match its MD5 exactly.

struct WebUpdateResult
{
    // The program file was replaced: the caller ends the program at once.
    bool programReplaced = false;
    // The check ended on an error (weblastcheck kept its value).
    bool failed = false;
    QString error; // the reason, for a log or the command line
    int packagesApplied = 0;
};

// The server's base address: the setting `update.location` (or the program's
// configuration value of that name), ending in "/".
QString UpdateBaseAddress();
// 32 upper-case hexadecimal digits of the MD5 of data.
QString Md5Hex(const QByteArray &data);

// The whole check. Silent mode shows no "Нет обновлений" and no error.
// programPath is the running program's file (replaced in place through
// ".new" and ".delete"); empty: a newer build is only reported. Never throws: failures end the
// check as the result says. Requests block the calling thread.
WebUpdateResult WebUpdate(UpdateHost &host, bool silent, const QString &programPath,
                          const QDate &today = QDate::currentDate());

// The check at start-up: silent, when the last completed check is more than a
// day before today; with no last check recorded, records today instead.
WebUpdateResult DailyUpdateCheck(UpdateHost &host, const QString &programPath,
                                 const QDate &today = QDate::currentDate());

// Fetches the hash list of this program version into "taliron.hash" next to
// the program. Throws on a failed request or write.
void DownloadHashList(const QString &programPath);

// Start-up clean-up: removes the program file replaced by the last update
// (programPath + ".delete"); errors are ignored.
void RemoveReplacedProgram(const QString &programPath);
