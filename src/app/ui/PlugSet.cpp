#include "app/ui/PlugSet.h"

#include "directory/ui/pi_BnkSeek.h"
#include "modules/ui/CustDBPlug.h"
#include "modules/ui/pi_Accounts.h"
#include "modules/ui/pi_DocTemplates.h"
#include "modules/ui/pi_Users.h"
#include "print/PrintDocument.h"

namespace {

// The list modules as the catalogue declares them. Each gains its own unit
// when it gains commands of its own (documents, mailbox, certificates...).

class TpiDocuments : public TCustomDBAPlugin
{
public:
    TpiDocuments()
    {
        setObjectName(QStringLiteral("TpiDocuments"));
        Props.ViewDataObject = QStringLiteral("v_Documents");
        Props.MasterDataObject = QStringLiteral("Documents");
        Props.WideDataObject = QStringLiteral("v_DocumentsData");
        Props.FieldsTotal = {QStringLiteral("Amount")};
        PrintTemplateName = QStringLiteral("101"); // the form itself is chosen per document
    }
    QString OrderClause() override
    {
        const QString order = TCustomDBAPlugin::OrderClause();
        return order.isEmpty() ? QStringLiteral("[TheDate],[#ID]") : order;
    }
    // A document prints on the form of its class.
    void PrintRecord(qint64 id, QPagedPaintDevice &device) override { PrintDocument(id, device); }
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
        return new TpiUsers;
    case 92:
        return new TpiDocTemplates;
    default:
        return nullptr;
    }
}

} // namespace

void InstallModuleCatalogue()
{
    SetModuleFactory(createModule);
}
