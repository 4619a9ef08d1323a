/*
 * Converts values between the program and libpq. Result cells arrive as text and are turned into
 * the QVariant that a column's FieldKind asks for. Parameters are gathered into the parallel
 * arrays (values, lengths, formats, types) that libpq's parameterised calls take. A column's kind
 * comes from its type oid for built-in types, or from its type name, where the schema's jet_
 * domains are recognised.
 */
#include "data/PgValues.h"

#include "data/PgConnection.h"

#include <QLocale>

namespace {

// The oids of PostgreSQL's built-in types as fixed in its catalog; pgKindOfOid maps only these.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

} // namespace

bool pgFailed(PGresult *res)
{
    // A missing result counts as a fatal error, and only COMMAND_OK and TUPLES_OK pass, so
    // statuses such as an empty query or COPY count as failed.
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
}

FieldKind pgKindOfOid(Oid type)
{
    // Any oid not listed here, such as text, varchar or a type the database defines, reads as
    // Text.
    switch (type) {
    case kBool:
        return FieldKind::Boolean;
    case kBytea:
        return FieldKind::Blob;
    case kInt2:
    case kInt4:
    case kInt8:
        return FieldKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return FieldKind::Double;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return FieldKind::DateTime;
    default:
        return FieldKind::Text;
    }
}

QVariant pgCellValue(PGresult *res, int row, int column, FieldKind kind)
{
    // NULL is checked before the text is read, so a NULL never turns into an empty string or a
    // zero.
    if (PQgetisnull(res, row, column))
        return QVariant();
    const char *raw = PQgetvalue(res, row, column);
    const int length = PQgetlength(res, row, column);
    switch (kind) {
    case FieldKind::Integer: {
        bool ok = false;
        // fromRawData wraps libpq's buffer without copying, which holds only while res lives. Text
        // that does not parse, such as a number beyond qint64, falls through to the UTF-8 text at
        // the end.
        const qint64 value = QByteArray::fromRawData(raw, length).toLongLong(&ok);
        if (ok)
            return QVariant(value);
        break;
    }
    case FieldKind::Boolean:
        // PostgreSQL writes a bool as "t" or "f". Any other text counts as true when its number is
        // non-zero: "0" gives false and "2" gives true.
        if (length == 1 && (raw[0] == 't' || raw[0] == 'f'))
            return QVariant(raw[0] == 't');
        return QVariant(QByteArray::fromRawData(raw, length).toDouble() != 0);
    case FieldKind::Double:
    // Money is the kind PgFieldKind gives jet_currency, and it is parsed like Double; unparseable
    // text falls through to text.
    case FieldKind::Money: {
        bool ok = false;
        const double value = QByteArray::fromRawData(raw, length).toDouble(&ok);
        if (ok)
            return QVariant(value);
        break;
    }
    case FieldKind::Blob: {
        size_t size = 0;
        // The text form of bytea is unescaped to raw bytes. The buffer libpq allocates is copied
        // into the QByteArray and then freed with PQfreemem.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw), &size);
        QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(data);
    }
    default:
        break;
    }
    // Every other kind, including DateTime and Memo, comes back as the server's own text, decoded
    // as UTF-8.
    return QVariant(QString::fromUtf8(raw, length));
}

void PgParameters::add(const QVariant &value)
{
    // Type 0 lets the server infer the parameter's type from where it stands, and format 0 is
    // text.
    Oid type = 0;
    int format = 0;
    QByteArray bytes;
    const bool null = value.isNull() || !value.isValid();
    if (!null) {
        switch (value.typeId()) {
        case QMetaType::Bool:
            // PostgreSQL reads "1" and "0" as a boolean or as an integer, whichever the
            // parameter's place needs.
            bytes = value.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            bytes = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest text that reads back to the same double, so 0.1 is sent as "0.1" rather
            // than with seventeen digits.
            bytes = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        case QMetaType::QByteArray:
            // Bytes are sent as they are in binary format with bytea declared, which spares the
            // escaping that the text form would need.
            bytes = value.toByteArray();
            type = kBytea;
            format = 1;
            break;
        case QMetaType::QDate:
            // A date is sent as the start of its day, in the same stored text as a QDateTime.
            bytes = storedDateTimeText(value.toDate().startOfDay()).toUtf8();
            break;
        case QMetaType::QDateTime:
            bytes = storedDateTimeText(value.toDateTime()).toUtf8();
            break;
        default:
            bytes = value.toString().toUtf8();
            break;
        }
    }
    // All five vectors grow together, so index i in each describes parameter i.
    data.push_back(bytes);
    lengths.push_back(int(bytes.size()));
    formats.push_back(format);
    untyped.push_back(type);
    nulls.push_back(null);
    // The pointer array is rebuilt after every add so that each pointer refers to the element now
    // held. A null pointer means SQL NULL to libpq, so an empty but non-NULL value gets "" rather
    // than the null data of an empty QByteArray.
    values.assign(data.size(), nullptr);
    for (size_t i = 0; i < data.size(); ++i) // the vector may have moved
        values[i] = nulls[i] ? nullptr : data[i].isNull() ? "" : data[i].constData();
}

FieldKind PgFieldKind(const QString &typeName)
{
    // Names are compared in lower case, so "JET_CURRENCY" gives Money. The schema's domains are
    // checked before the built-in names, and the "timestamp" prefix covers both timestamp and
    // timestamptz. A name not listed, such as "varchar", gives Text.
    const QString t = typeName.toLower();
    if (t == u"jet_currency")
        return FieldKind::Money;
    if (t == u"jet_datetext" || t == u"date" || t.startsWith(u"timestamp"))
        return FieldKind::DateTime;
    if (t == u"jet_longtext")
        return FieldKind::Memo;
    if (t == u"jet_boolean" || t == u"bool")
        return FieldKind::Boolean;
    if (t == u"int2" || t == u"int4" || t == u"int8")
        return FieldKind::Integer;
    if (t == u"float4" || t == u"float8" || t == u"numeric")
        return FieldKind::Double;
    if (t == u"bytea")
        return FieldKind::Blob;
    return FieldKind::Text;
}
