#include "modules/ui/CustPlug.h"

namespace {

ModuleFactory &factory()
{
    static ModuleFactory f;
    return f;
}

} // namespace

TCustomPlugin::TCustomPlugin(QObject *parent)
    : QObject(parent), m_panel(new QWidget), m_menu(new QMenu)
{
    m_panel->setObjectName(QStringLiteral("panPlugin"));
}

TCustomPlugin::~TCustomPlugin()
{
    // The panel may have been re-parented into the client area; it goes with
    // the module either way.
    delete m_panel;
    delete m_menu;
}

void SetModuleFactory(ModuleFactory f)
{
    factory() = std::move(f);
}

TCustomPlugin *CreateModule(int code)
{
    return factory() ? factory()(code) : nullptr;
}
