#pragma once

#include <QString>

// Creating an installation database: the installer's job, never the program's.

// The schema script of an installation (tables, indexes, views).
QString InstallationSchema();

// The seed folder used when none is given: TALIRON_SEED_DIR, else the
// source tree's db/seed.
QString DefaultSeedFolder();

// Creates a new database file with the schema, every *.sql script of the seed
// folder (in name order, if the folder exists) and one user holding both
// rights. Throws DbError; the file exists only when everything succeeded.
void CreateInstallation(const QString &path, const QString &adminName, const QString &adminPassword,
                        const QString &seedFolder);

// Compacts a database file that no connection holds: the compacted copy is
// written next to it under a temporary name and takes the file's place only
// when complete, so a failure leaves the original as it was. Throws DbError.
void CompactDatabase(const QString &path);
