/*
 * Builds the base every module shares: a panel with an edge-to-edge vertical layout and a toolbar
 * whose first action is a checkable fix button, the caption with its read-only suffix, and
 * settings read and written under the module's form group. A process-wide factory, installed once
 * through SetModuleFactory, is what CreateModule calls to make a module from its code.
 */
#include "modules/ui/CustPlug.h"
#include "data/UserSettings.h"

#include "data/Settings.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

ModuleFactory &factory()
{
    // Function-local static, created on first use; it holds an empty std::function until
    // SetModuleFactory is called.
    static ModuleFactory f;
    return f;
}

} // namespace

TCustomPlugin::TCustomPlugin(QObject *parent)
    : QObject(parent), m_ownPanel(std::make_unique<QWidget>()), m_panel(m_ownPanel.get())
{
    m_panel->setObjectName(QStringLiteral("panPlugin"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_controls = new QToolBar(m_panel);
    m_controls->setObjectName(QStringLiteral("ControlHolder"));
    m_controls->setIconSize(QSize(20, 20));
    layout->addWidget(m_controls);
    m_fixup = m_controls->addAction(m_panel->style()->standardIcon(QStyle::SP_DialogApplyButton),
                                    QStringLiteral("Зафиксировать модуль"));
    m_fixup->setObjectName(QStringLiteral("bFixup"));
    m_fixup->setCheckable(true);
    m_fixup->setToolTip(QStringLiteral("Зафиксировать модуль"));
    connect(m_fixup, &QAction::triggered, this, [this] {
        // Qt toggles a checkable action before triggered fires, so the check is put back to Fixed
        // before fixRequested goes out.
        m_fixup->setChecked(Fixed); // the main window sets the real state
        emit fixRequested();
    });
    m_controls->addSeparator();
}

QMenu *TCustomPlugin::addModuleMenu(const QString &title)
{
    auto *menu = new QMenu(title, m_panel);
    m_menus.append(menu);
    return menu;
}

void TCustomPlugin::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The suffix goes onto the caption already set and titleChanged is not emitted; SetModuleTitle
    // adds it again to any later title.
    if (readOnly)
        m_caption += QStringLiteral(" (Read Only)");
}

void TCustomPlugin::LoadSettings()
{
    // The group comes from objectName(), so the module's object name must be set before settings
    // are loaded or saved.
    UserSettings settings;
    settings.beginGroup(FormsKey(formName()));
    ReadSettings(settings);
}

void TCustomPlugin::SaveSettings()
{
    UserSettings settings;
    settings.beginGroup(FormsKey(formName()));
    WriteSettings(settings);
}

void TCustomPlugin::SetModuleTitle(const QString &text)
{
    // A read-only list keeps saying so whatever title the module gives itself.
    m_caption = m_readOnly ? text + QStringLiteral(" (Read Only)") : text;
    emit titleChanged(m_caption);
}

// The panel, hosted or not, goes with the module (m_ownPanel), its menus with it.
TCustomPlugin::~TCustomPlugin() = default;

void SetModuleFactory(ModuleFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<TCustomPlugin> CreateModule(int code)
{
    // Until a factory is installed, every code gives nullptr.
    return factory() ? factory()(code) : nullptr;
}
