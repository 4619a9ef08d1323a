/*
 * Wraps one prepared sqlite3 statement from preparation to finalization. The constructor
 * translates Jet text when asked, prepares it, records the parameter names and reads the column
 * names and declared types. bind, rewind and insertRow each reset the statement before binding;
 * step advances it and re-reads the columns after the engine re-prepares it; value converts a
 * column of the current row by its FieldKind. A computed column has no declared type, so its kind
 * starts as Text and is fixed from the storage class of the first row stepped; it then holds until
 * rewind or a re-read.
 */
#include "data/SqliteStatement.h"

#include "data/SqlDialect.h"
#include "data/TextUtils.h"

#include <algorithm>

#include <sqlite3.h>

namespace {

// A declared type decides alone; only an undeclared column falls back on the storage class, with
// NULL and TEXT both giving Text.
FieldKind kindFromDeclaredType(const QString &declType, int storageClass)
{
    if (!declType.isEmpty())
        return FieldKindOfDeclaredType(declType);
    switch (storageClass) {
    case SQLITE_INTEGER:
        return FieldKind::Integer;
    case SQLITE_FLOAT:
        return FieldKind::Double;
    case SQLITE_BLOB:
        return FieldKind::Blob;
    default:
        return FieldKind::Text;
    }
}

// The text call comes before the byte count, so the count is of the UTF-8 form; a NULL value gives
// a null pointer and so a null QString.
QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// A value whose storage class does not fit its kind comes back as text rather than being forced:
// an Integer column holding 'abc' yields the QString "abc".
QVariant columnValue(sqlite3_stmt *stmt, int column, FieldKind kind)
{
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL)
        return QVariant();
    switch (kind) {
    case FieldKind::Integer:
        if (type == SQLITE_INTEGER)
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        return QVariant(columnText(stmt, column));
    case FieldKind::Boolean:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(stmt, column) != 0);
        // Text in a Boolean column is true unless it reads "0" or "false" in any case.
        return QVariant(!BoolTextIsFalse(columnText(stmt, column)));
    case FieldKind::Double:
    case FieldKind::Money:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(stmt, column));
        return QVariant(columnText(stmt, column));
    case FieldKind::DateTime:
        // Kept as stored; Field::asDateTime() reads it when asked, which
        // keeps long lists cheap.
        break;
    case FieldKind::Blob: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    // Text, Memo and DateTime arrive here: an INTEGER becomes its decimal text, and anything else
    // takes SQLite's own text form, so a REAL is printed by the engine.
    if (type == SQLITE_INTEGER)
        return QVariant(QString::number(sqlite3_column_int64(stmt, column)));
    return QVariant(columnText(stmt, column));
}

// Null and invalid variants bind as SQL NULL; every other type not listed binds as its
// QVariant::toString() text.
void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as the local QByteArray is gone once this
        // returns.
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate:
        // Dates are stored as text: a QDate becomes midnight of that day, and the text is bound
        // through the default branch.
        return bindValue(stmt, index, storedDateTimeText(value.toDate().startOfDay()));
    case QMetaType::QDateTime:
        return bindValue(stmt, index, storedDateTimeText(value.toDateTime()));
    default: {
        const QString text = value.toString();
        sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

} // namespace

// m_sql keeps the text as given, not as translated, so every DbError shows what the caller wrote.
SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql, bool jet) : m_db(db), m_sql(sql)
{
    const QString translated = jet ? SqlDialect::translate(sql) : sql;
    // The byte length is twice the UTF-16 unit count.
    if (sqlite3_prepare16_v2(m_db, translated.utf16(), int(translated.size() * 2), &m_stmt,
                             nullptr) != SQLITE_OK) {
        // The engine's message is taken before finalize, which may reset it.
        const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_stmt);
        throw DbError(error, sql);
    }
    // Text holding only blanks or comments prepares without error but yields no statement.
    if (!m_stmt)
        throw DbError(QStringLiteral("empty statement"), sql);
    const int parameters = sqlite3_bind_parameter_count(m_stmt);
    m_parameters.reserve(parameters);
    // Parameter indexes start at 1; the name includes its prefix character, which raw + 1 drops,
    // and a nameless ? gets an empty name.
    for (int p = 1; p <= parameters; ++p) {
        const char *raw = sqlite3_bind_parameter_name(m_stmt, p);
        m_parameters.append(raw ? QString::fromUtf8(raw + 1) : QString());
    }
    readColumns();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::readColumns()
{
    // The engine's re-prepare count is recorded so that step can notice a re-preparation.
    m_prepared = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int columns = sqlite3_column_count(m_stmt);
    m_fields.assign(columns, FieldDef{});
    m_declared.resize(columns);
    for (int c = 0; c < columns; ++c) {
        m_fields[c].name = QString::fromUtf8(sqlite3_column_name(m_stmt, c));
        const char *decl = sqlite3_column_decltype(m_stmt, c);
        m_declared[c] = decl ? QString::fromUtf8(decl) : QString();
        // Undeclared columns start as Text until a row shows their storage class.
        m_fields[c].kind = kindFromDeclaredType(m_declared[c], SQLITE_TEXT);
    }
    m_kindsKnown = false;
}

void SqliteStatement::rewind()
{
    sqlite3_reset(m_stmt);
    // Clearing leaves every parameter NULL until the next bind.
    sqlite3_clear_bindings(m_stmt);
    for (size_t c = 0; c < m_fields.size(); ++c) {
        // Declared kinds stay; only computed columns are decided again from the next first row.
        if (m_declared[int(c)].isEmpty())
            m_fields[c].kind = FieldKind::Text;
    }
    m_kindsKnown = false;
}

void SqliteStatement::bind(const DbBindings &bindings)
{
    // Bindings are not cleared here: every parameter is bound again below, or a DbError ends the
    // bind, with earlier parameters left bound.
    sqlite3_reset(m_stmt);
    for (int p = 1; p <= int(m_parameters.size()); ++p) {
        const QString &name = m_parameters[p - 1];
        // Case-insensitive linear search; when a name appears twice in the list, the first entry
        // wins.
        const auto binding = std::find_if(bindings.begin(), bindings.end(), [&](const auto &b) {
            return b.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (binding == bindings.end())
            throw DbError(QStringLiteral("no value given for the parameter :") + name, m_sql);
        bindValue(m_stmt, p, binding->second);
    }
}

bool SqliteStatement::step()
{
    // The re-prepare check runs whatever the step returned, so an empty result still refreshes the
    // columns.
    const int step = sqlite3_step(m_stmt);
    // A kept statement is prepared again by the engine after the schema
    // changed (a column added, a type altered): its columns are read anew,
    // also when it gives no row (a probe of a column's type).
    if (sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != m_prepared)
        readColumns();
    if (step == SQLITE_DONE) {
        // Resetting at the end releases the statement's hold on the read at once.
        sqlite3_reset(m_stmt);
        return false;
    }
    if (step != SQLITE_ROW)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql);
    // Only the first row decides: if a computed column gives INTEGER first and text later, it
    // keeps Integer, and the later text comes back as a QString through columnValue.
    if (!m_kindsKnown) {
        // A computed column has no declared type; its first value tells.
        for (int c = 0; c < columnCount(); ++c) {
            if (m_declared[c].isEmpty())
                m_fields[c].kind = kindFromDeclaredType(QString(), sqlite3_column_type(m_stmt, c));
        }
        m_kindsKnown = true;
    }
    return true;
}

QVariant SqliteStatement::value(int column) const
{
    // The column must lie in 0..columnCount()-1 and a row must be current after step returned
    // true.
    return columnValue(m_stmt, column, m_fields[column].kind);
}

qint64 SqliteStatement::insertRow(const QList<QVariant> &values)
{
    sqlite3_reset(m_stmt);
    // Clearing first leaves any parameter beyond values.size() NULL.
    sqlite3_clear_bindings(m_stmt);
    for (qsizetype i = 0; i < values.size(); ++i)
        bindValue(m_stmt, int(i + 1), values[i]);
    const int step = sqlite3_step(m_stmt);
    // The message is captured before the reset, which may replace it.
    const QString error = step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    if (step != SQLITE_DONE)
        throw DbError(error, m_sql);
    // The rowid of the last insert on the whole connection, which is the row just written since
    // the step succeeded.
    return sqlite3_last_insert_rowid(m_db);
}
