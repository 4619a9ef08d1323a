#pragma once

class Database;

// A point inside the open transaction to go back to when a statement fails,
// so the transaction goes on with what came before: PostgreSQL refuses every
// statement of a transaction after a failed one until then (SQLite would go
// on by itself). Rolled back to by the destructor unless released; does
// nothing outside a transaction.
class DbSavepoint
{
public:
    explicit DbSavepoint(Database &database);
    DbSavepoint();
    ~DbSavepoint();
    DbSavepoint(const DbSavepoint &) = delete;
    DbSavepoint &operator=(const DbSavepoint &) = delete;

    // Keeps what was done since the savepoint.
    void release();

private:
    Database &m_database;
    bool m_open = false;
};
