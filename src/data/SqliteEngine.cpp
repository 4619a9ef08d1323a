#include "data/SqliteEngine.h"

#include "data/RowClaim.h"
#include "data/SqliteStatement.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QVariant>

#include <list>
#include <optional>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QAtomicInt g_connectionCounter;

QString engineText(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

QString argText(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char16_t *>(sqlite3_value_text16(value));
    if (!text)
        return {};
    return QString::fromUtf16(text, sqlite3_value_bytes16(value) / 2);
}

void resultText(sqlite3_context *context, const QString &text)
{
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
        if (p + 2 < close && pattern[p + 1] == u'-') {
            found = found || (pattern[p] <= c && c <= pattern[p + 2]);
            p += 2;
        } else {
            found = found || pattern[p] == c;
        }
    }
    return found != negated;
}

// SQL LIKE over case-folded text: '%' any run, '_' one character, the escape
// character (if any) makes the next pattern character literal. With an
// escape character, "[...]" is a class of characters as in Jet's LIKE (the
// dialect layer writes a literal "[" escaped).
bool likeMatch(const QString &pattern, const QString &value, QChar escape)
{
    qsizetype p = 0, v = 0;
    qsizetype starP = -1, starV = 0;
    while (v < value.size()) {
        if (p < pattern.size()) {
            QChar pc = pattern[p];
            const qsizetype close =
                !escape.isNull() && pc == u'[' ? pattern.indexOf(u']', p + 2) : -1;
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
        if (starP < 0)
            return false;
        p = starP + 1;
        v = ++starV;
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

void sqlLike(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    QChar escape;
    if (argc == 3) {
        const QString esc = argText(argv[2]);
        if (esc.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = esc[0].toCaseFolded();
    }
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

void check(sqlite3 *handle, int rc, const QString &statement = {})
{
    if (rc != SQLITE_OK)
        throw DbError(engineText(handle), statement);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An open-file-description lock: owned by the descriptor, not the process, so
// it excludes another session of the same process too, and closing some
// other descriptor of the file leaves it alone. False when another holds it.
bool lockByte(int file, qint64 offset)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    lock.l_len = 1;
    while (::fcntl(file, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw DbError(QStringLiteral("the out-box claim cannot be taken"), systemError());
    }
    return true;
}

// The claims file holding the lock of one row: closing it drops the lock.
class ClaimsFileLock final : public DbRowClaim
{
public:
    explicit ClaimsFileLock(int file) : m_file(file) {}
    ~ClaimsFileLock() override { ::close(m_file); }

private:
    int m_file;
};

// One run of a statement: its values bound, its rows stepped (and kept
// when collectRows), the counts of the connection read after it.
DbRows runStatement(sqlite3 *db, SqliteStatement &statement, const DbBindings &bindings,
                    bool collectRows)
{
    statement.bind(bindings);
    DbRows rows;
    while (statement.step()) {
        if (!collectRows)
            continue;
        const int columns = statement.columnCount();
        // Room for the first row at once; a longer result grows as usual.
        if (rows.cells.empty())
            rows.cells.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            rows.cells.push_back(statement.value(c));
        ++rows.rowCount;
    }
    rows.fields = statement.fields();
    rows.rowsAffected = statement.columnCount() == 0 ? sqlite3_changes(db) : 0;
    rows.lastInsertId = sqlite3_last_insert_rowid(db);
    return rows;
}

// A compiled statement of the caller's own, run again with new values.
class SqlitePrepared final : public DbStatement
{
public:
    SqlitePrepared(sqlite3 *db, const QString &sql, bool jet) : m_db(db), m_statement(db, sql, jet)
    {
    }
    DbRows run(const DbBindings &bindings, bool collectRows) override
    {
        m_statement.rewind();
        return runStatement(m_db, m_statement, bindings, collectRows);
    }

private:
    sqlite3 *m_db;
    SqliteStatement m_statement;
};

// A statement read step by step; the connection keeps a read transaction
// while a row is being read.
class SqliteCursor final : public DbCursor
{
public:
    SqliteCursor(sqlite3 *db, const QString &sql) : m_statement(db, sql, true) {}
    const std::vector<FieldDef> &fields() const override { return m_statement.fields(); }
    bool next(QList<QVariant> &values) override
    {
        if (!m_statement.step())
            return false;
        const int columns = m_statement.columnCount();
        values.clear();
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.append(m_statement.value(c));
        return true;
    }

private:
    SqliteStatement m_statement;
};

// Bracketed names and parameters only: nothing for the dialect to translate.
class SqliteInsert final : public DbInsert
{
public:
    SqliteInsert(sqlite3 *db, const QString &table, const QStringList &columns)
        : m_statement(db, statementText(table, columns), false)
    {
    }
    qint64 insert(const QList<QVariant> &values) override { return m_statement.insertRow(values); }

private:
    static QString statementText(const QString &table, const QStringList &columns)
    {
        QStringList names, params;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            names.append(QLatin1Char('[') + columns[i] + QLatin1Char(']'));
            params.append(QStringLiteral("?%1").arg(i + 1));
        }
        QString sql = QStringLiteral("INSERT INTO [%1] ").arg(table);
        sql += names.isEmpty()
                   ? QStringLiteral("DEFAULT VALUES")
                   : QStringLiteral("(%1) VALUES (%2)")
                         .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
        return sql;
    }

    SqliteStatement m_statement;
};

} // namespace

// The statements the connection keeps prepared for their next run: a text
// run again and again (a row looked up by a bound key, a template read)
// costs far less to run than to prepare. Found by the text as given; a kept
// statement holds no lock between runs. One in use (a statement run again
// from inside its own run) is not handed out twice: the inner run prepares
// its own.
struct SqliteEngine::Cache
{
    static constexpr size_t Capacity = 32;

    struct Entry
    {
        QString sql;
        bool jet = true;
        std::unique_ptr<SqliteStatement> statement;
        bool busy = false;
    };
    std::list<Entry> entries; // the latest used first
};

namespace {

// A statement of the connection's cache for one run, given back at its end.
class StatementLease
{
public:
    using Entries = std::list<SqliteEngine::Cache::Entry>;

    StatementLease(sqlite3 *db, Entries &entries, const QString &sql, bool jet) : m_entries(entries)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->busy || it->jet != jet || it->sql != sql)
                continue;
            m_entries.splice(m_entries.begin(), m_entries, it);
            m_entry = m_entries.begin();
            m_entry->busy = true;
            m_entry->statement->rewind();
            return;
        }
        auto statement = std::make_unique<SqliteStatement>(db, sql, jet);
        if (m_entries.size() >= SqliteEngine::Cache::Capacity) {
            auto last = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                     [](const SqliteEngine::Cache::Entry &e) { return !e.busy; });
            if (last == m_entries.rend()) {
                m_own = std::move(statement);
                return;
            }
            m_entries.erase(std::next(last).base());
        }
        m_entries.push_front({sql, jet, std::move(statement), true});
        m_entry = m_entries.begin();
    }
    ~StatementLease()
    {
        if (m_own)
            return;
        // Reset now, so that a statement stopped by an error keeps no read open.
        m_entry->statement->rewind();
        m_entry->busy = false;
    }
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

    SqliteStatement &statement() { return m_own ? *m_own : *m_entry->statement; }

private:
    Entries &m_entries;
    Entries::iterator m_entry;
    std::unique_ptr<SqliteStatement> m_own; // when every kept one is in use
};

} // namespace

SqliteEngine::SqliteEngine(const QString &path, const QString &connectionName)
    : m_path(path), m_connectionName(connectionName), m_cache(std::make_unique<Cache>())
{
}

SqliteEngine::~SqliteEngine()
{
    m_cache.reset(); // the kept statements go before the connection closes
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::unique_ptr<SqliteEngine> SqliteEngine::connect(const QString &path, const char *mode,
                                                    const Database::Options &options)
{
    const QString name =
        QStringLiteral("taliron-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    std::unique_ptr<SqliteEngine> engine(
        new SqliteEngine(QFileInfo(path).absoluteFilePath(), name));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs));
        // mode=rw never creates a file; only create() passes rwc.
        db.setDatabaseName(QUrl::fromLocalFile(engine->m_path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=") + QLatin1String(mode));
        if (!db.open()) {
            QString text = db.lastError().databaseText();
            if (text.isEmpty())
                text = db.lastError().text();
            throw DbError(text + QStringLiteral(": ") + engine->m_path);
        }
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw DbError(QStringLiteral("the SQLite driver gave no engine handle"));
        engine->m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    }
    engine->configure(options);
    return engine;
}

std::unique_ptr<SqliteEngine> SqliteEngine::open(const QString &path,
                                                 const Database::Options &options)
{
    return connect(path, "rw", options);
}

std::unique_ptr<SqliteEngine> SqliteEngine::create(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("the file already exists: ") + path);
    // The file holds the transport password and the client's payments: only
    // its owner may read it. SQLite gives the -wal and -shm files the mode of
    // the database file.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("cannot create %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    try {
        return connect(path, "rwc", Database::Options{});
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void SqliteEngine::configure(const Database::Options &options)
{
    sqlite3 *h = m_handle;
    sqlite3_busy_timeout(h, options.busyTimeoutMs);
    // Jet code writes double-quoted string literals; the dialect layer turns
    // them into single-quoted ones, so SQLite must never guess at them.
    check(h, sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr));
    check(h, sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr));

    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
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
        QString text = error ? QString::fromUtf8(error) : engineText(h);
        sqlite3_free(error);
        throw DbError(text + QStringLiteral(": ") + m_path);
    }
}

DbRows SqliteEngine::run(const QString &sql, const DbBindings &bindings, bool jet, bool collectRows)
{
    StatementLease lease(m_handle, m_cache->entries, sql, jet);
    return runStatement(m_handle, lease.statement(), bindings, collectRows);
}

std::unique_ptr<DbStatement> SqliteEngine::prepare(const QString &sql, bool jet)
{
    return std::make_unique<SqlitePrepared>(m_handle, sql, jet);
}

std::unique_ptr<DbCursor> SqliteEngine::openCursor(const QString &sql, int)
{
    return std::make_unique<SqliteCursor>(m_handle, sql);
}

std::unique_ptr<DbInsert> SqliteEngine::prepareInsert(const QString &table,
                                                      const QStringList &columns)
{
    return std::make_unique<SqliteInsert>(m_handle, table, columns);
}

void SqliteEngine::executeScript(const QString &script)
{
    char *error = nullptr;
    const QByteArray utf8 = script.toUtf8();
    if (sqlite3_exec(m_handle, utf8.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        QString text = error ? QString::fromUtf8(error) : engineText(m_handle);
        sqlite3_free(error);
        throw DbError(text);
    }
}

void SqliteEngine::createSchema(const QString &sqliteSchema)
{
    executeScript(sqliteSchema);
}

void SqliteEngine::executeNative(const QString &sql)
{
    executeScript(sql);
}

bool SqliteEngine::inTransaction() const
{
    return sqlite3_get_autocommit(m_handle) == 0;
}

void SqliteEngine::beginWrite()
{
    executeScript(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteEngine::commit()
{
    executeScript(QStringLiteral("COMMIT"));
}

void SqliteEngine::rollback() noexcept
{
    sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::unique_ptr<DbRowClaim> SqliteEngine::claimRow(qint64 key)
{
    // The engine's own full name of the file: every process finds the
    // same claims file whatever its working folder.
    const char *file = sqlite3_db_filename(m_handle, "main");
    const QByteArray path = QFile::encodeName(
        RowClaim::claimsFilePath(file && *file ? QFile::decodeName(file) : m_path));
    const int claims = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (claims < 0)
        throw DbError(QStringLiteral("the out-box claims file cannot be opened: ") +
                          QFile::decodeName(path),
                      systemError());
    auto lock = std::make_unique<ClaimsFileLock>(claims); // closes the file on every way out
    if (!lockByte(claims, key))
        return nullptr;
    return lock;
}

QStringList SqliteEngine::firstColumn(const QString &sql, const QString &argument)
{
    QStringList values;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(engineText(m_handle), sql);
    const QByteArray arg = argument.toUtf8();
    if (!argument.isNull())
        sqlite3_bind_text(stmt, 1, arg.constData(), int(arg.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        values.append(QString::fromUtf8(text ? text : ""));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(engineText(m_handle), sql);
    return values;
}

QStringList SqliteEngine::tableNames()
{
    return firstColumn(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                       "NOT LIKE 'sqlite_%' ORDER BY rowid"));
}

QStringList SqliteEngine::viewNames()
{
    return firstColumn(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY rowid"));
}

QStringList SqliteEngine::columnNames(const QString &table)
{
    return firstColumn(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), table);
}

QString SqliteEngine::schemaStamp()
{
    const QStringList version = firstColumn(QStringLiteral("PRAGMA schema_version"));
    return version.isEmpty() ? QString() : version.first();
}

qint64 SqliteEngine::lastKey(const QString &table)
{
    const QStringList seq = firstColumn(
        QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"), table);
    return seq.isEmpty() ? 0 : seq.first().toLongLong();
}

void SqliteEngine::setLastKey(const QString &table, qint64 value)
{
    if (firstColumn(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"))
            .isEmpty())
        return;
    // SQLite looks its counters up by the table's name exactly as the schema
    // spells it ("OutBox", whatever case the caller wrote); only a table
    // with an autonumber has one.
    const QStringList spelled = firstColumn(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                       "COLLATE NOCASE AND sql LIKE '%AUTOINCREMENT%'"),
        table);
    if (spelled.isEmpty())
        return;
    firstColumn(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE"),
                table);
    firstColumn(
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, %1)").arg(value),
        spelled.first());
}

void SqliteEngine::ensureIndex(const QString &name, const QString &table, const QString &column)
{
    executeScript(
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, column));
}
