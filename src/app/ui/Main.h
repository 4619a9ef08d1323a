#pragma once

#include "data/Database.h"
#include "widgets/MainShell.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class TCustomPlugin;
class TApplicationMenu;

// The main window: hosts one module at a time, keeps the tabs of fixed
// modules, and carries the shell's commands, status bars and tool windows.
class TMainForm : public QMainWindow, public MainShell
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Shows a module in the client area. parentNodeText: the text of the
    // start-menu node above the chosen one (its first 20 characters name the
    // account), empty for a top-level node.
    void OpenModule(int code, const QString &caption, const QString &parentNodeText = {},
                    bool readOnly = false, bool start = true, const QPixmap &icon = {});
    void CloseModule();
    void CloseFixedModules();
    void ToggleFixModule();
    void SetModuleTitle(TCustomPlugin *module, const QString &text);
    void RefreshModules() override;
    // The statement request dialog for an account (0: any), then the modules refreshed.
    void RequestStatement(qint64 accountId);
    void RefreshCurrentModule() override;
    TCustomPlugin *CurrentModule() const { return m_current; }
    const QList<TCustomPlugin *> &FixedModules() const { return m_fixed; }

    void ApplyUser() override;
    void LoadSettingsPool() override;
    QString AppCaption() const { return m_appCaption; }

    // Pictures by name from the Gallery table, cached by upper-cased name;
    // index 0 ("EMPTY") for a name found nowhere.
    int GalleryIndex(const QString &name) override;
    QPixmap GalleryBitmap(const QString &name) override;
    const QStringList &GalleryNames() const { return m_galleryNames; }

    void UpdateOutBoxCount() override;
    // Opens a file or a web address with the system's handler.
    static void ShellOpen(const QString &pathOrAddress);
    // Appends a line to the log window while it is visible: CR becomes a
    // blank, LF is removed.
    void AddLogLine(const QString &text) override;
    QPlainTextEdit *logView() const { return m_log; }

    QString ipaddress = QStringLiteral("x.x.x.x");

    // MainShell
    QWidget *shellWidget() override { return this; }
    void ShowModule(int code, const QString &caption) override { OpenModule(code, caption); }
    bool HasOpenModules() const override { return m_current || !m_fixed.isEmpty(); }
    void CloseAllModules() override;
    void SetWorkstationAddress(const QString &address) override { ipaddress = address; }
    ShellPanes panes() override;
    QList<QAction *> commandActions(ShellCommand command) override;

    // Commands of the shell.
    void Reconnect();
    // Opens another database of the folder (from the database menu) as the
    // same user; opened: that database, already connected.
    void SwitchDatabase(const QString &path, std::unique_ptr<Database> opened = nullptr);
    // Asks for a server database (proposed: the string shown first) and
    // switches to it as the same user.
    void SwitchToServerDatabase(const QString &proposed);
    void RenameDatabase();
    // Downloads and imports the bank directory, then opens its module.
    void ViewDirectory();
    void CompressDatabase();
    void ShowAbout();
    void ExitWithConfirmation();
    TApplicationMenu *StartMenu() const { return m_startMenu; }
    // The Start button: shows or hides the start menu, ignoring a click
    // that comes within 250 ms of the menu closing.
    void StartButtonToggled(bool down);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolbar();
    void createStatusBars();
    void createToolWindows();
    void markUnavailable(QAction *action);
    bool refuseServerDatabase();
    void setActionAllowed(QAction *action, bool allowed);
    void fillDatabaseMenu();
    void tabChanged(int index);
    void hideCurrent();
    void updateClock();
    // Every five seconds: the clock and the count of the out-box.
    void timerTick();
    bool m_outBoxFailing = false; // a failed count has been reported
    bool askCloseAll(const QString &heading);

    // Menus and actions, named as the user knows them.
    QMenu *m_fileMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *mTools = nullptr;
    QMenu *pmDatabases = nullptr;
    QList<QAction *> m_moduleMenuActions;
    void mergeMenus(TCustomPlugin *module);
    void unmergeMenus();
    QSet<QAction *> m_unavailable;

    QToolBar *m_toolbar = nullptr;
    QStackedWidget *m_client = nullptr;
    QWidget *m_background = nullptr;
    QTabBar *m_tabs = nullptr;
    QStatusBar *m_sbSys = nullptr;
    QStatusBar *m_sbMail = nullptr;
    QLabel *m_records = nullptr;
    QLabel *m_user = nullptr;
    ClickableLabel *m_newMail = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_outBox = nullptr;
    QLabel *m_outBoxIcon = nullptr; // shown beside a non-zero count
    QLabel *m_postStatus = nullptr;
    QLabel *m_vpn = nullptr;
    QLabel *m_dialup = nullptr;
    QProgressBar *m_progress = nullptr;
    QDockWidget *m_twPost = nullptr;
    QDockWidget *m_twLog = nullptr;
    QDockWidget *m_twMail = nullptr;
    QTreeWidget *m_postList = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QPushButton *m_viewMail = nullptr;
    QTimer *m_timer = nullptr;

    TApplicationMenu *m_startMenu = nullptr;
    // The window owns every module it shows: the current one and the fixed
    // ones. m_current and m_fixed (in tab order) only point into it.
    std::vector<std::unique_ptr<TCustomPlugin>> m_modules;
    void destroyModule(TCustomPlugin *module);
    TCustomPlugin *m_current = nullptr;
    QList<TCustomPlugin *> m_fixed;
    QString m_appCaption;
    QStringList m_galleryNames;
    QList<QPixmap> m_gallery;
    bool m_shownOnce = false;
};
