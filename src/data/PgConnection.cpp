#include "data/PgConnection.h"

#include "data/DatabaseUrl.h"
#include "data/DbError.h"
#include "data/PgSchema.h"
#include "data/PgValues.h"
#include "data/SqlDialect.h"
#include "data/SqlTokenizer.h"

#include <QMutex>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <poll.h>

namespace {

void ignoreNotice(void *, const char *)
{
}

const char16_t *const kServerAway =
    u"Нет связи с сервером базы данных. Повторите команду, когда сервер снова будет доступен.";
const char16_t *const kConnectionLost =
    u"Связь с сервером базы данных прервалась. Повторите команду, когда сервер снова будет "
    u"доступен.";
const char16_t *const kTransactionLost =
    u"Связь с сервером базы данных прервалась. Начатая операция отменена, ничего из нее не "
    u"записано.";

// Passwords typed at a prompt, by connection string: kept in memory for the
// other connections of the session, never written anywhere.
QMutex g_passwordMutex;
QHash<QString, QByteArray> g_passwords;
std::function<QString()> g_defaultPrompt;

// libpq's text of a connection on one line.
QString connectionText(PGconn *conn)
{
    return conn ? QString::fromUtf8(PQerrorMessage(conn)).simplified()
                : QStringLiteral("out of memory");
}

// The engine's text on one line, as SQLite gives it: the message, then its
// detail and hint; the echo of the statement with a caret under the fault is
// left out (the statement is the error's detail).
QString resultError(PGresult *res, PGconn *conn)
{
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary || !*primary) {
        const char *text = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
        return QString::fromUtf8(text && *text ? text : PQerrorMessage(conn)).simplified();
    }
    QString text = QString::fromUtf8(primary);
    for (const int field : {PG_DIAG_MESSAGE_DETAIL, PG_DIAG_MESSAGE_HINT}) {
        const char *more = PQresultErrorField(res, field);
        if (more && *more)
            text += QStringLiteral(". ") + QString::fromUtf8(more);
    }
    return text.simplified();
}

QString unquoted(const QString &name)
{
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')) && name.size() >= 2)
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name.toLower();
}

} // namespace

namespace {

// Connections closed by the program, kept for the next open of the same
// database: a list opens a connection of its own each time it is made, and
// a new server connection costs far more than a new SQLite handle.
constexpr int kIdleConnections = 4;
QMutex g_idleMutex;
std::vector<std::unique_ptr<PgConnection>> g_idle;

// Whether an idle connection still stands, without a round trip to the
// server: nothing arrives on an idle connection unless the server ends it
// (its farewell, then the end of the stream).
bool idleConnectionAlive(PGconn *conn)
{
    if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE)
        return false;
    pollfd socket{PQsocket(conn), POLLIN, 0};
    return socket.fd >= 0 && poll(&socket, 1, 0) == 0;
}

// Sends the statements (no parameters) in one exchange with the server
// (libpq's pipeline mode) and gives the result of the last one; nullptr
// with the server's text in *error when one failed (those after it were
// not run).
PGresult *runPipeline(PGconn *conn, const std::vector<QByteArray> &statements, QString *error)
{
    if (!PQenterPipelineMode(conn)) {
        *error = resultError(nullptr, conn);
        return nullptr;
    }
    bool sent = true;
    for (const QByteArray &statement : statements)
        sent = sent && PQsendQueryParams(conn, statement.constData(), 0, nullptr, nullptr, nullptr,
                                         nullptr, 0);
    sent = sent && PQpipelineSync(conn);
    PGresult *last = nullptr;
    QString failure = sent ? QString() : resultError(nullptr, conn);
    // Each statement's result, a null between statements, then the sync.
    for (int nulls = 0; sent && nulls < 2;) {
        PGresult *res = PQgetResult(conn);
        if (!res) {
            if (PQstatus(conn) != CONNECTION_OK)
                break;
            ++nulls;
            continue;
        }
        nulls = 0;
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(res);
            break;
        }
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            PQclear(last);
            last = res;
            continue;
        }
        if (status != PGRES_PIPELINE_ABORTED && failure.isEmpty())
            failure = resultError(res, conn);
        PQclear(res);
    }
    PQexitPipelineMode(conn);
    if (failure.isEmpty() && PQstatus(conn) != CONNECTION_OK)
        failure = resultError(nullptr, conn);
    if (!failure.isEmpty()) {
        PQclear(last);
        *error = failure;
        return nullptr;
    }
    return last;
}

// The first word of a statement in capitals.
QString leadingWord(const QString &sql)
{
    qsizetype start = 0;
    while (start < sql.size() && sql[start].isSpace())
        ++start;
    qsizetype end = start;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    return sql.mid(start, end - start).toUpper();
}

} // namespace

void PgConnection::release(std::unique_ptr<PgConnection> connection)
{
    if (!connection || PQstatus(connection->m_conn) != CONNECTION_OK)
        return;
    // A connection whose read transaction is ending (its COMMIT is on the
    // way) is kept as it is: the next user reads the answer.
    if (!connection->m_pending && connection->inTransaction())
        connection->rollback();
    if (!connection->m_pending && connection->inTransaction())
        return;
    QMutexLocker lock(&g_idleMutex);
    if (int(g_idle.size()) < kIdleConnections)
        g_idle.push_back(std::move(connection));
}

bool PgConnection::readConnectionString(const QString &text, QString *reason, bool *password)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.trimmed().toUtf8().constData(), &error);
    *password = false;
    if (!options) {
        if (reason)
            *reason = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return false;
    }
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            *password = true;
    }
    PQconninfoFree(options);
    return true;
}

void PgConnection::setDefaultPasswordPrompt(std::function<QString()> prompt)
{
    QMutexLocker lock(&g_passwordMutex);
    g_defaultPrompt = std::move(prompt);
}

std::unique_ptr<PgConnection> PgConnection::connect(const QString &conninfo,
                                                    const std::function<QString()> &givenPrompt)
{
    DatabaseUrl::checkConnectionString(conninfo);
    {
        QMutexLocker lock(&g_idleMutex);
        for (auto it = g_idle.begin(); it != g_idle.end(); ++it) {
            if ((*it)->m_conninfo == conninfo.trimmed()) {
                std::unique_ptr<PgConnection> kept = std::move(*it);
                g_idle.erase(it);
                // A kept connection the server has ended since is dropped.
                if (kept->m_pending || idleConnectionAlive(kept->m_conn))
                    return kept;
                break;
            }
        }
    }
    const QString key = conninfo.trimmed();
    const QByteArray info = key.toUtf8();
    // A server that does not answer is given up after a while (the string
    // may say otherwise): a reconnection must not hang the window for minutes.
    const auto withPassword = [&info](PGconn *previous, const QByteArray &typed) {
        PQfinish(previous);
        const char *keywords[] = {"connect_timeout", "dbname",
                                  typed.isNull() ? nullptr : "password", nullptr};
        const char *values[] = {"10", info.constData(), typed.constData(), nullptr};
        return PQconnectdbParams(keywords, values, 1);
    };
    PGconn *conn = withPassword(nullptr, QByteArray());
    // A password the server asks for: the one typed earlier for this
    // database, then (when that one no longer lets in) the prompt.
    QByteArray password;
    std::function<QString()> askPassword = givenPrompt;
    {
        QMutexLocker lock(&g_passwordMutex);
        password = g_passwords.value(key);
        if (!askPassword)
            askPassword = g_defaultPrompt;
    }
    if (conn && PQstatus(conn) != CONNECTION_OK && PQconnectionNeedsPassword(conn)) {
        const bool remembered = !password.isNull();
        if (remembered)
            conn = withPassword(conn, password);
        // None kept, or the one kept is refused now (changed on the server).
        if (conn && PQstatus(conn) != CONNECTION_OK && askPassword &&
            (PQconnectionNeedsPassword(conn) || remembered)) {
            password = askPassword().toUtf8();
            conn = withPassword(conn, password);
        }
    }
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString text = connectionText(conn);
        PQfinish(conn);
        throw DbConnectionError(QStringLiteral("Нет подключения к базе данных на сервере ") +
                                    DatabaseUrl::displayName(conninfo) + QLatin1Char('.'),
                                text);
    }
    if (PQconnectionUsedPassword(conn) && !password.isNull()) {
        QMutexLocker lock(&g_passwordMutex);
        g_passwords.insert(key, password);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    PQsetClientEncoding(conn, "UTF8");
    std::unique_ptr<PgConnection> connection(new PgConnection(conn));
    connection->m_conninfo = key;
    return connection;
}

bool PgConnection::ownTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return !m_cursorTransaction && (status == PQTRANS_INTRANS || status == PQTRANS_INERROR);
}

void PgConnection::reviveIfLost()
{
    settle();
    if (m_lostInTransaction)
        throw DbConnectionError(QString::fromUtf16(kTransactionLost), connectionText(m_conn));
    if (PQstatus(m_conn) == CONNECTION_OK) {
        // A server that shuts down tells its idle connections so and closes
        // them; anything else that arrives unasked (a notice) is read and
        // dropped.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            return;
        // The farewell and the end of the stream may come in two reads.
        for (int read = 0;; ++read) {
            pollfd socket{PQsocket(m_conn), POLLIN, 0};
            if (socket.fd < 0 || read == 4 || poll(&socket, 1, 0) <= 0) {
                while (PGnotify *notify = PQnotifies(m_conn))
                    PQfreemem(notify);
                return;
            }
            if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK)
                break;
        }
    }
    // Opened again with the same parameters (a typed password included);
    // the cursors of the old connection are gone with it.
    m_cursors.clear();
    m_cursorTransaction = false;
    m_pending = false;
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DbConnectionError(QString::fromUtf16(kServerAway), connectionText(m_conn));
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    PQsetClientEncoding(m_conn, "UTF8");
}

void PgConnection::fail(PGresult *res, const QString &statement, bool inTransaction)
{
    if (PQstatus(m_conn) != CONNECTION_BAD)
        throw DbError(resultError(res, m_conn), statement);
    // The server rolls back what the lost connection had begun.
    const QString text = resultError(res, m_conn);
    if (inTransaction) {
        m_lostInTransaction = true;
        throw DbConnectionError(QString::fromUtf16(kTransactionLost), text);
    }
    throw DbConnectionError(QString::fromUtf16(kConnectionLost), text);
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

void PgConnection::settle() const
{
    if (!m_pending)
        return;
    m_pending = false;
    // Its failure, if any, shows in the next statement (a lost connection).
    while (PGresult *res = PQgetResult(m_conn))
        PQclear(res);
}

void PgConnection::executeNative(const QString &sql)
{
    reviveIfLost();
    const bool transaction = ownTransaction();
    PgResult r{PQexec(m_conn, sql.toUtf8().constData())};
    if (pgFailed(r.res))
        fail(r.res, sql, transaction);
}

void PgConnection::executeScript(const QString &script)
{
    QStringList statements;
    for (const QString &statement : splitSqlScript(script))
        statements.append(SqlDialect::translate(statement, SqlDialect::Engine::PostgreSQL).sql);
    if (!statements.isEmpty())
        executeNative(statements.join(QStringLiteral(";\n")));
}

bool PgConnection::inTransaction() const
{
    settle();
    if (m_lostInTransaction)
        return true;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void PgConnection::commit()
{
    settle();
    if (m_lostInTransaction)
        throw DbConnectionError(QString::fromUtf16(kTransactionLost), connectionText(m_conn));
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
        rollback();
        throw DbError(QStringLiteral("a statement of the transaction failed; nothing of it "
                                     "was written"));
    }
    executeNative(QStringLiteral("COMMIT"));
}

void PgConnection::rollback()
{
    settle();
    if (m_lostInTransaction) {
        // The server rolled it back when the connection ended.
        m_lostInTransaction = false;
        return;
    }
    if (PQstatus(m_conn) == CONNECTION_OK)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

DbRows PgConnection::run(const QString &sql, const DbBindings &bindings, bool collectRows)
{
    SqlDialect::Translation translation =
        SqlDialect::translate(sql, SqlDialect::Engine::PostgreSQL);
    const QString word = leadingWord(translation.sql);
    const bool schemaChange = word == u"CREATE" || word == u"ALTER" || word == u"DROP";
    // A table or column an update script adds gets the schema's types.
    if (schemaChange) {
        if (const QString definition = PgSchema::definition(sql); !definition.isEmpty())
            translation.sql = definition;
    }
    DbRows rows = execute(sql, translation, translation.sql, bindings, collectRows);
    // A table made again under an old name, or given a column, is read anew.
    if (schemaChange)
        forgetCatalog();
    return rows;
}

DbRows PgConnection::openCursor(const QString &sql, SqlDialect::Translation *translation,
                                QString *cursor, int firstRows)
{
    *translation = SqlDialect::translate(sql, SqlDialect::Engine::PostgreSQL);
    if (!translation->parameters.isEmpty())
        throw DbError(QStringLiteral("no value given for the parameter :") +
                          translation->parameters.first(),
                      sql);
    rememberSpellings(*translation);
    reviveIfLost();
    const bool begin = m_cursors.isEmpty() && !inTransaction();
    const bool transaction = ownTransaction();
    const QString name = QStringLiteral("taliron_cursor_%1").arg(++m_cursorCounter);
    // The transaction, the cursor and its first rows: one exchange.
    std::vector<QByteArray> statements;
    if (begin)
        statements.push_back(QByteArrayLiteral("BEGIN READ ONLY"));
    else if (m_cursorTransaction) // the cursors already open outlive a failure
        statements.push_back(QByteArrayLiteral("SAVEPOINT taliron_cursor"));
    statements.push_back(
        (QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(name) + translation->sql).toUtf8());
    statements.push_back(QStringLiteral("FETCH %1 FROM %2").arg(firstRows).arg(name).toUtf8());
    QString error;
    PgResult r{runPipeline(m_conn, statements, &error)};
    if (!r.res) {
        if (PQstatus(m_conn) == CONNECTION_BAD)
            fail(nullptr, sql, transaction);
        // A failed statement spoils the transaction: a read transaction of
        // our own goes back to where it stood, so the next list runs.
        if (begin)
            rollback();
        else if (m_cursorTransaction)
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT taliron_cursor"));
        throw DbError(error, sql);
    }
    if (begin)
        m_cursorTransaction = true;
    m_cursors.insert(name);
    *cursor = name;
    return rowsOf(r.res, *translation, true);
}

DbRows PgConnection::fetch(const QString &cursor, const SqlDialect::Translation &translation,
                           int rows)
{
    settle();
    if (!m_cursors.contains(cursor))
        throw DbConnectionError(QString::fromUtf16(kConnectionLost),
                                QStringLiteral("the list was read on a connection that ended"));
    SqlDialect::Translation fetching = translation;
    fetching.parameters.clear();
    return execute(translation.sql, fetching,
                   QStringLiteral("FETCH %1 FROM %2").arg(rows).arg(cursor), {}, true);
}

void PgConnection::closeCursor(const QString &cursor)
{
    settle();
    // A cursor of a connection that ended since is gone with it.
    if (!m_cursors.remove(cursor) || PQstatus(m_conn) != CONNECTION_OK)
        return;
    if (m_cursors.isEmpty() && m_cursorTransaction) {
        // The end of the read transaction closes its cursors; its answer is
        // read when the connection is next used, not waited for now.
        m_cursorTransaction = false;
        if (PQsendQuery(m_conn, "COMMIT"))
            m_pending = true;
        else
            PQclear(PQexec(m_conn, "COMMIT"));
        return;
    }
    PQclear(PQexec(m_conn, QStringLiteral("CLOSE %1").arg(cursor).toUtf8().constData()));
}

void PgConnection::rememberSpellings(const SqlDialect::Translation &translation)
{
    for (auto it = translation.spellings.cbegin(); it != translation.spellings.cend(); ++it) {
        if (!m_spellings.contains(it.key()))
            m_spellings.insert(it.key(), it.value());
    }
}

DbRows PgConnection::execute(const QString &sql, const SqlDialect::Translation &translation,
                             QString text, const DbBindings &bindings, bool collectRows)
{
    rememberSpellings(translation);
    PgParameters parameters;
    for (const QString &name : translation.parameters) {
        bool bound = false;
        for (const auto &binding : bindings) {
            if (binding.first.compare(name, Qt::CaseInsensitive) == 0) {
                parameters.add(binding.second);
                bound = true;
                break;
            }
        }
        if (!bound)
            throw DbError(QStringLiteral("no value given for the parameter :") + name, sql);
    }

    // The new row's key, as SQLite's last_insert_rowid gives it.
    static const QRegularExpression insertInto(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\"(?:[^\"]|\"\")+\"|\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    bool returning = false;
    if (const auto m = insertInto.match(text);
        m.hasMatch() && !text.contains(QStringLiteral("RETURNING"), Qt::CaseInsensitive)) {
        const QString identity = identityColumn(unquoted(m.captured(1)));
        if (!identity.isEmpty()) {
            while (text.endsWith(QLatin1Char(';')) || (!text.isEmpty() && text.back().isSpace()))
                text.chop(1);
            text += QStringLiteral(" RETURNING ") + SqlDialect::quotedName(identity);
            returning = true;
        }
    }

    const QByteArray utf8 = text.toUtf8();
    const int count = int(parameters.values.size());
    reviveIfLost();
    const bool transaction = ownTransaction();
    PgResult r{PQexecParams(m_conn, utf8.constData(), count, parameters.untyped.data(),
                            parameters.values.data(), parameters.lengths.data(),
                            parameters.formats.data(), 0)};
    if (pgFailed(r.res))
        fail(r.res, sql, transaction);

    if (returning) {
        DbRows rows;
        rows.rowsAffected = QByteArray(PQcmdTuples(r.res)).toInt();
        if (PQntuples(r.res) > 0 && !PQgetisnull(r.res, 0, 0))
            rows.lastInsertId = QByteArray(PQgetvalue(r.res, 0, 0)).toLongLong();
        return rows;
    }
    return rowsOf(r.res, translation, collectRows);
}

DbRows PgConnection::rowsOf(PGresult *res, const SqlDialect::Translation &translation,
                            bool collectRows)
{
    DbRows rows;
    rows.rowsAffected = QByteArray(PQcmdTuples(res)).toInt();
    const int columns = PQnfields(res);
    if (columns > 0)
        rows.rowsAffected = 0;
    rows.fields.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        FieldDef &field = rows.fields[size_t(c)];
        field.name = QString::fromUtf8(PQfname(res, c));
        field.kind = pgKindOfOid(PQftype(res, c));
        const Oid table = PQftable(res, c);
        const int attnum = PQftablecol(res, c);
        const QString lower = field.name;
        if (table != InvalidOid && attnum > 0) {
            const std::vector<Column> &known = relationColumns(table);
            if (size_t(attnum) <= known.size()) {
                const Column &column = known[size_t(attnum - 1)];
                field.kind = column.kind;
                if (column.name.compare(field.name, Qt::CaseInsensitive) == 0)
                    field.name = column.name;
            }
        }
        // The engine answers with lower-case names: the name as this
        // statement wrote it after AS, else as the schema writes it, else as
        // a statement of this connection wrote it.
        if (field.name == lower && lower == lower.toLower()) {
            if (const auto alias = translation.aliases.constFind(lower);
                alias != translation.aliases.cend())
                field.name = *alias;
            else if (const auto spelled = m_spellings.constFind(lower);
                     spelled != m_spellings.cend())
                field.name = *spelled;
        } else if (const auto alias = translation.aliases.constFind(lower.toLower());
                   alias != translation.aliases.cend() && lower == alias->toLower()) {
            field.name = *alias;
        }
    }
    if (!collectRows)
        return rows;
    const int rowCount = PQntuples(res);
    rows.cells.reserve(size_t(rowCount) * size_t(columns));
    for (int row = 0; row < rowCount; ++row) {
        for (int c = 0; c < columns; ++c)
            rows.cells.push_back(pgCellValue(res, row, c, rows.fields[size_t(c)].kind));
    }
    rows.rowCount = size_t(rowCount);
    return rows;
}

qint64 PgConnection::insert(const QString &table, const DbBindings &values)
{
    QStringList names, params;
    PgParameters parameters;
    for (qsizetype i = 0; i < values.size(); ++i) {
        names.append(SqlDialect::quotedName(values[i].first));
        params.append(QStringLiteral("$%1").arg(i + 1));
        parameters.add(values[i].second);
    }
    QString sql = QStringLiteral("INSERT INTO ") + SqlDialect::quotedName(table);
    sql += names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                           : QStringLiteral(" (%1) VALUES (%2)")
                                 .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    const QString identity = identityColumn(table);
    if (!identity.isEmpty())
        sql += QStringLiteral(" RETURNING ") + SqlDialect::quotedName(identity);
    reviveIfLost();
    const bool transaction = ownTransaction();
    PgResult r{PQexecParams(m_conn, sql.toUtf8().constData(), int(parameters.values.size()),
                            parameters.untyped.data(), parameters.values.data(),
                            parameters.lengths.data(), parameters.formats.data(), 0)};
    if (pgFailed(r.res))
        fail(r.res, sql, transaction);
    if (!identity.isEmpty() && PQntuples(r.res) > 0 && !PQgetisnull(r.res, 0, 0))
        return QByteArray(PQgetvalue(r.res, 0, 0)).toLongLong();
    return 0;
}
