#include "app/DatabaseCopy.h"

#include "app/Installation.h"
#include "data/Database.h"
#include "data/DatabaseUrl.h"
#include "data/Query.h"

#include <QFileInfo>

namespace {

// The target: opened when empty (the schema is made in a new one), refused
// when any of its tables holds a row.
std::unique_ptr<Database> openTarget(const QString &to, bool *created)
{
    *created = false;
    if (!DatabaseUrl::isConnectionString(to)) {
        if (QFileInfo::exists(to))
            throw DbError(QStringLiteral("the target file already exists: ") + to);
        *created = true;
        return Database::create(to);
    }
    auto target = Database::open(to);
    const QStringList tables = target->tableNames();
    if (tables.isEmpty()) {
        *created = true;
        return target;
    }
    for (const QString &table : tables) {
        Query rows(*target, QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(table));
        rows.open();
        if (rows.field(0).asInteger() > 0)
            throw DbError(QStringLiteral("the target database is not empty (table %1 has rows); "
                                         "nothing was copied: %2")
                              .arg(table, DatabaseUrl::displayName(to)));
    }
    return target;
}

} // namespace

void CopyDatabase(const QString &from, const QString &to,
                  const std::function<void(const QString &, qint64)> &progress)
{
    auto source = Database::open(from);
    bool created = false;
    auto target = openTarget(to, &created);
    try {
        DbTransaction transaction(*target);
        if (created)
            target->createSchema(InstallationSchema());
        QStringList targetTables = target->tableNames();
        for (const QString &table : source->tableNames()) {
            if (!targetTables.contains(table, Qt::CaseInsensitive))
                throw DbError(QStringLiteral("the target has no table ") + table);
            const QStringList targetColumns = target->columnNames(table);
            QStringList columns;
            for (const QString &column : source->columnNames(table)) {
                if (!targetColumns.contains(column, Qt::CaseInsensitive))
                    throw DbError(QStringLiteral("the target has no column %1.%2").arg(table, column));
                columns.append(column);
            }
            QStringList quoted;
            for (const QString &column : std::as_const(columns))
                quoted.append(QLatin1Char('[') + column + QLatin1Char(']'));
            Query rows(*source, QStringLiteral("SELECT %1 FROM [%2]")
                                    .arg(quoted.join(QLatin1Char(',')), table));
            rows.setJetDialect(false);
            rows.open();
            qint64 count = 0;
            TableRecord row(*target, table);
            for (; !rows.eof(); rows.next(), ++count) {
                for (int c = 0; c < rows.fieldCount(); ++c) {
                    const Field field = rows.field(c);
                    // Booleans as the 0/1 both engines store.
                    QVariant value = field.value;
                    if (field.kind == FieldKind::Boolean && !value.isNull())
                        value = value.toBool() ? 1 : 0;
                    row.setValue(columns[c], value);
                }
                row.insert();
            }
            target->setLastKey(table, source->lastKey(table));
            if (progress)
                progress(table, count);
        }
        transaction.commit();
    } catch (...) {
        if (created && !DatabaseUrl::isConnectionString(to)) {
            target.reset();
            RemoveDatabaseFiles(to);
        }
        throw;
    }
}
