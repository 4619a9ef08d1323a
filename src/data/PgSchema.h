#pragma once

#include <QString>

class PgConnection;

// The installation schema on PostgreSQL, made from the one schema script
// (db/schema.sql, written for SQLite) by code: the script is read by an
// in-memory SQLite engine and every table is written again with PostgreSQL
// types (the declared types become domains named jet_<type>, so a column
// still tells what it holds; COLLATE NOCASE text becomes citext;
// autonumbers become identity columns), its indexes and views translated
// like any Jet statement.
namespace PgSchema {

// Creates the tables, indexes and views of the script; throws DbError.
void create(PgConnection &connection, const QString &sqliteSchema);

// A CREATE TABLE or ALTER TABLE ... ADD [COLUMN] statement (Jet dialect, the
// installation schema's declared types) written for PostgreSQL with the
// column types the schema gets; empty for any other statement or one SQLite
// cannot read either.
QString definition(const QString &jet);

// Whether the database holds no table or view of its own.
bool isEmpty(PgConnection &connection);

} // namespace PgSchema
