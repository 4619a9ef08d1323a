#pragma once

#include <QString>
#include <QStringList>

class PgConnection;

// The installation schema on PostgreSQL, made from the one schema script
// (db/schema.sql, written for SQLite) by code: the script is read by an
// in-memory SQLite engine and every table is written again with PostgreSQL
// types (the declared types become domains named jet_<type>, so a column
// still tells what it holds; COLLATE NOCASE text becomes citext;
// autonumbers become identity columns), its indexes and views translated
// like any Jet statement, and each trigger made a plpgsql function running
// the same statements (translated) with a row trigger that calls it.
// The statements of the installation schema (db/schema.sql) that make the
// named tables, indexes, triggers and views, in the script's order, as
// written for SQLite: run one at a time through a Query, each engine makes
// them its way. How an installation made by an earlier version gets an
// object of the current schema. Throws DbError when one is not in the schema.
QStringList InstallationSchemaStatements(const QStringList &names);

namespace PgSchema {

// Creates the tables, indexes, views and triggers of the script; throws DbError.
void create(PgConnection &connection, const QString &sqliteSchema);

// A CREATE TABLE or ALTER TABLE ... ADD [COLUMN] statement (Jet dialect, the
// installation schema's declared types) written for PostgreSQL with the
// column types the schema gets, or a SQLite CREATE TRIGGER (a row trigger
// BEFORE or AFTER a write, its body INSERT, UPDATE and DELETE statements) as
// one statement making its function and trigger; empty for any other
// statement or one SQLite cannot read either.
QString definition(const QString &jet);

// Whether the database holds no table or view of its own.
bool isEmpty(PgConnection &connection);

} // namespace PgSchema
