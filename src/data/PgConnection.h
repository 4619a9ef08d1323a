#pragma once

#include "data/DbEngine.h"
#include "data/SqlDialect.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// One libpq connection to an installation database on PostgreSQL. Statements
// in the Jet dialect are translated for PostgreSQL; values come back in the
// kinds the program uses for SQLite (dates as text, Booleans 0/1, money as
// double), so the layers above see no difference.
class PgConnection
{
public:
    // Connects; the password comes from libpq's password file or, when the
    // server asks for one, from the password typed for the same connection
    // string earlier in this process, else from askPassword (when given). A
    // typed password that let the connection in is kept in memory for the
    // other connections of the session (lists, the exchange, a reconnection),
    // never written anywhere. Throws DbConnectionError.
    static std::unique_ptr<PgConnection> connect(const QString &conninfo,
                                                 const std::function<QString()> &askPassword);
    // The prompt connect() uses when its caller gives none (the command line
    // sets one once, so every command that opens a database can ask).
    static void setDefaultPasswordPrompt(std::function<QString()> prompt);
    // How libpq reads a connection string: false, with libpq's reason in
    // *reason (when given), for one it cannot read; *password: whether it
    // holds a password.
    static bool readConnectionString(const QString &text, QString *reason, bool *password);
    ~PgConnection();
    // Keeps a connection the program is done with for the next connect() to
    // the same database (a few at most; one in a transaction is rolled back).
    static void release(std::unique_ptr<PgConnection> connection);
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PGconn *handle() const
    {
        settle();
        return m_conn;
    }

    // A connection the server ended (a restart) is opened again by the next
    // statement. A statement that finds the server away throws
    // DbConnectionError; one that loses it inside a transaction also marks
    // the transaction lost: nothing of it was written, every statement throws
    // until rollback(), and only then is the connection opened again.

    // Runs one statement of the Jet dialect, translated for PostgreSQL.
    DbRows run(const QString &sql, const DbBindings &bindings, bool collectRows);
    // Runs a script of several statements (the schema, the seed data).
    void executeScript(const QString &script);
    // Runs a text as it stands (PostgreSQL's own SQL).
    void executeNative(const QString &sql);
    bool inTransaction() const;
    // Commits; throws DbError (and rolls back) when a statement of the
    // transaction failed, which PostgreSQL would otherwise answer with a
    // silent rollback.
    void commit();
    // Rolls back without throwing (a lost transaction is forgotten).
    void rollback();

    // The columns of a table in the case the schema writes them; empty when
    // there is no such table.
    QStringList tableColumns(const QString &table);
    // The autonumber column of a table, empty when it has none.
    QString identityColumn(const QString &table);
    // Inserts a row of the given columns and values; returns its new key.
    qint64 insert(const QString &table, const DbBindings &values);
    // Forgets what it read of the catalog (after the schema changed).
    void forgetCatalog();

    // A statement read in batches on the server: openCursor declares it and
    // reads its first rows in one exchange with the server, giving the
    // cursor's name in *cursor (the connection keeps a read-only transaction
    // while cursors are open; PostgreSQL's readers never hold back a
    // writer); fetch reads the next rows; closeCursor ends it (and the
    // transaction with the last one).
    DbRows openCursor(const QString &sql, SqlDialect::Translation *translation, QString *cursor,
                      int firstRows);
    DbRows fetch(const QString &cursor, const SqlDialect::Translation &translation, int rows);
    void closeCursor(const QString &cursor);

    struct Column
    {
        QString name;
        FieldKind kind;
    };

private:
    DbRows execute(const QString &sql, const SqlDialect::Translation &translation, QString text,
                   const DbBindings &bindings, bool collectRows);
    // The fields and (when collectRows) the rows of a result of a statement
    // translated as translation.
    DbRows rowsOf(PGresult *res, const SqlDialect::Translation &translation, bool collectRows);
    // Keeps the spellings of the names a statement used (see m_spellings).
    void rememberSpellings(const SqlDialect::Translation &translation);
    explicit PgConnection(PGconn *conn) : m_conn(conn) {}
    // Before a statement: reads what the server sent unasked; a connection
    // it ended is opened again (not inside a transaction). Throws
    // DbConnectionError when the server does not answer.
    void reviveIfLost();
    // Whether a transaction the program began (not a list's read
    // transaction) is open.
    bool ownTransaction() const;
    // Throws for a failed statement: DbConnectionError when the connection
    // is gone (and the transaction lost when inTransaction), else DbError.
    [[noreturn]] void fail(PGresult *res, const QString &statement, bool inTransaction);
    // Reads the answer to a statement sent without waiting (the COMMIT that
    // ends a read transaction) before the connection is used again.
    void settle() const;
    const std::vector<Column> &relationColumns(unsigned int oid);
    unsigned int relationOid(const QString &table);

    PGconn *m_conn = nullptr;
    QString m_conninfo;
    QHash<unsigned int, std::vector<Column>> m_columns;
    QHash<QString, unsigned int> m_oids;
    QHash<QString, QString> m_identity;
    // Names as the statements of this connection spelled them, by lower-case
    // spelling: the case of a column of a view the schema does not know.
    QHash<QString, QString> m_spellings;
    int m_cursorCounter = 0;
    QSet<QString> m_cursors; // open on the server; a new connection has none
    bool m_cursorTransaction = false;
    bool m_lostInTransaction = false;
    mutable bool m_pending = false; // an answer of the server is still to be read
};

// The kind of a PostgreSQL type by its name (a domain of the installation
// schema or a built-in type).
FieldKind PgFieldKind(const QString &typeName);

// The case the installation schema writes a column of a table or view in
// ("Designation" for v_Accounts.designation); empty when the schema has none.
QString SchemaColumnName(const QString &table, const QString &column);
