/*
 * Opens or creates the simulator's SQLite state file and makes sure each table and index of the
 * schema exists, then offers four thin wrappers over it. Each wrapper builds its own Query on the
 * shared Database, switches the Jet dialect off and binds every entry of the map by name. It then
 * executes the statement, returns the new key, collects the rows as maps from column name to
 * value, or picks one value. No query outlives its call, so the only state shared between calls is
 * the Database itself, and scalar is built on rows.
 */
#include "StateDb.h"

#include "data/Query.h"

#include <QFileInfo>

namespace {

const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
  number TEXT PRIMARY KEY, netuid TEXT, opening REAL);
CREATE TABLE IF NOT EXISTS queue (
  mid INTEGER PRIMARY KEY AUTOINCREMENT, netuid TEXT, subject TEXT, text TEXT,
  created TEXT, confirmed INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY, netuid TEXT, code TEXT, description TEXT, created INTEGER,
  failures INTEGER DEFAULT 0, state INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS writes (
  netuid TEXT, reference TEXT, result INTEGER, reply TEXT, refid INTEGER,
  PRIMARY KEY (netuid, reference));
CREATE TABLE IF NOT EXISTS payments (
  id INTEGER PRIMARY KEY AUTOINCREMENT, netuid TEXT, reference TEXT, kind TEXT,
  state TEXT, incoming INTEGER DEFAULT 0, docnumber TEXT, docdate TEXT, amount REAL,
  priority TEXT, details TEXT,
  payer_account TEXT, payer_name TEXT, payer_inn TEXT, payer_kpp TEXT,
  payer_bic TEXT, payer_bank TEXT, payer_ca TEXT,
  ben_account TEXT, ben_name TEXT, ben_inn TEXT, ben_kpp TEXT,
  ben_bic TEXT, ben_bank TEXT, ben_ca TEXT,
  stp TEXT, f104 TEXT, f105 TEXT, f106 TEXT, f107 TEXT, f108 TEXT, f109 TEXT, f110 TEXT,
  uin TEXT, accepted TEXT, due INTEGER, executed TEXT, tlserverid INTEGER DEFAULT 0,
  message TEXT);
CREATE INDEX IF NOT EXISTS payments_reference ON payments (netuid, reference);
CREATE TABLE IF NOT EXISTS movements (
  id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT, payment INTEGER, amount REAL,
  booked TEXT);
CREATE INDEX IF NOT EXISTS movements_account ON movements (account, booked);
CREATE TABLE IF NOT EXISTS legs (
  payment INTEGER, account TEXT, amount REAL);
CREATE INDEX IF NOT EXISTS legs_payment ON legs (payment);
CREATE TABLE IF NOT EXISTS letters (
  id INTEGER PRIMARY KEY AUTOINCREMENT, netuid TEXT, date TEXT, text TEXT,
  delivered INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS staff (
  id INTEGER PRIMARY KEY AUTOINCREMENT, netuid TEXT, kind TEXT, reference TEXT,
  text TEXT, received TEXT);
CREATE TABLE IF NOT EXISTS access_keys (
  uid TEXT PRIMARY KEY, netuid TEXT, net TEXT, registered TEXT);
)SQL";

} // namespace

StateDb::StateDb(const QString &path)
{
    // An existing file is opened rather than created, so the state kept by an earlier run survives
    // a restart.
    m_db = QFileInfo::exists(path) ? Database::open(path) : Database::create(path);
    // Every statement of the schema uses IF NOT EXISTS, so running it on each start leaves
    // existing tables and their rows alone and adds only what is absent.
    m_db->executeScript(QString::fromUtf8(kSchema));
}

int StateDb::exec(const QString &sql, const QVariantMap &binds)
{
    Query query(*m_db, sql);
    query.setJetDialect(false);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        query.bind(it.key(), it.value());
    return query.exec();
}

qint64 StateDb::insert(const QString &sql, const QVariantMap &binds)
{
    Query query(*m_db, sql);
    query.setJetDialect(false);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        query.bind(it.key(), it.value());
    query.exec();
    // The key comes from the same Query right after exec, so it belongs to this statement's insert
    // and not to an insert made by another call.
    return query.lastInsertId();
}

QList<QVariantMap> StateDb::rows(const QString &sql, const QVariantMap &binds)
{
    Query query(*m_db, sql);
    query.setJetDialect(false);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        query.bind(it.key(), it.value());
    query.open();
    QList<QVariantMap> result;
    // Walks the result from the first row until eof, so an empty result gives an empty list.
    for (query.first(); !query.eof(); query.next()) {
        QVariantMap row;
        // Columns are keyed by their field name; two selected columns with the same name collapse
        // into one entry, and the later column's value replaces the earlier one.
        for (int i = 0; i < query.fieldCount(); ++i)
            row.insert(query.fieldDef(i).name, query.value(i));
        result.append(row);
    }
    return result;
}

QVariant StateDb::scalar(const QString &sql, const QVariantMap &binds)
{
    const QList<QVariantMap> found = rows(sql, binds);
    // No row, or a row without columns, gives a null QVariant rather than throwing.
    if (found.isEmpty() || found.first().isEmpty())
        return QVariant();
    // A QVariantMap is ordered by key, so this is the value of the alphabetically first column
    // name; with a single selected column it is that column's value.
    return found.first().first();
}
