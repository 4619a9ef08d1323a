/*
 * Inserts and renames rows of Accounts through bound parameters, storing the number exactly as
 * typed; AddAccount returns the new row's ID via lastInsertId.
 */
#include "documents/Accounts.h"

#include "data/Query.h"

qint64 AddAccount(const QString &designation)
{
    Query insert(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES (:designation)"));
    insert.bind(QStringLiteral("designation"), designation);
    insert.exec();
    return insert.lastInsertId();
}

void RenameAccount(qint64 accountId, const QString &designation)
{
    Query update(QStringLiteral("UPDATE [Accounts] SET [Designation]=:designation WHERE [ID]=:id"));
    update.bind(QStringLiteral("designation"), designation);
    update.bind(QStringLiteral("id"), accountId);
    update.exec();
}
