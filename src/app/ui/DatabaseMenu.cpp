// The database menu of the main window (the toolbar's "База данных" and the
// user pane's context menu) and the file commands over the open database:
// switching to another file or a server database, reconnecting, renaming
// and compacting.
#include "app/ui/Main.h"

#include "app/DatabaseFiles.h"
#include "app/MainData.h"
#include "app/ui/dg_Login.h"
#include "data/DatabaseUrl.h"
#include "data/DbError.h"
#include "data/ErrorText.h"
#include "data/ProgramConfig.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "widgets/CommandRunner.h"
#include "widgets/dg_Tablo.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

namespace {

const char16_t kReconnectQuestion[] =
    u"Перед попыткой переопределить базу данных\rвсе текущие приложения будут закрыты.\r"
    u"Вы уверены, что хотите переприсоединиться к базе?";

} // namespace

void TMainForm::fillDatabaseMenu()
{
    pmDatabases->clear();
    // A database on a server lists the files of the program's folder.
    const QString currentPath = TData::instance().DatabasePath();
    const QFileInfo current(DatabaseUrl::isConnectionString(currentPath)
                                ? ProgramFolder() + QStringLiteral("taliron.db")
                                : currentPath);
    const QStringList files =
        QDir(current.absolutePath())
            .entryList({QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QString caption = file;
        caption.chop(3);
        caption = caption.toUpper();
        QAction *item = pmDatabases->addAction(m_gallery.value(1), caption);
        // The file as it is spelt on disk; the menu shows its name upper-cased.
        const QString path = current.absoluteDir().filePath(file);
        connect(item, &QAction::triggered, this,
                [this, path] { RunCommand(this, [this, path] { SwitchDatabase(path); }); });
    }
    pmDatabases->addSeparator();
    QAction *server = pmDatabases->addAction(QStringLiteral("База данных на сервере..."));
    server->setObjectName(QStringLiteral("miServerDatabase"));
    connect(server, &QAction::triggered, this, [this, currentPath] {
        RunCommand(this, [this, currentPath] {
            SwitchToServerDatabase(DatabaseUrl::isConnectionString(currentPath)
                                       ? currentPath
                                       : QStringLiteral("postgresql://"));
        });
    });
}

void TMainForm::SwitchToServerDatabase(const QString &proposed)
{
    // The server is tried before the open database is closed: one that does
    // not answer is reported and the string asked for again.
    QString text = proposed;
    for (;;) {
        text = AskConnectionString(this, text);
        if (text.isEmpty())
            return;
        Database::Options options;
        options.askPassword = ServerPasswordPrompt(this);
        std::unique_ptr<Database> opened;
        try {
            opened = Database::open(text, options);
        } catch (const AppError &e) {
            ShowAccessError(this, text, ErrorDetail(e));
            continue;
        }
        SwitchDatabase(text, std::move(opened));
        return;
    }
}

bool TMainForm::askCloseAll(const QString &heading)
{
    return AskBoard(QString::fromUtf16(kReconnectQuestion), heading, 0, this);
}

void TMainForm::Reconnect()
{
    if (!askCloseAll(QStringLiteral("Переприсоединение к базе")))
        return;
    CloseModule();
    CloseFixedModules();
    if (Login(this, {}) != LoginResult::Accepted)
        HaltProcess();
    ApplyUser();
}

void TMainForm::SwitchDatabase(const QString &path, std::unique_ptr<Database> opened)
{
    CloseModule();
    CloseFixedModules();
    TData &dataModule = TData::instance();
    dataModule.CloseDatabase();
    RememberDatabase(path);
    try {
        if (opened) {
            dataModule.OpenDatabase(std::move(opened));
        } else {
            Database::Options options;
            options.askPassword = ServerPasswordPrompt(this);
            dataModule.OpenDatabase(path, options);
        }
    } catch (const AppError &) {
        if (Login(this, {}) != LoginResult::Accepted)
            HaltProcess();
        ApplyUser();
        RefreshModules();
        return;
    }
    bool ok = false;
    QString failure; // the engine's text, shown in the box before the end
    try {
        ok = dataModule.CheckUser(dataModule.login().CurrentUser,
                                  dataModule.login().CurrentPassword);
    } catch (const AppError &e) {
        failure = ErrorDetail(e);
    }
    if (!ok) {
        ShowAccessError(this, path, failure);
        HaltProcess();
    }
    ApplyUser();
    RefreshModules();
}

// The file commands of the database menu mean nothing for a database on a
// PostgreSQL server: its administrator keeps it. True when the user was told so.
bool TMainForm::refuseServerDatabase()
{
    if (!DatabaseUrl::isConnectionString(TData::instance().DatabasePath()))
        return false;
    QMessageBox::information(this, QStringLiteral("База данных на сервере"),
                             QStringLiteral("База данных находится на сервере PostgreSQL. "
                                            "Переименование и сжатие такой базы выполняет "
                                            "администратор сервера."));
    return true;
}

void TMainForm::RenameDatabase()
{
    if (refuseServerDatabase())
        return;
    if (!askCloseAll(QStringLiteral("Переприсоединение к базе")))
        return;
    const QString clientName = PoolValue(QStringLiteral("client.name"));
    CloseModule();
    CloseFixedModules();
    const QString oldPath = TData::instance().DatabasePath();
    const QString path = CloseAndRenameDatabase(clientName);
    if (path != oldPath)
        RememberDatabase(path);
    if (Login(this, {}) != LoginResult::Accepted)
        HaltProcess();
    ApplyUser();
}

void TMainForm::CompressDatabase()
{
    if (refuseServerDatabase())
        return;
    if (!askCloseAll(QStringLiteral("Переприсоединение к базе")))
        return;
    CloseModule();
    CloseFixedModules();
    try {
        CloseAndCompactDatabase();
    } catch (const AppError &e) {
        QMessageBox::critical(this, QStringLiteral("Сжатие базы данных"),
                              ErrorText(e, QStringLiteral("Не удалось сжать базу данных."), {}));
    }
    if (Login(this, {}) != LoginResult::Accepted)
        HaltProcess();
    ApplyUser();
}
