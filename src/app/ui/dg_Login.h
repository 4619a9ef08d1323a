#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

// The login dialog: user name, password and the database file.
class TdgLogin : public QDialog
{
    Q_OBJECT
public:
    // Loads the last database and user from the user settings; the first
    // command-line parameter, when given, replaces the database path.
    explicit TdgLogin(const QStringList &parameters = {}, QWidget *parent = nullptr);

    QString Database() const;
    void setDatabase(const QString &path);
    QString UserName() const;
    void setUserName(const QString &name);
    QString Password() const;
    void setPassword(const QString &password);

    // The label may wrap the path (or a connection string) after every "/",
    // with nothing shown there (a zero-width break); these convert between
    // the path and what the label shows.
    static QString displayedPath(const QString &path);
    static QString pathFromDisplay(const QString &shown);

    // The default database when none is remembered.
    static QString defaultDatabasePath();

    void accept() override;

    // "Создать новую базу": makes a database (TdgNewDatabase) and, once it
    // exists, logs in to it as its administrator.
    void createDatabase();
    // Where a new database is proposed: the shown path when no file is there
    // (a server's connection string is no file), else the default one, else
    // a free "taliron-N.db" beside it.
    QString newDatabasePath() const;

private:
    void chooseDatabase();
    // Asks for a PostgreSQL connection string instead of a file.
    void chooseServerDatabase();

    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_path;
};

enum class LoginResult {
    Accepted,
    Cancelled, // at start-up, with no database connected: end quietly
    Failed     // the access-error box has been shown: end with exit code 1
};

// Shows the login dialog, opens the chosen database and checks the user.
// Cancel while a database is connected (a reconnection) counts as a failure.
// A server database that cannot be opened is reported and the dialog shown
// again.
LoginResult Login(QWidget *parent, const QStringList &parameters);

// Remembers the database the next login proposes (errors only lose the value).
void RememberDatabase(const QString &path);
// Asks for a PostgreSQL connection string; one that is not a connection
// string or holds a password is refused with a word and asked for again.
// Empty when cancelled.
QString AskConnectionString(QWidget *parent, const QString &current);
// Why a connection string cannot be used, for the user; empty when it can.
QString ConnectionStringRefusal(const QString &text);
// Asks for the server's password when the password file holds none.
std::function<QString()> ServerPasswordPrompt(QWidget *parent);

// Shows the access-error box.
void ShowAccessError(QWidget *parent, const QString &databasePath, const QString &error = {});

// Ends the process after a failed login: closes the database, exit code 1.
[[noreturn]] void HaltProcess(int code = 1);
