#include "modules/ui/pi_Mail.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "print/ui/dg_Text.h"

#include "print/TextPrinter.h"

#include <QAction>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

TpiMail::TpiMail(QObject *parent) : TCustomDBPlugin(parent)
{
    setObjectName(QStringLiteral("TpiMail"));
    Props.ViewDataObject = QStringLiteral("v_mail");
    Props.MasterDataObject = QStringLiteral("mail");
    Props.WideDataObject = QStringLiteral("mail");
    action("bNewRecord")->setVisible(false);
    action("bDuplicateRecord")->setVisible(false);
    // Letters have no print form: their text is printed as it is.
    QAction *print = action("bPrint");
    disconnect(print, &QAction::triggered, this, nullptr);
    connect(print, &QAction::triggered, this, [this] { runCommand([this] { PrintLetters(); }); });
}

void TpiMail::PrintLetters()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, panPlugin());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        ForEachSelected([&printer](qint64 id) {
            const auto row = OpenQuery(
                QStringLiteral("select maildate, mail from [mail] where id=") + IntToText(id));
            if (!row->eof())
                PrintTextLines(SplitTextLines(row->field(1).asString()),
                               InitPrintSettings(row->field(0).asString()), printer);
        });
    } catch (const std::runtime_error &e) {
        QMessageBox::critical(panPlugin(), QStringLiteral("Печать"), QString::fromUtf8(e.what()));
    }
}

bool TpiMail::ExecuteRecordDialog(qint64 id, int)
{
    const auto row = OpenQuery(QStringLiteral("select maildate, mail from [mail] where id=") +
                               IntToText(id));
    if (row->eof())
        return false;
    TdgText viewer(row->field(1).asString(), panPlugin());
    viewer.setWindowTitle(row->field(0).asString());
    viewer.exec();
    return false;
}
