#pragma once

#include <QString>

class Database;

// A part of an open transaction that may fail alone: rolled back to by the
// destructor unless release()d, so a caller that catches the part's DbError
// and carries on keeps the rest of the transaction. PostgreSQL refuses every
// further statement of a transaction after a failed one; on either engine it
// also takes back what the part had half written. Outside a transaction it
// does nothing (each statement stands alone there).
class DbSavepoint
{
public:
    explicit DbSavepoint(Database &database);
    DbSavepoint();
    ~DbSavepoint();
    DbSavepoint(const DbSavepoint &) = delete;
    DbSavepoint &operator=(const DbSavepoint &) = delete;

    // Keeps what the part wrote (in the enclosing transaction).
    void release();

private:
    Database &m_database;
    QString m_name;
    bool m_active = false;
};
