#pragma once

#include <QString>
#include <QStringList>

class Database;

// Creating an installation database: the installer's job, never the program's.

// The schema script of an installation (tables, indexes, views).
QString InstallationSchema();

// The seed folders used when none are given: the folders of TALIRON_SEED_DIR
// (separated like PATH), else the installed program's share/taliron/seed,
// else the source tree's db/seed and the generated
// seed (currencies, countries, pictures): the "seed" folder next to the
// program, else the one of the build tree.
QStringList DefaultSeedFolders();

// Stores every <name>.fsh of the folder (compiled printed forms) into Fishes
// as the form <name>, replacing a form of the same name; a missing folder
// stores nothing. Throws DbError.
void StorePrintForms(Database &database, const QString &folder);

// Creates a new database file (or fills an empty PostgreSQL database named
// by a connection string, in one transaction) with the schema, every *.sql script of the seed
// folders (all of them in file-name order; missing folders are skipped), the
// message templates of their "templates" subfolders, the compiled printed
// forms of their "forms" subfolders and one user holding both
// rights. Missing folders of path are made. The file is built beside the target (InstallationBuildPath) and
// renamed into place at the end, so a build that fails or is killed never
// leaves a file at path that blocks the next try. Throws DbError; the file
// exists only when everything succeeded.
void CreateInstallation(const QString &path, const QString &adminName, const QString &adminPassword,
                        const QStringList &seedFolders);

// The file an installation for path is built in: a hidden name in the same
// folder, so the final rename stays on one file system.
QString InstallationBuildPath(const QString &path);
// Builds an installation in the given file (CreateInstallation without the
// rename); a stale file of that name from a killed build is replaced.
void BuildInstallationFile(const QString &file, const QString &adminName,
                           const QString &adminPassword, const QStringList &seedFolders);
// Renames a built installation into place; throws DbError when path exists
// or the rename fails (the built file is then removed).
void PublishInstallation(const QString &built, const QString &path);
// Removes a database file with its -wal, -shm and -journal companions.
void RemoveDatabaseFiles(const QString &path);

// Stores every file of the folder as a message template: the name without
// its extension, in capitals, is the template's SID; the text (UTF-8 or
// Windows-1251) gets CR LF line ends; ".xml" files are layout templates
// (type 2), all others text templates (type 1). A template of the same name
// is replaced. Throws DbError.
void LoadTemplateFolder(Database &database, const QString &folder);
