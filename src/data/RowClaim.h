#pragma once

#include <QString>
#include <memory>

class Database;
class DbRowClaim;

// A claim on one row for a long piece of work that must be done once among
// all processes using one installation (sending an out-box message): the
// window and a scheduled taliron-cli on one SQLite file, or several
// workstations on one PostgreSQL database. Tried, never waited for; released
// by the destructor, on success and on failure alike, and by the system when
// the holder dies, so a killed process leaves no claim behind.
// - PostgreSQL: a session lock on the row's key; the server drops it with the
//   connection of a workstation that dies.
// - SQLite: an exclusive lock on one byte (the row's key) of the file
//   "<database>-claims" beside the database, held by an open file description
//   of its own: the kernel drops it when the descriptor closes or the process
//   ends. The database file itself is never opened here.
// Throws DbError when the claim cannot be asked for at all (the claims file
// cannot be made).
class RowClaim
{
public:
    RowClaim(Database &database, const QString &table, qint64 id);
    ~RowClaim();
    RowClaim(const RowClaim &) = delete;
    RowClaim &operator=(const RowClaim &) = delete;

    // False when another process holds the row: leave it to that one.
    bool held() const { return m_claim != nullptr; }

    // The file of a SQLite database's claims.
    static QString claimsFilePath(const QString &databasePath);

private:
    std::unique_ptr<DbRowClaim> m_claim; // the engine's lock; none when not held
};
