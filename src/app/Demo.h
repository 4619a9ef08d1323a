#pragma once

#include "app/Installation.h"

#include <QString>
#include <QStringList>

// The demo installation: the client of a demo bank with a rouble and a dollar
// account, documents of every class in every state of the exchange, their
// history, statements, payment templates and a bank directory, together with
// the configuration of a taliron-banksim that knows the same client. The data
// lives in the "demo" seed folder (db/seed/demo).

// The "demo" subfolder of the first seed folder that has one; empty when none does.
QString DemoSeedFolder(const QStringList &seedFolders = DefaultSeedFolders());

// The simulator's configuration made with a demo database: banksim.ini in
// the database's folder, or in the current folder for a database on a
// PostgreSQL server.
QString DemoBankConfigPath(const QString &databasePath);

// A password of letters and digits drawn from the system's random source.
QString GenerateDemoPassword(int length = 12);

// Creates the demo installation at path, a new file or an empty PostgreSQL
// database (CreateInstallation with the seed folders and the demo folder;
// for a server built in a temporary file and copied over, CopyDatabase),
// then gives every document its reference id, puts the queued documents'
// messages into the out-box, makes a transport password and writes the
// simulator's configuration (mode 0600) from the demo folder's
// banksim.ini.in to bankConfigPath (DemoBankConfigPath when empty),
// replacing one there, with the demo bank's update server in the "update"
// folder beside it. Uses the installation as the current connection while it
// works and restores the previous one; the data pools are left empty. Throws
// DbError (also for a missing demo folder or a server database that is not
// empty); then neither the file (the server database stays as it was) nor
// the configuration is left behind.
void CreateDemoInstallation(const QString &path, const QString &adminName,
                            const QString &adminPassword,
                            const QStringList &seedFolders = DefaultSeedFolders(),
                            const QString &bankConfigPath = {});
