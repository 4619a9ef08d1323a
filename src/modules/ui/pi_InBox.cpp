#include "modules/ui/pi_InBox.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "print/TextPrinter.h"
#include "print/ui/dg_Text.h"

#include <QAction>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

TpiInBox::TpiInBox(QObject *parent) : TCustomDB1Plugin(parent)
{
    setObjectName(QStringLiteral("TpiInBox"));
    Props.ViewDataObject = QStringLiteral("v_InBox");
    Props.MasterDataObject = QStringLiteral("InBox");
    action("bNewRecord")->setVisible(false);
    action("bDuplicateRecord")->setVisible(false);
    QAction *print = action("bPrint");
    disconnect(print, &QAction::triggered, this, nullptr);
    connect(print, &QAction::triggered, this, [this] { runCommand([this] { PrintMessages(); }); });
}

bool TpiInBox::ExecuteRecordDialog(qint64 id, int)
{
    TdgText viewer(ScalarText(QStringLiteral("SELECT [Message] FROM [InBox] WHERE [ID]=") +
                              IntToText(id)),
                   panPlugin());
    viewer.setWindowTitle(QStringLiteral("Текстовое сообщение"));
    viewer.exec();
    return false;
}

void TpiInBox::PrintMessage(qint64 id, QPagedPaintDevice &device)
{
    const auto row = OpenQuery(QStringLiteral("SELECT [Subject],[Message] FROM [InBox] WHERE [ID]=") +
                               IntToText(id));
    if (row->eof())
        return;
    PrintTextLines(SplitTextLines(row->field(1).asString()),
                   InitPrintSettings(row->field(0).asString()), device);
}

void TpiInBox::PrintMessages()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, panPlugin());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        ForEachSelected([this, &printer](qint64 id) { PrintMessage(id, printer); });
    } catch (const std::runtime_error &e) {
        QMessageBox::critical(panPlugin(), QStringLiteral("Печать"), QString::fromUtf8(e.what()));
    }
}
