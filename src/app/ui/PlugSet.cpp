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

TCustomPlugin *createModule(int code)
{
    switch (code) {
    case 1:
        return new TpiAccounts;
    case 10:
        return new TpiDocuments;
    case 11:
        return new TpiStatements;
    case 20:
        return new TpiOutBox;
    case 21:
        return new TpiInBox;
    case 22:
        return new TpiMail;
    case 41:
        return new TpiV138_svo;
    case 42:
        return new TpiV138_spd;
    case 90:
        return new TpiBnkSeek;
    case 91:
        return new TpiUsers;
    case 92:
        return new TpiDocTemplates;
    case 185:
        return new TpiVireline;
    default:
        return nullptr;
    }
}

} // namespace

void InstallModuleCatalogue()
{
    SetModuleFactory(createModule);
}
