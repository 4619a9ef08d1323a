#include "app/DatabaseCopy.h"

#include "app/Installation.h"
#include "data/Database.h"
#include "data/DatabaseUrl.h"
#include "data/Query.h"
#include "documents/DocumentTotals.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Opens the target: a new file is made; a server database is opened as it is
// (whether it is empty is seen inside the copy's transaction).
std::unique_ptr<Database> openTarget(const QString &to)
{
    if (DatabaseUrl::isConnectionString(to))
        return Database::open(to);
    if (QFileInfo::exists(to))
        throw DbError(QStringLiteral("the target file already exists: ") + to);
    return Database::create(to);
}

// Whether the target has no tables (the schema is to be made); refuses one
// whose tables hold a row. Run inside the copy's transaction: a second copy
// into the same database waits for the first and then finds its rows.
bool needsSchema(Database &target, const QString &to)
{
    const QStringList tables = target.tableNames();
    for (const QString &table : tables) {
        Query rows(target, QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(table));
        rows.open();
        if (rows.field(0).asInteger() > 0)
            throw DbError(QStringLiteral("the target database is not empty (table %1 has rows); "
                                         "nothing was copied: %2")
                              .arg(table, DatabaseUrl::isConnectionString(to)
                                              ? DatabaseUrl::displayName(to)
                                              : to));
    }
    return tables.isEmpty();
}

// Copies the rows of one table; returns how many, and in *largestKey the
// largest ID among them.
qint64 copyRows(Database &source, Database &target, const QString &table, qint64 *largestKey)
{
    const QStringList targetColumns = target.columnNames(table);
    QStringList columns;
    for (const QString &column : source.columnNames(table)) {
        if (!targetColumns.contains(column, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("the target has no column %1.%2").arg(table, column));
        columns.append(column);
    }
    QStringList quoted;
    for (const QString &column : std::as_const(columns))
        quoted.append(QLatin1Char('[') + column + QLatin1Char(']'));
    Query rows(source, QStringLiteral("SELECT %1 FROM [%2]").arg(quoted.join(QLatin1Char(',')), table));
    rows.setJetDialect(false);
    rows.open();
    const qsizetype idColumn = columns.indexOf(QRegularExpression(
        QStringLiteral("^id$"), QRegularExpression::CaseInsensitiveOption));
    qint64 count = 0;
    *largestKey = 0;
    TableRecord row(target, table);
    for (; !rows.eof(); rows.next(), ++count) {
        for (int c = 0; c < rows.fieldCount(); ++c) {
            const Field field = rows.field(c);
            // Booleans as the 0/1 both engines store.
            QVariant value = field.value;
            if (field.kind == FieldKind::Boolean && !value.isNull())
                value = value.toBool() ? 1 : 0;
            if (c == idColumn)
                *largestKey = qMax(*largestKey, value.toLongLong());
            row.setValue(columns[c], value);
        }
        row.insert();
    }
    return count;
}

} // namespace

void CopyDatabase(const QString &from, const QString &to,
                  const std::function<void(const QString &, qint64)> &progress)
{
    auto source = Database::open(from);
    const bool newFile = !DatabaseUrl::isConnectionString(to);
    auto target = openTarget(to);
    try {
        // On a server the transaction first takes the lock every writer
        // shares, so two copies into one database run one after the other.
        DbTransaction transaction(*target);
        if (needsSchema(*target, to))
            target->createSchema(InstallationSchema());
        QStringList targetTables = target->tableNames();
        for (const QString &table : source->tableNames()) {
            // The target's own triggers sum the documents as they are copied.
            if (table.compare(kDocumentDaySumsTable, Qt::CaseInsensitive) == 0)
                continue;
            if (!targetTables.contains(table, Qt::CaseInsensitive))
                throw DbError(QStringLiteral("the target has no table ") + table);
            qint64 largestKey = 0;
            const qint64 count = copyRows(*source, *target, table, &largestKey);
            // The counter goes on after the largest key ever given, also one
            // of a row deleted since.
            target->setLastKey(table, qMax(source->lastKey(table), largestKey));
            if (progress)
                progress(table, count);
        }
        transaction.commit();
    } catch (...) {
        if (newFile) {
            target.reset();
            RemoveDatabaseFiles(to);
        }
        throw;
    }
}
