/*
 * Maps numeric module codes to newly created module objects and installs that mapping through
 * SetModuleFactory. Each call of the mapping builds a separate instance, owned by whoever receives
 * the unique_ptr, and a code with no case gets no module at all.
 */
#include "app/ui/PlugSet.h"

#include "directory/ui/pi_BnkSeek.h"
#include "modules/ui/CustDBPlug.h"
#include "modules/ui/pi_Accounts.h"
#include "modules/ui/pi_Certificates.h"
#include "modules/ui/pi_DocTemplates.h"
#include "modules/ui/pi_Documents.h"
#include "modules/ui/pi_InBox.h"
#include "modules/ui/pi_Mail.h"
#include "modules/ui/pi_OutBox.h"
#include "modules/ui/pi_Statements.h"
#include "modules/ui/pi_Users.h"
#include "webbank/ui/pi_Vireline.h"

namespace {

// Every call returns a newly made module, so opening the same code twice gives two separate
// objects. An unknown code, for example 2 or 100, falls to the default and returns nullptr, which
// the caller has to check before use.
std::unique_ptr<TCustomPlugin> createModule(int code)
{
    switch (code) {
    case 1:
        return std::make_unique<TpiAccounts>();
    case 10:
        return std::make_unique<TpiDocuments>();
    case 11:
        return std::make_unique<TpiStatements>();
    case 20:
        return std::make_unique<TpiOutBox>();
    case 21:
        return std::make_unique<TpiInBox>();
    case 22:
        return std::make_unique<TpiMail>();
    case 41:
        return std::make_unique<TpiV138_svo>();
    case 42:
        return std::make_unique<TpiV138_spd>();
    case 90:
        return std::make_unique<TpiBnkSeek>();
    case 91:
        return std::make_unique<TpiUsers>();
    case 92:
        return std::make_unique<TpiDocTemplates>();
    case 185:
        return std::make_unique<TpiVireline>();
    default:
        return nullptr;
    }
}

} // namespace

void InstallModuleCatalogue()
{
    // The anonymous-namespace function itself is handed over, so later factory calls create
    // modules through the switch above.
    SetModuleFactory(createModule);
}
