/*
 * Makes the in-box list read-only apart from viewing and printing. The constructor hides the new
 * and duplicate commands and routes the print command to PrintMessages, which hands each selected
 * id to PrintMessage. Viewing and printing each fetch the row from the InBox table by its ID.
 */
#include "modules/ui/pi_InBox.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "print/TextPrinter.h"
#include "modules/ui/MessageRecords.h"

#include <QAction>

TpiInBox::TpiInBox(QObject *parent) : TCustomDB1Plugin(parent)
{
    setObjectName(QStringLiteral("TpiInBox"));
    Props.ViewDataObject = QStringLiteral("v_InBox");
    Props.MasterDataObject = QStringLiteral("InBox");
    action("bNewRecord")->setVisible(false);
    action("bDuplicateRecord")->setVisible(false);
    QAction *print = action("bPrint");
    // Drops every link from the print action's triggered signal to this object, so only the
    // handler connected on the next line runs on a click.
    disconnect(print, &QAction::triggered, this, nullptr);
    connect(print, &QAction::triggered, this, [this] { runCommand([this] { PrintMessages(); }); });
}

bool TpiInBox::ExecuteRecordDialog(qint64 id, int)
{
    ShowRecordText(
        ScalarText(QStringLiteral("SELECT [Message] FROM [InBox] WHERE [ID]=") + IntToText(id)),
        QStringLiteral("Текстовое сообщение"), panPlugin());
    return false;
}

void TpiInBox::PrintMessage(qint64 id, QPagedPaintDevice &device)
{
    const auto row = OpenQuery(QStringLiteral("SELECT [Subject],[Message] FROM [InBox] WHERE [ID]=") +
                               IntToText(id));
    // An ID with no row prints nothing.
    if (row->eof())
        return;
    PrintTextLines(SplitTextLines(row->field(1).asString()),
                   InitPrintSettings(row->field(0).asString()), device);
}

void TpiInBox::PrintMessages()
{
    PrintSelectedTexts(*this, [this](qint64 id, QPagedPaintDevice &device) {
        PrintMessage(id, device);
    });
}
