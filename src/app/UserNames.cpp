#include "app/UserNames.h"

#include "data/Query.h"
#include "data/TextUtils.h"

bool UserNameTaken(const QString &name, qint64 exceptId)
{
    // upper() of the database knows every letter, Cyrillic included.
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users] WHERE upper([Name])=upper(") +
                     QuotedStr(name.trimmed()) + QStringLiteral(") AND [ID]<>") +
                     IntToText(exceptId)) > 0;
}
