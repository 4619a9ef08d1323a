#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QStackedWidget;
class QTabBar;
class QWidget;
class TCustomPlugin;

// The main window's client area: shows one module at a time, keeps the
// fixed modules in the tabs below it, and merges the shown module's menus
// into the window's menu bar before "Справка".
//
// The host owns every module it shows (the current one and the fixed ones);
// current() and fixed() only point into that. The window's widgets it works
// on belong to the window and outlive the host.
class ModuleHost : public QObject
{
    Q_OBJECT
public:
    // The parts of the window the host works on.
    struct Frame
    {
        QMainWindow *window = nullptr;
        QStackedWidget *client = nullptr; // the modules' panels and the background
        QWidget *background = nullptr;    // shown while no module is
        QTabBar *tabs = nullptr;          // one tab a fixed module (tbFix)
        QMenu *helpMenu = nullptr;        // the modules' menus go before it
        QLabel *records = nullptr;        // the record count of the shown module
        QAction *fixAction = nullptr;     // "Зафиксировать модуль"
    };
    explicit ModuleHost(const Frame &frame, QObject *parent = nullptr);
    ~ModuleHost() override;

    // Shows a module in the client area (see TMainForm::OpenModule).
    void OpenModule(int code, const QString &caption, const QString &parentNodeText,
                    bool readOnly, bool start, const QPixmap &icon);
    // Closes the shown module (a fixed one loses its tab).
    void CloseModule();
    void CloseFixedModules();
    // Fixes the shown module in a tab, or releases it.
    void ToggleFixModule();
    // A click on a fixed module's tab shows that module.
    void ShowTab(int index);
    void SetModuleTitle(TCustomPlugin *module, const QString &text);
    void RefreshModules();
    void RefreshCurrentModule();

    TCustomPlugin *current() const { return m_current; }
    const QList<TCustomPlugin *> &fixed() const { return m_fixed; }

    // The program's caption; the window's title is it and the shown module's caption.
    void setAppCaption(const QString &caption);
    QString appCaption() const { return m_appCaption; }

    // A module asks for a statement of an account (0: any).
    std::function<void(qint64 accountId)> onStatementRequested;

private:
    void hideCurrent();
    void mergeMenus(TCustomPlugin *module);
    void unmergeMenus();
    void destroyModule(TCustomPlugin *module);
    void connectModule(TCustomPlugin *module);
    void showTitle();
    void clearTabSelection();

    Frame m_frame;
    std::vector<std::unique_ptr<TCustomPlugin>> m_modules;
    TCustomPlugin *m_current = nullptr;
    QList<TCustomPlugin *> m_fixed; // in tab order
    QList<QAction *> m_moduleMenuActions;
    QString m_appCaption;
};
