#pragma once

#include <QString>

class Database;

// A claim on one row for a long piece of work that must be done once among
// all workstations of a shared installation (sending an out-box message):
// on PostgreSQL a session lock on the row's key, which one connection at a
// time holds (tried, never waited for) and which the server drops with the
// connection of a workstation that dies; released by the destructor, on
// success and on failure alike. A SQLite installation has one workstation:
// its claim is always held.
class RowClaim
{
public:
    RowClaim(Database &database, const QString &table, qint64 id);
    ~RowClaim();
    RowClaim(const RowClaim &) = delete;
    RowClaim &operator=(const RowClaim &) = delete;

    // False when another workstation holds the row: leave it to that one.
    bool held() const { return m_held; }

private:
    Database &m_database;
    qint64 m_key = 0;
    bool m_held = true;
    bool m_locked = false;
};
