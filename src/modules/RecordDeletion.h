#pragma once

#include <QList>
#include <QString>
#include <functional>

// Whether rows of a list module's table may be deleted.
//
// Users: the logged-in user cannot delete himself, and the rows may not take
// away the last user with the settings right (acSettings), or nobody could
// manage the installation any more. Documents: none of them may await the
// bank's answer to a message written to it (the bank may hold it). Other
// tables have no such rule.
// Returns the reason in Russian, or an empty text when the rows may go.
// Throws DbError.
QString DeletionRefusal(const QString &table, const QList<qint64> &ids,
                        const QString &currentUser);

// The end of a deletion asked for in a list module.
struct DeletionResult
{
    QString refusal;      // the reason the rows may not go (nothing deleted)
    bool deleted = false; // the rows went (false also when the user declined)
};

// Deletes the rows `ids` of `table` as one: the refusal rule first
// (DeletionRefusal; its reason returned, nothing asked or deleted), then
// `confirm` (false: nothing deleted), then `deleteRows` inside one
// transaction, so the rows go together or not at all. Throws DbError (then
// nothing is deleted).
DeletionResult DeleteRecords(const QString &table, const QList<qint64> &ids,
                             const QString &currentUser, const std::function<bool()> &confirm,
                             const std::function<void()> &deleteRows);

// Deletes one row of a list module's table by its key. Throws DbError.
void DeleteTableRow(const QString &table, const QString &keyColumn, qint64 id);
