#pragma once

#include "data/Query.h"

#include <QByteArray>
#include <QVariant>
#include <vector>

#include <libpq-fe.h>

// Values between the program and libpq: parameters in libpq's text form,
// cells of a result in the kinds the program reads (as SQLite gives them).

// A result freed when it goes out of scope.
struct PgResult
{
    PGresult *res = nullptr;
    ~PgResult() { PQclear(res); }
};

// Whether a statement failed (no result counts as failed).
bool pgFailed(PGresult *res);

// The kind of a column by its type's oid (built-in types; the schema's
// domains are read by name, see PgFieldKind).
FieldKind pgKindOfOid(Oid type);

// One cell of a result as a column of that kind reads it; a null QVariant for NULL.
QVariant pgCellValue(PGresult *res, int row, int column, FieldKind kind);

// Parameter values in libpq's text form (bytea in binary).
struct PgParameters
{
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<bool> nulls;
    std::vector<Oid> untyped; // the server infers each type from its place (bytea excepted)

    // Appends a value: bool as 0/1, dates as stored text, bytes as bytea.
    void add(const QVariant &value);
};
