#include "data/Database.h"

#include "data/DatabaseUrl.h"
#include "data/DbSavepoint.h"
#include "data/PgConnection.h"
#include "data/PgSchema.h"
#include "data/Query.h"
#include "data/SqlDialect.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Not owning; the destructor of the Database it points at clears it, so current() never returns a
// destroyed connection.
Database *g_current = nullptr;
// Numbers the Qt connection names; fetchAndAddRelaxed gives each caller a distinct number across
// threads, so the first connection is "taliron-0" and the next "taliron-1".
QAtomicInt g_connectionCounter;

QString engineText(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Reads the argument as UTF-16; the byte count divided by two is the number of char16_t units, so
// an embedded NUL stays in the text. A null pointer gives a null QString.
QString argText(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char16_t *>(sqlite3_value_text16(value));
    if (!text)
        return {};
    return QString::fromUtf16(text, sqlite3_value_bytes16(value) / 2);
}

void resultText(sqlite3_context *context, const QString &text)
{
    // The length is given in bytes, and SQLITE_TRANSIENT makes SQLite copy the text before the
    // temporary QString is destroyed.
    sqlite3_result_text16(context, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// Whether c belongs to the class that starts after the "[" at open and ends
// at close: single characters, ranges a-z, a leading "!" negating it.
bool inLikeClass(const QString &pattern, qsizetype open, qsizetype close, QChar c)
{
    qsizetype p = open + 1;
    const bool negated = p < close && pattern[p] == u'!';
    if (negated)
        ++p;
    bool found = false;
    for (; p < close; ++p) {
        // A range needs three characters before close. In "[a-c]" (open 0, close 4), p is 1, p + 2
        // is 3 < 4 and pattern[2] is "-", so 'a' <= c <= 'c' is tested. A "-" just before close is
        // taken literally.
        if (p + 2 < close && pattern[p + 1] == u'-') {
            found = found || (pattern[p] <= c && c <= pattern[p + 2]);
            p += 2;
        } else {
            found = found || pattern[p] == c;
        }
    }
    // The "!" flips the answer: for "[!0-9]" and 'x', found is false and negated is true, so the
    // character matches.
    return found != negated;
}

// SQL LIKE over case-folded text: '%' any run, '_' one character, the escape
// character (if any) makes the next pattern character literal. With an
// escape character, "[...]" is a class of characters as in Jet's LIKE (the
// dialect layer writes a literal "[" escaped).
bool likeMatch(const QString &pattern, const QString &value, QChar escape)
{
    // starP keeps the last "%" and starV the value position it was last tried from. On a mismatch
    // the "%" swallows one more value character and matching resumes after it. For "a%c" against
    // "abbc", 'c' fails at v 1 and at v 2, then matches at v 3, and the pattern ends with the
    // value.
    qsizetype p = 0, v = 0;
    qsizetype starP = -1, starV = 0;
    while (v < value.size()) {
        if (p < pattern.size()) {
            QChar pc = pattern[p];
            // The search for "]" starts two characters on, so a "]" right after "[" belongs to the
            // class, as in "[]]". With no "]" at all, close is -1 and "[" is compared as an
            // ordinary character.
            const qsizetype close =
                !escape.isNull() && pc == u'[' ? pattern.indexOf(u']', p + 2) : -1;
            // An escape pair matches the next pattern character literally, even "%" or "_". A
            // trailing escape with nothing after it falls through and is compared as an ordinary
            // character.
            if (!escape.isNull() && pc == escape && p + 1 < pattern.size()) {
                if (pattern[p + 1] == value[v]) {
                    p += 2;
                    ++v;
                    continue;
                }
            } else if (close > 0) {
                if (inLikeClass(pattern, p, close, value[v])) {
                    p = close + 1;
                    ++v;
                    continue;
                }
            } else if (pc == u'%') {
                starP = p++;
                starV = v;
                continue;
            } else if (pc == u'_' || pc == value[v]) {
                ++p;
                ++v;
                continue;
            }
        }
        // With no earlier "%" to widen, the first mismatch decides the result.
        if (starP < 0)
            return false;
        p = starP + 1;
        v = ++starV;
    }
    // The value is used up; only trailing "%" may remain, so "ab%" matches "ab" but "ab_" does
    // not.
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

// SQLite passes the pattern first and the tested value second, and a third argument for LIKE ...
// ESCAPE.
void sqlLike(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        // Any NULL argument gives NULL, as SQL LIKE does.
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    QChar escape;
    if (argc == 3) {
        const QString esc = argText(argv[2]);
        // Both an empty escape text and a longer one are rejected as an SQL error.
        if (esc.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        // The escape is folded like the pattern, so an escape letter still matches after the
        // pattern is folded.
        escape = esc[0].toCaseFolded();
    }
    // Folding both sides with Unicode rules makes the match ignore case in every script, not only
    // in ASCII.
    const QString pattern = argText(argv[0]).toCaseFolded();
    const QString value = argText(argv[1]).toCaseFolded();
    sqlite3_result_int(context, likeMatch(pattern, value, escape) ? 1 : 0);
}

void sqlUpper(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // QString::toUpper applies Unicode case mapping, so non-ASCII letters are changed too.
    resultText(context, argText(argv[0]).toUpper());
}

void sqlLower(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    resultText(context, argText(argv[0]).toLower());
}

// Any result code other than SQLITE_OK becomes a DbError carrying the engine's latest message and,
// when given, the statement.
void check(sqlite3 *handle, int rc, const QString &statement = {})
{
    if (rc != SQLITE_OK)
        throw DbError(engineText(handle), statement);
}

} // namespace

Database::Database(const QString &path, const QString &connectionName)
    : m_path(path), m_connectionName(connectionName)
{
}

Database::~Database()
{
    // Done first, so current() cannot reach this object while it is being torn down.
    if (g_current == this)
        g_current = nullptr;
    PgConnection::release(std::move(m_pg));
    // A PostgreSQL connection has no Qt connection name, so nothing more needs closing.
    if (m_connectionName.isEmpty())
        return;
    // Called while the handle is still open, before the Qt connection closes it.
    ForgetPreparedStatements(m_handle);
    {
        // The copy lives in its own block because QSqlDatabase::removeDatabase expects no copies
        // of the connection to remain.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::unique_ptr<Database> Database::connect(const QString &path, const char *mode,
                                            const Options &options)
{
    const QString name =
        QStringLiteral("taliron-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    // An absolute path makes the URI and the error messages name the same file whatever the
    // working directory.
    std::unique_ptr<Database> database(new Database(QFileInfo(path).absoluteFilePath(), name));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // QSQLITE_OPEN_URI lets the "?mode=" part of the name choose between rw and rwc.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs));
        // mode=rw never creates a file; only create() passes rwc.
        db.setDatabaseName(QUrl::fromLocalFile(database->m_path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=") + QLatin1String(mode));
        if (!db.open()) {
            // The engine's own text is preferred; the driver's general text covers failures the
            // engine did not report.
            QString text = db.lastError().databaseText();
            if (text.isEmpty())
                text = db.lastError().text();
            throw DbError(text + QStringLiteral(": ") + database->m_path);
        }
        const QVariant handle = db.driver()->handle();
        // The type name is checked before the cast, so a driver that stores something else is
        // rejected instead of misread.
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("the SQLite driver gave no engine handle"));
        database->m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    }
    // Runs after the Qt connection is open; if it throws, the unique_ptr destroys the database and
    // its destructor removes the connection.
    database->configure(options);
    return database;
}

std::unique_ptr<Database> Database::open(const QString &path, const Options &options)
{
    if (DatabaseUrl::isConnectionString(path)) {
        // An empty connection name marks the object as PostgreSQL for the destructor.
        std::unique_ptr<Database> database(new Database(path.trimmed(), QString()));
        database->m_pg = PgConnection::connect(path, options.askPassword);
        return database;
    }
    return connect(path, "rw", options);
}

void Database::setPasswordPrompt(std::function<QString()> prompt)
{
    PgConnection::setDefaultPasswordPrompt(std::move(prompt));
}

std::unique_ptr<Database> Database::create(const QString &path)
{
    if (DatabaseUrl::isConnectionString(path)) {
        auto database = open(path);
        // If the database holds tables, the throw destroys the just-opened connection.
        if (!PgSchema::isEmpty(database->pg()))
            throw DbError(QStringLiteral("the database is not empty: ") +
                          DatabaseUrl::displayName(path));
        return database;
    }
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("the file already exists: ") + path);
    // The file holds the transport password and the client's payments: only
    // its owner may read it. SQLite gives the -wal and -shm files the mode of
    // the database file.
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL fails if the file appeared after the exists() check, so an existing file is never
    // taken over; 0600 is the owner-only mode.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("cannot create %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    try {
        return connect(path, "rwc", Options{});
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void Database::configure(const Options &options)
{
    sqlite3 *h = m_handle;
    // Sets the timeout on the raw handle too, since statements run on it directly and not through
    // the Qt driver.
    sqlite3_busy_timeout(h, options.busyTimeoutMs);
    // Jet code writes double-quoted string literals; the dialect layer turns
    // them into single-quoted ones, so SQLite must never guess at them.
    check(h, sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr));
    check(h, sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr));

    // SQLITE_DETERMINISTIC tells SQLite that equal arguments give equal results, which lets it use
    // the functions where it needs that guarantee, such as in indexes.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Registering like with both two and three arguments replaces the engine's own LIKE and LIKE
    // ... ESCAPE.
    check(h, sqlite3_create_function_v2(h, "like", 2, flags, nullptr, sqlLike, nullptr, nullptr,
                                        nullptr));
    check(h, sqlite3_create_function_v2(h, "like", 3, flags, nullptr, sqlLike, nullptr, nullptr,
                                        nullptr));
    check(h, sqlite3_create_function_v2(h, "upper", 1, flags, nullptr, sqlUpper, nullptr, nullptr,
                                        nullptr));
    check(h, sqlite3_create_function_v2(h, "lower", 1, flags, nullptr, sqlLower, nullptr, nullptr,
                                        nullptr));

    // The first statements read the file header: a file that is not a
    // database, or one locked by another program, fails here.
    // FULL: a committed payment survives a power cut, not only a crash of
    // the program (NORMAL with WAL may lose the last commits).
    const char *pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                          "PRAGMA foreign_keys=OFF; PRAGMA cache_size=-65536;";
    char *error = nullptr;
    if (sqlite3_exec(h, pragmas, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message sqlite3_exec allocates must be freed with sqlite3_free; the engine's message
        // is used when none was given.
        QString text = error ? QString::fromUtf8(error) : engineText(h);
        sqlite3_free(error);
        throw DbError(text + QStringLiteral(": ") + m_path);
    }
}

Database &Database::current()
{
    if (!g_current)
        throw DbError(QStringLiteral("no database is connected"));
    return *g_current;
}

bool Database::hasCurrent()
{
    return g_current != nullptr;
}

void Database::setCurrent(Database *database)
{
    g_current = database;
}

void Database::createSchema(const QString &sqliteSchema)
{
    if (m_pg)
        PgSchema::create(*m_pg, sqliteSchema);
    else
        executeScript(sqliteSchema);
}

void Database::executeScript(const QString &script)
{
    if (m_pg) {
        m_pg->executeScript(script);
        return;
    }
    char *error = nullptr;
    const QByteArray utf8 = script.toUtf8();
    // sqlite3_exec stops at the first failing statement; statements that already ran stay applied
    // unless a transaction encloses them.
    if (sqlite3_exec(m_handle, utf8.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        QString text = error ? QString::fromUtf8(error) : engineText(m_handle);
        sqlite3_free(error);
        throw DbError(text);
    }
}

namespace {

QStringList sqliteColumn(sqlite3 *handle, const QString &sql, const QString &argument = {})
{
    QStringList values;
    sqlite3_stmt *stmt = nullptr;
    // Only the first statement of sql is prepared. Statements without a result, such as DELETE and
    // INSERT, return an empty list.
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(engineText(handle), sql);
    const QByteArray arg = argument.toUtf8();
    // A null argument binds nothing, while an empty but non-null one binds '' to ?1.
    if (!argument.isNull())
        sqlite3_bind_text(stmt, 1, arg.constData(), int(arg.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        // A NULL cell becomes an empty string.
        values.append(QString::fromUtf8(text ? text : ""));
    }
    // Finalized before rc is checked, so the statement is freed on the error path too.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(engineText(handle), sql);
    return values;
}

// The relations of one kind ("r" tables, "v" views) of the database's schema,
// oldest first.
QStringList pgRelations(PgConnection &pg, const QString &kind)
{
    const PgRows rows = pg.run(
        QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                       "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind = :kind "
                       "ORDER BY c.oid"),
        {{QStringLiteral("kind"), kind}}, true);
    QStringList names;
    for (const QVariant &cell : rows.cells)
        names.append(cell.toString());
    return names;
}

} // namespace

QStringList Database::tableNames()
{
    if (m_pg)
        return pgRelations(*m_pg, QStringLiteral("r"));
    // Ordering by rowid lists the tables in the order of their entries in sqlite_master.
    return sqliteColumn(m_handle, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                 "'table' AND name NOT LIKE 'sqlite_%' "
                                                 "ORDER BY rowid"));
}

QStringList Database::viewNames()
{
    if (m_pg)
        return pgRelations(*m_pg, QStringLiteral("v"));
    return sqliteColumn(m_handle, QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                 "'view' ORDER BY rowid"));
}

QStringList Database::columnNames(const QString &table)
{
    if (m_pg)
        return m_pg->tableColumns(table);
    return sqliteColumn(m_handle, QStringLiteral("SELECT name FROM pragma_table_info(?1)"), table);
}

QString Database::schemaStamp()
{
    if (m_pg) {
        // Gives "count.sum" over the live columns of the schema: adding or dropping a column
        // changes the count, and changing a type changes the sum. A table with id 16400 and
        // columns of type ids 23 and 25 gives "2.32848".
        const PgRows rows = m_pg->run(
            QStringLiteral("SELECT count(*)::text || '.' || COALESCE(sum(a.atttypid::bigint + "
                           "a.attrelid::bigint), 0)::text FROM pg_attribute a JOIN pg_class c ON "
                           "c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                           "n.nspname = current_schema() AND a.attnum > 0 AND NOT a.attisdropped"),
            {}, true);
        return rows.cells.empty() ? QString() : rows.cells.front().toString();
    }
    // SQLite raises schema_version on every schema change.
    const QStringList version = sqliteColumn(m_handle, QStringLiteral("PRAGMA schema_version"));
    return version.isEmpty() ? QString() : version.first();
}

qint64 Database::lastKey(const QString &table)
{
    if (m_pg) {
        const QString column = m_pg->identityColumn(table);
        // A table without an identity column has no sequence, so 0 is returned.
        if (column.isEmpty())
            return 0;
        const PgRows rows = m_pg->run(
            QStringLiteral("SELECT COALESCE(pg_sequence_last_value(CAST(pg_get_serial_sequence(:t, "
                           ":c) AS regclass)), 0)"),
            {{QStringLiteral("t"), SqlDialect::quotedName(table)}, {QStringLiteral("c"), column}},
            true);
        return rows.cells.empty() ? 0 : rows.cells[0].toLongLong();
    }
    // NOCASE lets the caller spell the table in any case; a table that has no row here gives 0.
    const QStringList seq = sqliteColumn(
        m_handle, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"),
        table);
    return seq.isEmpty() ? 0 : seq.first().toLongLong();
}

void Database::setLastKey(const QString &table, qint64 value)
{
    if (m_pg) {
        const QString column = m_pg->identityColumn(table);
        if (column.isEmpty())
            return;
        // setval(.., v, true): the next row gets v + 1; an autonumber that
        // gave nothing yet starts at 1.
        m_pg->run(QStringLiteral("SELECT setval(CAST(pg_get_serial_sequence(:t, :c) AS regclass), "
                                 "GREATEST(CAST(:v AS bigint), 1), CAST(:v AS bigint) > 0)"),
                  {{QStringLiteral("t"), SqlDialect::quotedName(table)},
                   {QStringLiteral("c"), column},
                   {QStringLiteral("v"), qMax<qint64>(value, 0)}},
                  true);
        return;
    }
    // SQLite makes sqlite_sequence only once a table with AUTOINCREMENT exists; without it there
    // is no counter to set.
    if (sqliteColumn(m_handle,
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"))
            .isEmpty())
        return;
    // SQLite looks its counters up by the table's name exactly as the schema
    // spells it ("OutBox", whatever case the caller wrote); only a table
    // with an autonumber has one.
    const QStringList spelled = sqliteColumn(
        m_handle,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE "
                       "NOCASE AND sql LIKE '%AUTOINCREMENT%'"),
        table);
    if (spelled.isEmpty())
        return;
    // Deleting and inserting replaces the row, and also covers a table that has no row yet.
    sqliteColumn(m_handle, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"),
                 table);
    sqliteColumn(m_handle,
                 QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, %1)").arg(value),
                 spelled.first());
}

void Database::ensureIndex(const QString &name, const QString &table, const QString &column)
{
    const QString create =
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, column);
    if (!m_pg) {
        executeScript(create);
        return;
    }
    // Looked up first: CREATE INDEX would wait for every writer of the table.
    const auto exists = [&] {
        // The name is lowercased because PostgreSQL stores unquoted identifiers in lower case.
        return !m_pg->run(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = "
                                         "current_schema() AND indexname = :name"),
                          {{QStringLiteral("name"), name.toLower()}}, true)
                    .cells.empty();
    };
    if (exists())
        return;
    try {
        // The CREATE runs inside a DbSavepoint that is released only when the statement succeeds.
        DbSavepoint part(*this);
        m_pg->executeNative(create);
        part.release();
    } catch (const DbError &) {
        if (!exists()) // not another workstation's index of the same instant
            throw;
    }
}

bool Database::inTransaction() const
{
    if (m_pg)
        return m_pg->inTransaction();
    // SQLite's autocommit flag is zero exactly while a transaction is open.
    return sqlite3_get_autocommit(m_handle) == 0;
}

DbTransaction::DbTransaction(Database &database) : m_database(database)
{
    // Inside an open transaction this object joins it and is not its owner, so commit() and the
    // destructor leave the ending to the outer owner.
    if (!m_database.inTransaction()) {
        if (m_database.isPostgres()) {
            // The number is any constant of ours: the one lock all writers share.
            m_database.pg().executeNative(
                QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(7305157)"));
        } else {
            // IMMEDIATE takes the write lock at once, so a second writer waits out the busy
            // timeout here instead of failing at its first write.
            m_database.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        }
        m_owner = true;
    }
}

DbTransaction::DbTransaction() : DbTransaction(Database::current())
{
}

DbTransaction::~DbTransaction()
{
    // A non-owner, or a committed transaction, needs nothing here.
    if (m_owner && !m_done) {
        // Rolling back is the whole point here; a failure to do so leaves the
        // engine to roll back when the connection closes.
        if (m_database.isPostgres()) {
            m_database.pg().rollback();
            return;
        }
        // The result is ignored because a destructor must not throw.
        sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void DbTransaction::commit()
{
    // If the commit throws, m_done stays false and the destructor rolls back; a non-owner only
    // marks itself done.
    if (m_owner && !m_done) {
        if (m_database.isPostgres())
            m_database.pg().commit();
        else
            m_database.executeScript(QStringLiteral("COMMIT"));
    }
    m_done = true;
}
