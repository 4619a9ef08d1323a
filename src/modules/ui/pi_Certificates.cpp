/*
 * Shows the currency-control certificates of one kind, fixed at construction. The kind picks the
 * table, its v_ view and the print form through CertificateInfo, and gives each kind its own
 * object name. Editing and printing hand the same kind to the certificate functions, and the send
 * command queues the selected rows and then reloads the list.
 */
#include "modules/ui/pi_Certificates.h"

#include "documents/ui/pd_V138.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

TpiV138::TpiV138(CertificateKind kind, QObject *parent) : TCustomDBPlugin(parent), m_kind(kind)
{
    const CertificateKindInfo &info = CertificateInfo(kind);
    setObjectName(kind == CertificateKind::Spd ? QStringLiteral("TpiV138_spd")
                                               : QStringLiteral("TpiV138_svo"));
    // The view name is the table name with a v_ prefix, so each kind's table needs a view named
    // that way.
    Props.ViewDataObject = QStringLiteral("v_") + info.table;
    Props.MasterDataObject = info.table;
    Props.WideDataObject = info.table;
    PrintTemplateName = info.printForm;

    QWidget *panel = panPlugin();
    auto *send = new QAction(panel->style()->standardIcon(QStyle::SP_ArrowUp),
                             QStringLiteral("На отправку"), this);
    send->setObjectName(QStringLiteral("bSend"));
    send->setToolTip(QStringLiteral("На отправку"));
    send->setStatusTip(QStringLiteral("На отправку"));
    panel->addAction(send);
    ControlHolder()->addSeparator();
    ControlHolder()->addAction(send);
    connect(send, &QAction::triggered, this,
            [this] { runCommand([this] { SendCertificates(); }); });
}

bool TpiV138::ExecuteRecordDialog(qint64 id, int mode)
{
    qint64 recordId = id;
    // The id is handed over through a local copy; the plugin's mode number is converted to
    // DialogMode.
    return OpenCertificateDialog(m_kind, recordId, DialogMode(mode), m_panel);
}

void TpiV138::PrintRecord(qint64 id, QPagedPaintDevice &device)
{
    PrintCertificate(m_kind, id, device);
}

void TpiV138::UpdateCommands()
{
    TCustomDBPlugin::UpdateCommands();
    // Sending needs a current row; without one the command is greyed out.
    action("bSend")->setEnabled(HasCurrentRecord());
}

void TpiV138::SendCertificates()
{
    if (!HasCurrentRecord())
        return;
    // Each certificate is queued in its own transaction; one already on its
    // way (it has an icon) is left as it is.
    QList<qint64> ids;
    // The ids are gathered first and sent afterwards, so no sending happens while the selection is
    // being walked.
    ForEachSelected([&ids](qint64 id) { ids.append(id); });
    for (const qint64 id : ids)
        SendCertificate(m_kind, id);
    // Reloaded once after the loop, so the rows show their new state together.
    RefreshData();
}
