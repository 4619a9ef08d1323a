#pragma once

#include <QString>

// Where an installation lives: a SQLite file (a path) or a PostgreSQL
// database named by a connection string, either a URI
// ("postgresql://user@host:port/dbname") or libpq keywords
// ("host=... dbname=...").
//
// A password never travels in the string: it comes from libpq's password
// file (PGPASSFILE, ~/.pgpass) or from a prompt, so it cannot end up in a
// command line, a log or the list of recent databases.
namespace DatabaseUrl {

// Whether the text names a PostgreSQL database rather than a file.
bool isConnectionString(const QString &text);

// Checks a connection string; throws DbError for one libpq cannot read or one
// that holds a password.
void checkConnectionString(const QString &text);

// Whether a connection string libpq can read holds a password.
bool holdsPassword(const QString &text);

// The connection string without anything secret, fit for a message or a log.
QString displayName(const QString &text);

} // namespace DatabaseUrl
