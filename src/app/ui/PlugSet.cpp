#include "app/ui/PlugSet.h"

#include "directory/ui/pi_BnkSeek.h"
#include "modules/ui/CustDBPlug.h"
#include "modules/ui/pi_Certificates.h"
#include "modules/ui/pi_Documents.h"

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

class TpiStatements : public TCustomDBAPlugin
{
public:
    TpiStatements()
    {
        setObjectName(QStringLiteral("TpiStatements"));
        Props.ViewDataObject = QStringLiteral("v_Statements");
        Props.MasterDataObject = QStringLiteral("Statements");
        Props.FieldDate = QStringLiteral("ReceiveDate");
    }
};

class TpiOutBox : public TCustomDB1Plugin
{
public:
    TpiOutBox()
    {
        setObjectName(QStringLiteral("TpiOutBox"));
        Props.ViewDataObject = QStringLiteral("v_OutBox");
        Props.MasterDataObject = QStringLiteral("OutBox");
        Props.FieldDate.clear();
    }
};

class TpiInBox : public TCustomDB1Plugin
{
public:
    TpiInBox()
    {
        setObjectName(QStringLiteral("TpiInBox"));
        Props.ViewDataObject = QStringLiteral("v_InBox");
        Props.MasterDataObject = QStringLiteral("InBox");
    }
    // The in-box keeps times of day.
    QString PeriodCondition() override { return PeriodConditionWholeDays(); }
};

class TpiMail : public TCustomDBPlugin
{
public:
    TpiMail()
    {
        setObjectName(QStringLiteral("TpiMail"));
        Props.ViewDataObject = QStringLiteral("v_mail");
        Props.MasterDataObject = QStringLiteral("mail");
        Props.WideDataObject = QStringLiteral("mail");
    }
    QString PeriodCondition() override { return PeriodConditionWholeDays(); }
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
        return new TpiV138_svo;
    case 42:
        return new TpiV138_spd;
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
