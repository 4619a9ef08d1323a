#pragma once

#include "data/Database.h"
#include "data/LoginState.h"

#include <QString>
#include <memory>

// The data module: the one database connection of the process and the login
// state. Lives as long as the process.
class TData
{
public:
    static TData &instance();

    // Opens the database file and makes it the current connection; the
    // previous one is closed first; rows an earlier version left are mended
    // (MendInstallation). Throws DbError (nothing is created).
    void OpenDatabase(const QString &path, const Database::Options &options = {});
    // Makes a database opened elsewhere the connection (a server the user
    // has just been connected to).
    void OpenDatabase(std::unique_ptr<Database> database);
    void CloseDatabase();
    bool Connected() const { return m_database != nullptr; }
    QString DatabasePath() const;

    // True when a Users row of that name (compared without regard to case)
    // holds the password's digest. Sets the rights from the row whenever a
    // row of that name exists; leaves them when not.
    bool CheckUser(const QString &name, const QString &password);

    LoginState &login() { return CurrentLogin(); }
    const LoginState &login() const { return CurrentLogin(); }

private:
    TData() = default;

    std::unique_ptr<Database> m_database;
};

// The text of the access-error box for the database file; when an error
// caused it, a blank line and "Подробности: " with the error's message follow.
// A server that could not be reached is named without anything secret.
QString AccessErrorText(const QString &databasePath, const QString &error = {});
inline const char16_t *kAccessErrorCaption = u"ОШИБКА ДОСТУПА К БАЗЕ ДАННЫХ";

// The picture stored in Gallery under a name (compared upper-cased), as
// stored; empty when there is none. Throws DbError.
QByteArray GalleryPicture(const QString &name);

// Clears the data pool stack and pushes a fresh "Settings" pool: every setting
// (key as stored, value unscrambled), the program version, the user and the
// system values. Throws DbError.
void LoadSettingsPool();

// Whether every character of the password exists in Windows-1251; others
// would all hash as "?", so such a password is refused when it is set.
bool IsPasswordEncodable(const QString &password);
// RIPEMD-128 of the password's Windows-1251 bytes as 32 upper-case hex digits.
QString PasswordDigest(const QString &password);
