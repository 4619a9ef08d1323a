/*
 * Holds the process's one database connection in a function-local static TData, checks logins
 * against Users, and builds the Settings data pool and the access-error text. Opening replaces the
 * previous connection, registers the new one with Database::setCurrent and only then runs
 * MendInstallation. Passwords are compared only as digests made by PasswordDigest, which the
 * installation also uses for its administrator row, so both sides hash the same Windows-1251
 * bytes.
 */
#include "app/MainData.h"

#include "data/Codepage.h"
#include "data/DataPool.h"
#include "data/DatabaseUrl.h"
#include "data/ProgramConfig.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "documents/InstallationMend.h"

#include <QSysInfo>
#include <cryptopp/ripemd.h>

TData &TData::instance()
{
    // Created on the first call and kept until the process exits.
    static TData data;
    return data;
}

void TData::OpenDatabase(const QString &path, const Database::Options &options)
{
    // Closing first clears the current-connection pointer, so it never points at a destroyed
    // Database, even when the open below throws.
    CloseDatabase();
    m_database = Database::open(path, options);
    Database::setCurrent(m_database.get());
    MendInstallation();
}

void TData::OpenDatabase(std::unique_ptr<Database> database)
{
    CloseDatabase();
    m_database = std::move(database);
    Database::setCurrent(m_database.get());
    MendInstallation();
}

void TData::CloseDatabase()
{
    // The current connection is cleared only when it is this one; a connection made current
    // elsewhere is left alone.
    if (m_database && Database::hasCurrent() && &Database::current() == m_database.get())
        Database::setCurrent(nullptr);
    m_database.reset();
}

QString TData::DatabasePath() const
{
    return m_database ? m_database->path() : QString();
}

bool TData::CheckUser(const QString &name, const QString &password)
{
    const QString digest = PasswordDigest(password);
    // Names are compared as Jet compares them: without regard to case,
    // Cyrillic included (the registered upper() knows every letter).
    const auto query = OpenQuery(QStringLiteral("SELECT * FROM [Users] WHERE upper([Name])=upper(") +
                                 QuotedStr(name) + QStringLiteral(") ORDER BY [ID]"));
    // No row of that name: the rights are untouched and the answer is false.
    if (query->eof())
        return false;
    // The rights of the row with the lowest ID are kept, to be restored when no row matches the
    // password.
    const bool firstPost = query->field(QStringLiteral("acPost")).asBoolean();
    const bool firstSettings = query->field(QStringLiteral("acSettings")).asBoolean();
    // A password the code page cannot hold is never accepted: its characters
    // would all hash as "?".
    for (; IsPasswordEncodable(password) && !query->eof(); query->next()) {
        if (query->field(QStringLiteral("Password")).asString() != digest)
            continue;
        // Rights come from the first matching row in ID order, so of several same-named rows the
        // lowest matching ID decides.
        CurrentLogin().acPost = query->field(QStringLiteral("acPost")).asBoolean();
        CurrentLogin().acSettings = query->field(QStringLiteral("acSettings")).asBoolean();
        // The history names the user as the users list spells the name.
        if (CurrentLogin().CurrentUser.compare(name, Qt::CaseInsensitive) == 0)
            CurrentLogin().CurrentUser = query->field(QStringLiteral("Name")).asString();
        return true;
    }
    CurrentLogin().acPost = firstPost;
    CurrentLogin().acSettings = firstSettings;
    return false;
}

bool IsPasswordEncodable(const QString &password)
{
    // A character outside the code page does not come back as itself from the round trip, so the
    // comparison fails.
    return fromCp1251(toCp1251(password)) == password;
}

QString PasswordDigest(const QString &password)
{
    const QByteArray bytes = toCp1251(password);
    CryptoPP::RIPEMD128 hash;
    QByteArray digest(CryptoPP::RIPEMD128::DIGESTSIZE, '\0');
    hash.CalculateDigest(reinterpret_cast<CryptoPP::byte *>(digest.data()),
                         reinterpret_cast<const CryptoPP::byte *>(bytes.constData()),
                         size_t(bytes.size()));
    // toHex gives two lower-case digits per byte; they are upper-cased here.
    return QString::fromLatin1(digest.toHex().toUpper());
}

void LoadSettingsPool()
{
    TDataPoolStack &stack = DataPools();
    // The stack is emptied before the query; when the query throws, it stays empty.
    stack.Clear();
    auto pool = std::make_unique<TDataPool>(QStringLiteral("Settings"));
    const auto query = OpenQuery(QStringLiteral("SELECT * FROM [Settings]"));
    for (; !query->eof(); query->next()) {
        // Secrets stay in the table; the exchange reads them from there.
        if (IsSecretSettingKey(query->field(QStringLiteral("Key")).asString()))
            continue;
        pool->SetValue(query->field(QStringLiteral("Key")).asString(),
                       UnscrambleValue(query->field(QStringLiteral("Value")).asString()));
    }
    const QString computer = QSysInfo::machineHostName();
    // USER, else USERNAME, else empty.
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    pool->SetValue(QStringLiteral("Version"), ProgramVersionText());
    pool->SetValue(QStringLiteral("UserName"), TData::instance().login().CurrentUser);
    pool->SetValue(QStringLiteral("System.ComputerName"), computer);
    pool->SetValue(QStringLiteral("System.User"), user);
    // The platform keeps no registered owner or organisation.
    pool->SetValue(QStringLiteral("System.RegOwner"), QString());
    pool->SetValue(QStringLiteral("System.RegOrganisation"), QString());
    pool->SetValue(QStringLiteral("System.OS"),
                   QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion());
    // For example "host/user".
    pool->SetValue(QStringLiteral("system.computer"), computer + QLatin1Char('/') + user);
    stack.Push(std::move(pool));
}

QString AccessErrorText(const QString &databasePath, const QString &error)
{
    // The engine's text stands apart from the sentence, after a blank line.
    QString text;
    // The server sentence is used only with a connection string and a non-blank error; otherwise
    // the file sentence is built. Lines are separated by '\r'.
    if (DatabaseUrl::isConnectionString(databasePath) && !error.trimmed().isEmpty())
        text = QStringLiteral("Нет подключения к базе данных на сервере\r") +
               DatabaseUrl::displayName(databasePath) +
               QStringLiteral("\rПроверьте строку подключения и пароль\rили обратитесь к "
                              "администратору сервера.");
    else
        text = QStringLiteral("Ошибка доступа к базе данных\r") + databasePath +
               QStringLiteral("\rПроверьте пароль или обратитесь\rк администратору системы.");
    // An error of only blanks adds nothing.
    if (!error.trimmed().isEmpty())
        text += QStringLiteral("\r\rПодробности: ") + error;
    return text;
}

QByteArray GalleryPicture(const QString &name)
{
    Query picture(QStringLiteral("SELECT [DATA] FROM [Gallery] WHERE [Name]=:name"));
    // The name is upper-cased before binding, so a row is found only when its stored name is
    // upper-case.
    picture.bind(QStringLiteral("name"), name.toUpper());
    picture.open();
    return picture.eof() ? QByteArray() : picture.value(0).toByteArray();
}
