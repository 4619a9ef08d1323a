#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

class ClickableLabel;
class QAction;
class QDockWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QWidget;

// The panes and tool windows of the main window that the exchange commands
// fill. The window owns them all; they live as long as it does.
struct ShellPanes
{
    QStatusBar *mailBar = nullptr;         // the lower status bar (sbMail)
    ClickableLabel *newMail = nullptr;     // the new-mail pane (spNewmail)
    QLabel *postStatus = nullptr;          // the exchange's status text (spPostStatus)
    QLabel *clock = nullptr;               // the date pane (ssClock)
    QProgressBar *progress = nullptr;      // the exchange's progress (ProgressBar)
    QDockWidget *statistics = nullptr;     // the statistics window (twPost)
    QTreeWidget *statisticsList = nullptr; // its list (lvPost)
    QDockWidget *mail = nullptr;           // "ПОСТУПИЛИ ВАЖНЫЕ СООБЩЕНИЯ" (twMail)
    QPushButton *viewMail = nullptr;       // its "просмотреть" (bViewMail)
};

// The exchange commands of the menu and the toolbar.
enum class ShellCommand { SendAndReceive, Send, Receive, ParseOnly, Statistics };

// What the main window offers to the commands of the other window folders
// (exchange, updates, configuration files): they take this face and never
// the window's own class, so the window folder stays the top of the tree.
class MainShell
{
public:
    virtual ~MainShell() = default;

    // The window itself: the parent of the boxes and dialogs a command opens.
    virtual QWidget *shellWidget() = 0;

    // Shows a module of the start menu by its code, with its caption.
    virtual void ShowModule(int code, const QString &caption) = 0;
    // True while a module is shown or fixed in a tab.
    virtual bool HasOpenModules() const = 0;
    // Closes the shown module and every fixed one (each saves its settings).
    virtual void CloseAllModules() = 0;
    virtual void RefreshModules() = 0;
    virtual void RefreshCurrentModule() = 0;

    // The logged-in user's rights, menus and status panes anew.
    virtual void ApplyUser() = 0;
    // The Settings data pool and the window's caption anew.
    virtual void LoadSettingsPool() = 0;

    virtual void UpdateOutBoxCount() = 0;
    // Appends a line to the log window while it is visible.
    virtual void AddLogLine(const QString &text) = 0;
    // Pictures by name from the Gallery table; index 0 for a name found nowhere.
    virtual int GalleryIndex(const QString &name) = 0;
    virtual QPixmap GalleryBitmap(const QString &name) = 0;
    // The workstation's address as the bank's service sees it ("О программе").
    virtual void SetWorkstationAddress(const QString &address) = 0;

    virtual ShellPanes panes() = 0;
    // The menu item and the toolbar button of a command (either may be absent).
    virtual QList<QAction *> commandActions(ShellCommand command) = 0;

protected:
    MainShell() = default;
    MainShell(const MainShell &) = delete;
    MainShell &operator=(const MainShell &) = delete;
};
