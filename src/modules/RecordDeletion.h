#pragma once

#include <QList>
#include <QString>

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
