#pragma once

#include <QString>

// The file commands of the main window's database menu, without the window:
// the window asks, closes its modules and logs in again afterwards.

// Compacts a database file that no connection holds: the compacted copy is
// written next to it under a temporary name and takes the file's place only
// when complete, so a failure leaves the original as it was. A database
// another program has open (its -wal or -shm is there) is refused. The file
// is renamed, never copied outside SQLite. Throws DbError.
void CompactDatabase(const QString &path);

// The file a database is renamed to after its client: the client's name
// without the characters a file name should not hold (FilterNameChars),
// trimmed, with ".db", in the folder of path. Empty when the name keeps no
// usable character.
QString DatabasePathForClient(const QString &path, const QString &clientName);

// Closes the program's connection and renames its database file after the
// client (DatabasePathForClient). The file keeps its name when the client's
// name gives none, when a file of the new name exists, when another program
// has the database open (its -wal or -shm is there) or when the rename
// fails. Returns the path of the database file afterwards. A database on a
// server is left open and as it is.
QString CloseAndRenameDatabase(const QString &clientName);

// Closes the program's connection and compacts its database file
// (CompactDatabase). Throws DbError, the file then left as it was; a
// database on a server is refused before anything is closed.
void CloseAndCompactDatabase();
