#pragma once

#include "data/Database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// The simulator's own SQLite file: clients' queues, balances, sessions,
// documents, letters and access keys. Created on first use and kept across
// restarts. Every value from outside is bound, never pasted into SQL.
class StateDb
{
public:
    explicit StateDb(const QString &path);

    Database &database() { return *m_db; }
    // Runs a statement with :name bindings; returns the rows changed.
    int exec(const QString &sql, const QVariantMap &binds = {});
    // Runs an INSERT; returns the new row's key.
    qint64 insert(const QString &sql, const QVariantMap &binds = {});
    QList<QVariantMap> rows(const QString &sql, const QVariantMap &binds = {});
    // The first column of the first row, or a null value.
    QVariant scalar(const QString &sql, const QVariantMap &binds = {});

private:
    std::unique_ptr<Database> m_db;
};
