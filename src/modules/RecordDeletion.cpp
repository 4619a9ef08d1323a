/*
 * Decides whether rows of a list module may be deleted and carries out a confirmed deletion.
 * DeleteRecords asks DeletionRefusal first, then the caller's confirm callback, and only then runs
 * the caller's deleteRows inside one DbTransaction. DeleteTableRow is the single-row statement
 * such a callback can use.
 */
#include "modules/RecordDeletion.h"

#include "data/Database.h"
#include "data/Query.h"
#include "data/References.h"

#include <QSet>

namespace {

// Reads every user once. It refuses at once if a user being removed has the logged-in name
// (case-insensitive); otherwise it counts settings-right users before and after. Example: two
// users with acSettings and both ids given gives before 2 and left 0, so it refuses. Only one of
// them given leaves 1, so it allows.
QString usersRefusal(const QList<qint64> &ids, const QString &currentUser)
{
    const QSet<qint64> doomed(ids.cbegin(), ids.cend());
    int settingsUsersLeft = 0;
    int settingsUsersBefore = 0;
    Query users(QStringLiteral("SELECT ID, Name, acSettings FROM Users"));
    users.setJetDialect(false);
    users.open();
    for (; !users.eof(); users.next()) {
        const qint64 id = users.field(0).asInteger();
        const bool settings = users.field(2).asBoolean();
        const bool goes = doomed.contains(id);
        if (goes && users.field(1).asString().compare(currentUser, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Пользователь \"%1\" не может быть удален:\r"
                                  "под этим именем выполнен вход в программу.")
                .arg(users.field(1).asString());
        settingsUsersBefore += settings ? 1 : 0;
        settingsUsersLeft += settings && !goes ? 1 : 0;
    }
    // A database with no settings-right user at all is not refused; only taking away the last
    // remaining one is.
    if (settingsUsersBefore > 0 && settingsUsersLeft == 0)
        return QStringLiteral("Нельзя удалить последнего пользователя\r"
                              "с правом изменения настроек.");
    return QString();
}

} // namespace

QString DeletionRefusal(const QString &table, const QList<qint64> &ids,
                        const QString &currentUser)
{
    if (table.compare(QStringLiteral("Users"), Qt::CaseInsensitive) == 0)
        return usersRefusal(ids, currentUser);
    // Stops at the first document still awaiting an answer; an empty id list always passes.
    if (table.compare(QStringLiteral("Documents"), Qt::CaseInsensitive) == 0) {
        for (const qint64 id : ids) {
            if (DocumentAwaitsAnswer(id))
                return AwaitingAnswerText();
        }
    }
    return QString();
}

DeletionResult DeleteRecords(const QString &table, const QList<qint64> &ids,
                             const QString &currentUser, const std::function<bool()> &confirm,
                             const std::function<void()> &deleteRows)
{
    DeletionResult result;
    result.refusal = DeletionRefusal(table, ids, currentUser);
    if (!result.refusal.isEmpty() || !confirm())
        return result;
    // If deleteRows throws, commit is never reached and result.deleted stays false, because the
    // exception leaves before either line runs.
    DbTransaction transaction;
    deleteRows();
    transaction.commit();
    result.deleted = true;
    return result;
}

void DeleteTableRow(const QString &table, const QString &keyColumn, qint64 id)
{
    Query remove(QStringLiteral("DELETE FROM [") + table + QStringLiteral("] WHERE [") + keyColumn +
                 QStringLiteral("]=:id"));
    remove.bind(QStringLiteral("id"), id);
    remove.exec();
}
