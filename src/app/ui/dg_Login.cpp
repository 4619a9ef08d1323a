/*
 * Runs the login at start-up and on reconnection. The dialog holds a user name, a password and a
 * database path or PostgreSQL connection string, which is shown in a label that wraps after each
 * slash. The dialog is filled from the user settings and the command line, and it stores the
 * database and user back when accepted. Login() opens the chosen database, shows the dialog again
 * only after a connection string has failed, then checks the user and maps the outcome onto
 * LoginResult. Free helpers vet and ask for connection strings, prompt for a server password and
 * show the access-error box.
 */
#include "app/ui/dg_Login.h"
#include "widgets/dg_Tablo.h"
#include "data/UserSettings.h"

#include "app/MainData.h"
#include "widgets/ClickableLabel.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/dg_NewDatabase.h"
#include "data/DatabaseUrl.h"
#include "data/ErrorText.h"
#include "data/TextUtils.h"
#include "data/ProgramConfig.h"
#include "widgets/FileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QToolButton>
#include <cstdlib>

namespace {
// Lets a line break after a folder separator without showing anything there.
constexpr QChar kBreakHere(0x200B);
} // namespace

// Backslashes become "/" first, and then a zero-width break is put after every "/". For example,
// "C:\db\taliron.db" is shown as "C:/", "db/", "taliron.db" with an invisible break after each
// slash.
QString TdgLogin::displayedPath(const QString &path)
{
    QString shown = path;
    shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
    shown.replace(QLatin1Char('/'), QStringLiteral("/") + kBreakHere);
    return shown;
}

// Only the zero-width breaks are removed, so a path that had backslashes comes back with "/"
// separators, and Database() returns that form.
QString TdgLogin::pathFromDisplay(const QString &shown)
{
    QString path = shown;
    path.remove(kBreakHere);
    return path;
}

QString TdgLogin::defaultDatabasePath()
{
    // No separator is inserted, so the file name is joined directly onto whatever ProgramFolder()
    // returns.
    return ProgramFolder() + QStringLiteral("taliron.db");
}

TdgLogin::TdgLogin(const QStringList &parameters, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TdgLogin"));
    setWindowTitle(QStringLiteral("Вход в программу (сборка ") + ProgramVersionText() +
                   QLatin1Char(')'));

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("eUserName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("ePassword"));
    m_password->setEchoMode(QLineEdit::Password);

    // A double click on the path puts the default database back.
    auto *path = new ClickableLabel(this);
    m_path = path;
    m_path->setObjectName(QStringLiteral("DatabasePath"));
    m_path->setStyleSheet(QStringLiteral("color: navy;"));
    m_path->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_path->setWordWrap(true);
    // The height is fixed at four text lines plus 4 pixels, so a path that wraps to more lines is
    // clipped instead of growing the fixed-size dialog.
    m_path->setFixedHeight(m_path->fontMetrics().lineSpacing() * 4 + 4);
    m_path->setMinimumWidth(300);
    // This text remains the database only when the settings cannot be read and no command-line
    // parameter is given.
    m_path->setText(QStringLiteral("taliron.db"));
    path->onDoubleClick = [this] { setDatabase(defaultDatabasePath()); };

    auto *choose = new QToolButton(this);
    choose->setObjectName(QStringLiteral("bDatabase"));
    choose->setAutoRaise(true);
    choose->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    choose->setToolTip(QStringLiteral("База данных"));
    connect(choose, &QToolButton::clicked, this, &TdgLogin::chooseDatabase);
    auto *server = new QToolButton(this);
    server->setObjectName(QStringLiteral("bServerDatabase"));
    server->setAutoRaise(true);
    server->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    server->setToolTip(QStringLiteral("База данных на сервере PostgreSQL"));
    connect(server, &QToolButton::clicked, this, &TdgLogin::chooseServerDatabase);

    // First start: no file to choose yet.
    auto *create = new QPushButton(QStringLiteral("Создать новую базу"), this);
    create->setObjectName(QStringLiteral("bNewDatabase"));
    // Without this, the push button could take Enter as its auto-default, and Enter in the
    // password field would create a database instead of pressing OK.
    create->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, &TdgLogin::createDatabase);

    QDialogButtonBox *buttons = OkCancelButtons(this);
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    help->setText(QStringLiteral("Справка"));
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(this); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Пользователь:"), m_user);
    form->addRow(QStringLiteral("Пароль:"), m_password);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(choose, 0, Qt::AlignTop);
    pathRow->addWidget(server, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(pathRow);
    layout->addWidget(create, 0, Qt::AlignRight);
    layout->addWidget(buttons);
    // The dialog always takes its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The remembered database and user, unless the settings cannot be read:
    // then the dialog keeps its design-time path and an empty user name.
    const UserSettings settings;
    if (settings.status() == QSettings::NoError) {
        // When the keys are absent, the defaults are the default database file and the user
        // "Admin".
        setDatabase(settings.value(QStringLiteral("Database"), defaultDatabasePath()).toString());
        setUserName(settings.value(QStringLiteral("LastUser"), QStringLiteral("Admin")).toString());
    }
    // This is applied after the settings, so a path given on the command line wins over the
    // remembered one.
    if (!parameters.isEmpty())
        setDatabase(parameters.first());
    // The focus goes to the user name only when it is empty. Otherwise the remembered user stays
    // and the password is asked for.
    if (UserName().isEmpty())
        m_user->setFocus();
    else
        m_password->setFocus();
}

QString TdgLogin::Database() const
{
    return pathFromDisplay(m_path->text());
}

void TdgLogin::setDatabase(const QString &path)
{
    m_path->setText(displayedPath(path));
}

QString TdgLogin::UserName() const
{
    return m_user->text();
}

void TdgLogin::setUserName(const QString &name)
{
    m_user->setText(name);
}

QString TdgLogin::Password() const
{
    return m_password->text();
}

void TdgLogin::setPassword(const QString &password)
{
    m_password->setText(password);
}

void TdgLogin::chooseDatabase()
{
    // From a server database the choice starts in the default folder.
    const QFileInfo current(DatabaseUrl::isConnectionString(Database()) ? defaultDatabasePath()
                                                                        : Database());
    FileDialog dialog(this, QStringLiteral("Выбор базы данных"), current.absolutePath());
    dialog.setChoosesDatabase(true);
    dialog.setNameFilter(QStringLiteral("Базы данных (*.db)"));
    dialog.setDefaultSuffix(QStringLiteral("db"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(current.fileName());
    // Only an existing file can be picked. Cancel, or an empty selection, leaves the shown path as
    // it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        setDatabase(dialog.selectedFiles().first());
}

QString TdgLogin::newDatabasePath() const
{
    // Worked example: the shown file exists, and taliron.db and taliron-2.db exist beside the
    // default. The loop then tries n=2, which is taken, and returns taliron-3.db. The search
    // always runs in the default database's folder, not the shown one.
    if (!Database().isEmpty() && !DatabaseUrl::isConnectionString(Database()) &&
        !QFileInfo::exists(Database()))
        return Database();
    const QString standard = defaultDatabasePath();
    if (!QFileInfo::exists(standard))
        return standard;
    const QDir folder = QFileInfo(standard).dir();
    for (int n = 2;; ++n) {
        const QString candidate = folder.filePath(QStringLiteral("taliron-%1.db").arg(n));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// After the new database has been made, this dialog accepts itself. accept() then remembers the
// database and user, and Login() opens the new database and checks the administrator's name and
// password.
void TdgLogin::createDatabase()
{
    TdgNewDatabase dialog(newDatabasePath(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setDatabase(dialog.Database());
    setUserName(dialog.AdminName());
    setPassword(dialog.Password());
    accept();
}

void TdgLogin::chooseServerDatabase()
{
    const QString current = Database();
    QString text = AskConnectionString(this, DatabaseUrl::isConnectionString(current)
                                                 ? current
                                                 : QStringLiteral("postgresql://"));
    if (!text.isEmpty())
        setDatabase(text);
}

QString ConnectionStringRefusal(const QString &text)
{
    // The checks run in a fixed order: the shape of the string, then an embedded password, then
    // the full parse. The first failure decides the message.
    if (!DatabaseUrl::isConnectionString(text))
        return QStringLiteral("Это не строка подключения PostgreSQL. Она начинается с "
                              "\"postgresql://\" или с \"host=\", \"dbname=\".");
    if (DatabaseUrl::holdsPassword(text))
        return QStringLiteral("Строка подключения содержит пароль. Уберите его из строки: "
                              "пароль берется из файла паролей PostgreSQL (~/.pgpass) "
                              "или спрашивается при входе.");
    try {
        DatabaseUrl::checkConnectionString(text);
    } catch (const DbError &e) {
        return ErrorBoxText(QStringLiteral("Строка подключения не принята."), e.message());
    }
    return {};
}

QString AskConnectionString(QWidget *parent, const QString &current)
{
    QString text = current;
    // A refused string is shown again to be mended.
    for (;;) {
        QInputDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("ServerDatabaseDialog"));
        dialog.setWindowTitle(QStringLiteral("База данных на сервере"));
        dialog.setLabelText(QStringLiteral("Строка подключения PostgreSQL\n"
                                           "(postgresql://пользователь@сервер:порт/база):\n"
                                           "пароль берется из файла паролей PostgreSQL "
                                           "(~/.pgpass) или спрашивается при входе."));
        dialog.setTextValue(text);
        dialog.resize(qMax(dialog.sizeHint().width(), 460), dialog.sizeHint().height());
        // Cancel returns empty, just as a blank entry does below, so callers treat both as "no
        // change".
        if (dialog.exec() != QDialog::Accepted)
            return {};
        // The text is trimmed before the check, so surrounding spaces are neither refused nor
        // returned.
        text = dialog.textValue().trimmed();
        if (text.isEmpty())
            return {};
        const QString refusal = ConnectionStringRefusal(text);
        if (refusal.isEmpty())
            return text;
        QMessageBox box(QMessageBox::Warning, QStringLiteral("База данных на сервере"), refusal,
                        QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("ConnectionStringRefused"));
        box.exec();
    }
}

std::function<QString()> ServerPasswordPrompt(QWidget *parent)
{
    // The prompt is built now but only runs when the database calls it. The captured parent must
    // therefore still exist at that time. Cancelling getText yields an empty string.
    return [parent] {
        return QInputDialog::getText(parent, QStringLiteral("Пароль сервера"),
                                     QStringLiteral("Пароль пользователя базы данных на сервере "
                                                    "PostgreSQL:"),
                                     QLineEdit::Password);
    };
}

void TdgLogin::accept()
{
    // A settings failure only loses the remembered values.
    UserSettings settings;
    // Only the database and the user are stored; the password is never written to the settings.
    settings.setValue(QStringLiteral("Database"), Database());
    settings.setValue(QStringLiteral("LastUser"), UserName());
    QDialog::accept();
}

void RememberDatabase(const QString &path)
{
    UserSettings().setValue(QStringLiteral("Database"), path);
}

void ShowAccessError(QWidget *parent, const QString &databasePath, const QString &error)
{
    QString text = AccessErrorText(databasePath, error);
    // Each CR becomes LF, so a CR-LF pair ends up as two line breaks in the box.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Critical, QString::fromUtf16(kAccessErrorCaption), text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("AccessError"));
    box.exec();
}

LoginResult Login(QWidget *parent, const QStringList &parameters)
{
    TData &data = TData::instance();
    TdgLogin dialog(parameters, parent);
    bool accepted = false;
    bool failed = false;
    // Before any attempt, this names the database already open, so the error box after an
    // immediate Cancel on a reconnection names it too.
    QString path = data.DatabasePath();
    while (dialog.exec() == QDialog::Accepted) {
        path = dialog.Database();
        // The flag is reset for each attempt, so after the loop it reflects only the last attempt.
        failed = false;
        try {
            // The old database is closed before every attempt, so a failed open does not fall back
            // to it.
            data.CloseDatabase();
            Database::Options options;
            options.askPassword = ServerPasswordPrompt(parent);
            data.OpenDatabase(path, options);
        } catch (const AppError &e) {
            ShowAccessError(parent, path, ErrorDetail(e));
            failed = true;
            // A server that did not answer or a mistyped string: the dialog
            // stays for another try (a file keeps the old way: the end).
            if (DatabaseUrl::isConnectionString(path))
                continue;
        }
        // A failed file open also ends up here, and when nothing is connected the loop ends
        // through the break below. An exception while the user is being checked ends the login as
        // Failed at once.
        if (data.Connected()) {
            try {
                data.login().CurrentUser = dialog.UserName();
                data.login().CurrentPassword = dialog.Password();
                accepted = data.CheckUser(data.login().CurrentUser, data.login().CurrentPassword);
            } catch (const AppError &e) {
                ShowAccessError(parent, path, ErrorDetail(e));
                return LoginResult::Failed;
            }
        }
        // Only a failed connection string goes round again. A file attempt, whether it succeeded
        // or failed, ends the loop.
        break;
    }
    // With nothing connected, Cancel returns Cancelled, and a failure that was already reported
    // returns Failed.
    if (!data.Connected())
        return failed ? LoginResult::Failed : LoginResult::Cancelled;
    if (accepted)
        return LoginResult::Accepted;
    // A wrong user or password, or Cancel while a database is still open.
    ShowAccessError(parent, path);
    return LoginResult::Failed;
}

void HaltProcess(int code)
{
    TData::instance().CloseDatabase();
    // std::exit leaves without unwinding the stack, so the database has to be closed explicitly
    // before it.
    std::exit(code);
}
