/*
 * Lists the payment templates from v_DocTemplates over the DocTemplates table, with no date field
 * and no print command, and opens each record in the template dialog in the mode the frame asks
 * for.
 */
#include "modules/ui/pi_DocTemplates.h"

#include "documents/ui/pd_DocTemplates.h"

#include <QAction>

TpiDocTemplates::TpiDocTemplates(QObject *parent) : TCustomDBPlugin(parent)
{
    setObjectName(QStringLiteral("TpiDocTemplates"));
    Props.ViewDataObject = QStringLiteral("v_DocTemplates");
    Props.MasterDataObject = QStringLiteral("DocTemplates");
    Props.FieldDate.clear();
    action("bPrint")->setVisible(false);
}

bool TpiDocTemplates::ExecuteRecordDialog(qint64 id, int mode)
{
    return OpenDocTemplateDialog(id, DialogMode(mode), m_panel);
}
