/*
 * Lists the program's users with no date field and the print command hidden, and opens each record
 * in a TpdUsers dialog.
 */
#include "modules/ui/pi_Users.h"

#include "documents/ui/pd_Users.h"

#include <QAction>

TpiUsers::TpiUsers(QObject *parent) : TCustomDBPlugin(parent)
{
    setObjectName(QStringLiteral("TpiUsers"));
    Props.ViewDataObject = QStringLiteral("v_Users");
    Props.MasterDataObject = QStringLiteral("Users");
    Props.FieldDate.clear();
    action("bPrint")->setVisible(false);
}

bool TpiUsers::ExecuteRecordDialog(qint64 id, int mode)
{
    TpdUsers dialog(m_panel);
    // The dialog's result is returned as it is.
    return dialog.Execute(id, DialogMode(mode));
}
