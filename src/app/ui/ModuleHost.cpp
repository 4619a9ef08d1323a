/*
 * Keeps the modules of the window's client stack: it owns every created module in m_modules,
 * tracks the one shown in m_current, and lists fixed modules in m_fixed in the same order as the
 * tab bar. OpenModule hides or closes the current module, creates the new one, prepares it in a
 * set order and merges its menus before Help; ShowTab brings a fixed module back. A module that is
 * not fixed is destroyed as soon as another replaces it, while a fixed one is only hidden until
 * CloseModule or CloseFixedModules. Tab-bar signals are blocked around each tab change made here.
 */
#include "app/ui/ModuleHost.h"

#include "data/Settings.h"
#include "modules/ui/CustDBPlug.h"
#include "modules/ui/CustPlug.h"
#include "widgets/CommandRunner.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>

ModuleHost::ModuleHost(const Frame &frame, QObject *parent) : QObject(parent), m_frame(frame) {}

// The current module closes first, then the fixed ones, so each saves its settings before it is
// destroyed.
ModuleHost::~ModuleHost()
{
    CloseModule();
    CloseFixedModules();
}

void ModuleHost::setAppCaption(const QString &caption)
{
    m_appCaption = caption;
    showTitle();
}

void ModuleHost::showTitle()
{
    m_frame.window->setWindowTitle(m_current ? m_appCaption + QStringLiteral(" - ") +
                                                   m_current->caption()
                                             : m_appCaption);
}

// Signals are blocked so that deselecting the tabs reaches no currentChanged handler.
void ModuleHost::clearTabSelection()
{
    m_frame.tabs->blockSignals(true);
    m_frame.tabs->setCurrentIndex(-1);
    m_frame.tabs->blockSignals(false);
}

void ModuleHost::hideCurrent()
{
    if (!m_current)
        return;
    // A fixed module is only hidden: its tab, its entry in m_fixed and its ownership remain.
    if (m_current->Fixed) {
        unmergeMenus();
        m_current->panPlugin()->hide();
        m_current->Active = false;
        m_current = nullptr;
    } else {
        CloseModule();
    }
}

void ModuleHost::OpenModule(int code, const QString &caption, const QString &parentNodeText,
                            bool readOnly, bool start, const QPixmap &icon)
{
    // Whatever was shown is hidden or closed before the new module is created, even when creation
    // then fails.
    hideCurrent();
    std::unique_ptr<TCustomPlugin> created = CreateModule(code);
    // For a code that makes no module, the client area is left as hideCurrent left it.
    if (!created)
        return;
    TCustomPlugin *module = created.get();
    m_modules.push_back(std::move(created));
    clearTabSelection();
    // A top-level node gives AccountID 0; otherwise the account comes from the first 20 characters
    // of the parent node's text.
    module->AccountID =
        parentNodeText.isEmpty() ? 0 : AccountIDByDesignation(parentNodeText.left(20));
    // Ready stays false through preparation and turns true only after LoadSettings.
    module->Ready = false;
    m_frame.client->addWidget(module->panPlugin());
    module->ModuleCode = code;
    module->setCaption(caption);
    if (!icon.isNull())
        module->panPlugin()->setWindowIcon(icon);
    module->SetReadOnly(readOnly);
    module->Hosted = true;
    module->PrepareModule();
    module->LoadSettings();
    module->Ready = true;
    module->Active = true;
    // The module becomes current before UpdateCommands and the merging of its menus.
    m_current = module;
    module->UpdateCommands();
    m_frame.client->setCurrentWidget(module->panPlugin());
    module->panPlugin()->show();
    mergeMenus(module);
    module->AfterShow();
    connectModule(module);
    showTitle();
    m_frame.records->clear();
    // With start false, the module is prepared and shown, but StartModule is not called.
    if (start)
        module->StartModule();
}

void ModuleHost::connectModule(TCustomPlugin *module)
{
    // The lambdas capture the module; because it is the sender, the connections end when it is
    // destroyed.
    connect(module, &TCustomPlugin::titleChanged, this,
            [this, module](const QString &text) { SetModuleTitle(module, text); });
    connect(module, &TCustomPlugin::fixRequested, this, [this, module] {
        // A fix request counts only from the module being shown.
        if (module == m_current)
            ToggleFixModule();
    });
    connect(module, &TCustomPlugin::recordCountChanged, this, [this, module](const QString &text) {
        if (module == m_current)
            m_frame.records->setText(text);
    });
    // A module's requests are commands of the window.
    QWidget *window = m_frame.window;
    connect(module, &TCustomPlugin::refreshModulesRequested, this,
            [this, window] { RunCommand(window, [this] { RefreshModules(); }); });
    // Only a TCustomDB1Plugin can ask for a statement; the request does nothing while
    // onStatementRequested is empty.
    if (auto *requests = qobject_cast<TCustomDB1Plugin *>(module))
        connect(requests, &TCustomDB1Plugin::statementRequested, this,
                [this, window](qint64 accountId) {
                    RunCommand(window, [this, accountId] {
                        if (onStatementRequested)
                            onStatementRequested(accountId);
                    });
                });
}

void ModuleHost::mergeMenus(TCustomPlugin *module)
{
    unmergeMenus();
    // Each module menu is inserted before Help, and its action is kept so unmergeMenus can remove
    // it.
    for (QMenu *menu : module->menus())
        m_moduleMenuActions.append(
            m_frame.window->menuBar()->insertMenu(m_frame.helpMenu->menuAction(), menu));
}

void ModuleHost::unmergeMenus()
{
    for (QAction *action : std::as_const(m_moduleMenuActions))
        m_frame.window->menuBar()->removeAction(action);
    m_moduleMenuActions.clear();
}

void ModuleHost::CloseModule()
{
    // Even with no module current, the background is shown and the record count and title are
    // reset.
    if (m_current) {
        TCustomPlugin *module = m_current;
        module->Ready = false;
        module->Active = false;
        module->SaveSettings();
        module->panPlugin()->hide();
        unmergeMenus();
        m_frame.fixAction->setChecked(false);
        // This must run while m_current is still set, because ToggleFixModule does nothing without
        // a current module; it removes the tab and the m_fixed entry.
        if (module->Fixed)
            ToggleFixModule();
        clearTabSelection();
        m_current = nullptr;
        m_frame.client->removeWidget(module->panPlugin());
        // Erasing the owning pointer deletes the module, which must not be used afterwards.
        destroyModule(module);
    }
    m_frame.client->setCurrentWidget(m_frame.background);
    m_frame.records->clear();
    showTitle();
}

void ModuleHost::destroyModule(TCustomPlugin *module)
{
    std::erase_if(m_modules, [module](const auto &owned) { return owned.get() == module; });
}

void ModuleHost::CloseFixedModules()
{
    for (TCustomPlugin *module : std::as_const(m_fixed)) {
        module->Ready = false;
        module->Active = false;
        module->SaveSettings();
        // The current module is cleared so nothing points at it once it is destroyed.
        if (module == m_current)
            m_current = nullptr;
        m_frame.client->removeWidget(module->panPlugin());
        destroyModule(module);
    }
    m_fixed.clear();
    m_frame.tabs->blockSignals(true);
    // Tabs mirror m_fixed one to one, so all of them go.
    while (m_frame.tabs->count() > 0)
        m_frame.tabs->removeTab(0);
    m_frame.tabs->blockSignals(false);
}

void ModuleHost::ToggleFixModule()
{
    if (!m_current)
        return;
    QTabBar *tabs = m_frame.tabs;
    tabs->blockSignals(true);
    m_current->Fixed = !m_current->Fixed;
    m_current->bFixup()->setChecked(m_current->Fixed);
    if (m_current->Fixed) {
        // The tab is appended just as the module is appended to m_fixed, keeping a tab's index
        // equal to the module's index there.
        const int tab = tabs->addTab(m_current->caption());
        tabs->setCurrentIndex(tab);
        m_fixed.append(m_current);
        m_frame.fixAction->setChecked(true);
    } else {
        // Unfixing removes the tab at the module's index in m_fixed, keeping the two in step.
        const qsizetype index = m_fixed.indexOf(m_current);
        if (index >= 0) {
            tabs->removeTab(int(index));
            m_fixed.removeAt(index);
        }
        tabs->setCurrentIndex(-1);
        m_frame.fixAction->setChecked(false);
    }
    tabs->blockSignals(false);
}

void ModuleHost::ShowTab(int index)
{
    // An index out of range, or a tab that is already shown, does nothing.
    if (index < 0 || index >= m_fixed.size() || m_fixed[index] == m_current)
        return;
    hideCurrent();
    TCustomPlugin *module = m_fixed[index];
    m_current = module;
    // Active stays false while commands update and menus merge, and is set true after AfterShow.
    module->Active = false;
    module->UpdateCommands();
    m_frame.client->setCurrentWidget(module->panPlugin());
    module->panPlugin()->show();
    m_frame.fixAction->setChecked(true);
    mergeMenus(module);
    module->AfterShow();
    module->Active = true;
    module->Ready = true;
    showTitle();
    m_frame.tabs->blockSignals(true);
    m_frame.tabs->setCurrentIndex(index);
    m_frame.tabs->blockSignals(false);
    m_frame.records->clear();
}

void ModuleHost::SetModuleTitle(TCustomPlugin *module, const QString &text)
{
    module->setCaption(text);
    // A fixed module's tab text follows its title.
    const qsizetype tab = m_fixed.indexOf(module);
    if (tab >= 0)
        m_frame.tabs->setTabText(int(tab), text);
    if (module == m_current)
        showTitle();
}

void ModuleHost::RefreshModules()
{
    // The current module refreshes first, then each fixed module that is not current.
    RefreshCurrentModule();
    for (TCustomPlugin *module : std::as_const(m_fixed)) {
        if (module != m_current)
            module->RefreshData();
    }
}

void ModuleHost::RefreshCurrentModule()
{
    if (m_current)
        m_current->RefreshData();
}
