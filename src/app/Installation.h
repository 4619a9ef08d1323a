#pragma once

#include <QString>

class Database;

// Creating an installation database: the installer's job, never the program's.

// The schema script of an installation (tables, indexes, views).
QString InstallationSchema();

// The seed folder used when none is given: TALIRON_SEED_DIR, else the
// source tree's db/seed.
QString DefaultSeedFolder();

// The compiled printed forms (*.fsh) for a seed folder: its own "forms"
// subfolder when that holds any, else TALIRON_FORMS_DIR, else the forms the
// build compiled from db/seed/forms.
QString PrintFormsFolder(const QString &seedFolder);

// Stores every <name>.fsh of the folder into Fishes as the form <name>.
// Throws DbError.
void StorePrintForms(Database &database, const QString &folder);

// Creates a new database file with the schema, every *.sql script of the seed
// folder (in name order, if the folder exists), the printed forms of
// PrintFormsFolder (with a seed folder) and one user holding both
// rights. Throws DbError; the file exists only when everything succeeded.
void CreateInstallation(const QString &path, const QString &adminName, const QString &adminPassword,
                        const QString &seedFolder);

// Compacts a database file that no connection holds: the compacted copy is
// written next to it under a temporary name and takes the file's place only
// when complete, so a failure leaves the original as it was. Throws DbError.
void CompactDatabase(const QString &path);
