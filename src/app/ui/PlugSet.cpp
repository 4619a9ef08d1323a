#include "app/ui/PlugSet.h"

#include "directory/ui/pi_BnkSeek.h"
#include "modules/ui/CustDBPlug.h"
#include "modules/ui/pi_Documents.h"
#include "modules/ui/pi_InBox.h"
#include "modules/ui/pi_Mail.h"
#include "modules/ui/pi_OutBox.h"
#include "modules/ui/pi_Statements.h"

namespace {

// The list modules as the catalogue declares them. Each gains its own unit
// when it gains commands of its own (documents, mailbox, certificates...).

class TpiAccounts : public TCustomDBPlugin
{
public:
    TpiAccounts()
    {
        setObjectName(QStringLiteral("TpiAccounts"));
        Props.ViewDataObject = QStringLiteral("v_Accounts");
        Props.MasterDataObject = QStringLiteral("Accounts");
        Props.FieldDate.clear();
    }
};

class TpiCertificates : public TCustomDBPlugin
{
public:
    TpiCertificates(const QString &name, const QString &table, const QString &form)
    {
        setObjectName(name);
        Props.ViewDataObject = QStringLiteral("v_") + table;
        Props.MasterDataObject = table;
        Props.WideDataObject = table;
        PrintTemplateName = form;
    }
};

class TpiSimpleList : public TCustomDBPlugin
{
public:
    TpiSimpleList(const QString &name, const QString &view, const QString &master, bool keyed)
    {
        setObjectName(name);
        Props.ViewDataObject = view;
        Props.MasterDataObject = master;
        Props.FieldDate.clear();
        if (!keyed)
            Props.FieldID.clear();
    }
};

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
        return new TpiCertificates(QStringLiteral("TpiV138_svo"), QStringLiteral("v138_svo"),
                                   QStringLiteral("244"));
    case 42:
        return new TpiCertificates(QStringLiteral("TpiV138_spd"), QStringLiteral("v138_spd"),
                                   QStringLiteral("243"));
    case 90:
        return new TpiBnkSeek;
    case 91:
        return new TpiSimpleList(QStringLiteral("TpiUsers"), QStringLiteral("v_Users"),
                                 QStringLiteral("Users"), true);
    case 92:
        return new TpiSimpleList(QStringLiteral("TpiDocTemplates"), QStringLiteral("v_DocTemplates"),
                                 QStringLiteral("DocTemplates"), true);
    default:
        return nullptr;
    }
}

} // namespace

void InstallModuleCatalogue()
{
    SetModuleFactory(createModule);
}
