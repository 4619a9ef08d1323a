#pragma once

#include "data/Database.h"
#include "widgets/MainShell.h"

#include <QElapsedTimer>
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
class ModuleHost;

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
    void RefreshModules() override;
    // The statement request dialog for an account (0: any), then the modules refreshed.
    void RequestStatement(qint64 accountId);
    void RefreshCurrentModule() override;
    TCustomPlugin *CurrentModule() const;
    const QList<TCustomPlugin *> &FixedModules() const;

    void ApplyUser() override;
    void LoadSettingsPool() override;
    QString AppCaption() const;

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
    bool HasOpenModules() const override;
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
    QAction *startAction() const; // the Start button (bMainMenu)
    void toggleStartMenu();
    // "Закрыть модуль": a fixed module is released first; a fixed one left is shown.
    void closeModuleCommand();
    void createMenus();
    void createToolbar();
    void createStatusBars();
    void createToolWindows();
    void markUnavailable(QAction *action);
    bool refuseServerDatabase();
    void setActionAllowed(QAction *action, bool allowed);
    void fillDatabaseMenu();
    void updateClock();
    // Every five seconds: the clock and the count of the out-box.
    void timerTick();
    bool m_outBoxFailing = false; // a failed count has been reported
    // The program came back to the front: the current list is read again,
    // a failure only noted in the status bar (no box at every return).
    void refreshOnReturn();
    QElapsedTimer m_awaySince; // since the program left the front
    bool askCloseAll(const QString &heading);

    // Menus and actions, named as the user knows them.
    QMenu *m_fileMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *mTools = nullptr;
    QMenu *pmDatabases = nullptr;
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
    // The client area and the modules it shows (it owns them).
    std::unique_ptr<ModuleHost> m_host;
    QStringList m_galleryNames;
    QList<QPixmap> m_gallery;
    bool m_shownOnce = false;
};
