#include "data/PgEngine.h"

#include "data/DatabaseUrl.h"
#include "data/PgConnection.h"
#include "data/PgSchema.h"
#include "data/SqlDialect.h"
#include "data/SqlTokenizer.h"

namespace {

// Rows of a cursor fetched at a time after the first screen.
constexpr int kNextBatch = 2000;

// A cursor on the server, read in batches: the first screen comes with the
// statement, the rest in larger batches.
class PgCursor final : public DbCursor
{
public:
    PgCursor(PgConnection &pg, const QString &sql, int firstRows) : m_pg(pg)
    {
        m_rows = pg.openCursor(sql, &m_translation, &m_name, firstRows);
        m_lastBatch = m_rows.rowCount < size_t(firstRows);
        m_fields = m_rows.fields;
    }
    ~PgCursor() override { m_pg.closeCursor(m_name); }

    const std::vector<FieldDef> &fields() const override { return m_fields; }

    bool next(QList<QVariant> &values) override
    {
        if (m_row >= m_rows.rowCount && !m_lastBatch) {
            m_rows = m_pg.fetch(m_name, m_translation, kNextBatch);
            m_lastBatch = m_rows.rowCount < size_t(kNextBatch);
            m_row = 0;
        }
        if (m_row >= m_rows.rowCount)
            return false;
        const size_t columns = m_fields.size();
        const auto row = m_rows.cells.cbegin() + qsizetype(m_row++ * columns);
        values = QList<QVariant>(row, row + qsizetype(columns));
        return true;
    }

private:
    PgConnection &m_pg;
    QString m_name;
    SqlDialect::Translation m_translation;
    DbRows m_rows; // the batch being read
    std::vector<FieldDef> m_fields;
    size_t m_row = 0;
    bool m_lastBatch = false; // the batch being read ends the result
};

// A statement translated and sent anew at each run (the server plans it
// each time; a kept one saves nothing worth the bookkeeping here).
class PgStatement final : public DbStatement
{
public:
    PgStatement(PgConnection &pg, const QString &sql) : m_pg(pg), m_sql(sql) {}
    DbRows run(const DbBindings &bindings, bool collectRows) override
    {
        return m_pg.run(m_sql, bindings, collectRows);
    }

private:
    PgConnection &m_pg;
    QString m_sql;
};

class PgInsert final : public DbInsert
{
public:
    PgInsert(PgConnection &pg, const QString &table, const QStringList &columns)
        : m_pg(pg), m_table(table), m_columns(columns)
    {
    }
    qint64 insert(const QList<QVariant> &values) override
    {
        DbBindings row;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            row.append({m_columns[i], values.value(i)});
        return m_pg.insert(m_table, row);
    }

private:
    PgConnection &m_pg;
    QString m_table;
    QStringList m_columns;
};

// A session lock on a row's key; the server drops it with the connection.
class PgRowLock final : public DbRowClaim
{
public:
    PgRowLock(PgConnection &pg, qint64 key) : m_pg(pg), m_key(key) {}
    ~PgRowLock() override
    {
        try {
            m_pg.run(QStringLiteral("SELECT pg_advisory_unlock(:k)"),
                     {{QStringLiteral("k"), m_key}}, true);
        } catch (const DbError &) {
            // The server drops the lock with the connection.
        }
    }

private:
    PgConnection &m_pg;
    qint64 m_key;
};

// A statement outside the Jet dialect is translated here like any other,
// and a Jet rule would rewrite these pieces where SQLite takes them as
// written: refused, so that one text never reads two ways.
void refuseJetPieces(const QString &sql)
{
    for (const SqlToken &token : tokenizeSql(sql)) {
        const QStringView text = QStringView(sql).mid(token.start, token.end - token.start);
        const bool jetReads = token.kind == SqlTokenKind::Amp ||
                              (token.kind == SqlTokenKind::Atom &&
                               (text.startsWith(u'"') || text.startsWith(u'#'))) ||
                              (token.kind == SqlTokenKind::Word &&
                               (text.compare(u"LIKE", Qt::CaseInsensitive) == 0 ||
                                text.compare(u"TOP", Qt::CaseInsensitive) == 0 ||
                                text.compare(u"DISTINCTROW", Qt::CaseInsensitive) == 0));
        if (jetReads)
            throw DbError(QStringLiteral("%1 in a statement outside the Jet dialect would read "
                                         "differently on PostgreSQL")
                              .arg(text.toString()),
                          sql);
    }
}

} // namespace

PgEngine::PgEngine(const QString &conninfo, std::unique_ptr<PgConnection> connection)
    : m_conninfo(conninfo), m_pg(std::move(connection))
{
}

PgEngine::~PgEngine()
{
    PgConnection::release(std::move(m_pg));
}

std::unique_ptr<PgEngine> PgEngine::open(const QString &conninfo, const Database::Options &options)
{
    return std::unique_ptr<PgEngine>(
        new PgEngine(conninfo.trimmed(), PgConnection::connect(conninfo, options.askPassword)));
}

std::unique_ptr<PgEngine> PgEngine::create(const QString &conninfo)
{
    auto engine = open(conninfo, Database::Options{});
    if (!PgSchema::isEmpty(*engine->m_pg))
        throw DbError(QStringLiteral("the database is not empty: ") +
                      DatabaseUrl::displayName(conninfo));
    return engine;
}

void PgEngine::setPasswordPrompt(std::function<QString()> prompt)
{
    PgConnection::setDefaultPasswordPrompt(std::move(prompt));
}

DbRows PgEngine::run(const QString &sql, const DbBindings &bindings, bool jet, bool collectRows)
{
    return prepare(sql, jet)->run(bindings, collectRows);
}

std::unique_ptr<DbStatement> PgEngine::prepare(const QString &sql, bool jet)
{
    if (!jet)
        refuseJetPieces(sql);
    return std::make_unique<PgStatement>(*m_pg, sql);
}

std::unique_ptr<DbCursor> PgEngine::openCursor(const QString &sql, int firstRows)
{
    return std::make_unique<PgCursor>(*m_pg, sql, firstRows);
}

std::unique_ptr<DbInsert> PgEngine::prepareInsert(const QString &table, const QStringList &columns)
{
    return std::make_unique<PgInsert>(*m_pg, table, columns);
}

void PgEngine::executeScript(const QString &script)
{
    m_pg->executeScript(script);
}

void PgEngine::createSchema(const QString &sqliteSchema)
{
    PgSchema::create(*m_pg, sqliteSchema);
}

void PgEngine::executeNative(const QString &sql)
{
    m_pg->executeNative(sql);
}

bool PgEngine::inTransaction() const
{
    return m_pg->inTransaction();
}

void PgEngine::beginWrite()
{
    // The number is any constant of ours: the one lock all writers share.
    m_pg->executeNative(QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(7305157)"));
}

void PgEngine::commit()
{
    m_pg->commit();
}

void PgEngine::rollback() noexcept
{
    m_pg->rollback();
}

std::unique_ptr<DbRowClaim> PgEngine::claimRow(qint64 key)
{
    const DbRows rows = m_pg->run(QStringLiteral("SELECT pg_try_advisory_lock(:k)"),
                                  {{QStringLiteral("k"), key}}, true);
    if (rows.cells.empty() || !rows.cells[0].toBool())
        return nullptr;
    return std::make_unique<PgRowLock>(*m_pg, key);
}

QStringList PgEngine::relations(const QString &kind)
{
    const DbRows rows = m_pg->run(
        QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                       "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind = :kind "
                       "ORDER BY c.oid"),
        {{QStringLiteral("kind"), kind}}, true);
    QStringList names;
    for (const QVariant &cell : rows.cells)
        names.append(cell.toString());
    return names;
}

QStringList PgEngine::tableNames()
{
    return relations(QStringLiteral("r"));
}

QStringList PgEngine::viewNames()
{
    return relations(QStringLiteral("v"));
}

QStringList PgEngine::columnNames(const QString &table)
{
    return m_pg->tableColumns(table);
}

QString PgEngine::schemaStamp()
{
    const DbRows rows = m_pg->run(
        QStringLiteral("SELECT count(*)::text || '.' || COALESCE(sum(a.atttypid::bigint + "
                       "a.attrelid::bigint), 0)::text FROM pg_attribute a JOIN pg_class c ON "
                       "c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                       "n.nspname = current_schema() AND a.attnum > 0 AND NOT a.attisdropped"),
        {}, true);
    return rows.cells.empty() ? QString() : rows.cells.front().toString();
}

qint64 PgEngine::lastKey(const QString &table)
{
    const QString column = m_pg->identityColumn(table);
    if (column.isEmpty())
        return 0;
    const DbRows rows = m_pg->run(
        QStringLiteral("SELECT COALESCE(pg_sequence_last_value(CAST(pg_get_serial_sequence(:t, "
                       ":c) AS regclass)), 0)"),
        {{QStringLiteral("t"), SqlDialect::quotedName(table)}, {QStringLiteral("c"), column}},
        true);
    return rows.cells.empty() ? 0 : rows.cells[0].toLongLong();
}

void PgEngine::setLastKey(const QString &table, qint64 value)
{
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
}

void PgEngine::ensureIndex(const QString &name, const QString &table, const QString &column)
{
    // Looked up first: CREATE INDEX would wait for every writer of the table.
    const auto exists = [&] {
        return !m_pg->run(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = "
                                         "current_schema() AND indexname = :name"),
                          {{QStringLiteral("name"), name.toLower()}}, true)
                    .cells.empty();
    };
    if (exists())
        return;
    // Inside a transaction the attempt is a part of its own: a failed one
    // leaves the rest of the transaction standing.
    const bool part = m_pg->inTransaction();
    const QString savepointName = QStringLiteral("taliron_index");
    if (part)
        savepoint(savepointName);
    try {
        m_pg->executeNative(
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, column));
        if (part)
            releaseSavepoint(savepointName);
    } catch (const DbError &) {
        if (part) {
            try {
                rollbackToSavepoint(savepointName);
            } catch (const DbError &) {
                // The enclosing transaction fails at its next statement.
            }
        }
        if (!exists()) // not another workstation's index of the same instant
            throw;
    }
}
