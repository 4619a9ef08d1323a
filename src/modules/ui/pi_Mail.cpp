/*
 * Sets up the bank letters list over the mail table, with the new and duplicate commands hidden
 * and printing routed to PrintLetters. Printing and viewing both read a letter's date and body by
 * its id, and show or print the body as text titled with the date.
 */
#include "modules/ui/pi_Mail.h"

#include "data/Query.h"
#include "data/TextUtils.h"
#include "modules/ui/MessageRecords.h"
#include "print/TextPrinter.h"

#include <QAction>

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
    // Removes this object's existing handlers of the print action, so PrintLetters is the only one
    // left.
    disconnect(print, &QAction::triggered, this, nullptr);
    connect(print, &QAction::triggered, this, [this] { runCommand([this] { PrintLetters(); }); });
}

void TpiMail::PrintLetters()
{
    PrintSelectedTexts(*this, [](qint64 id, QPagedPaintDevice &device) {
        const auto row = OpenQuery(QStringLiteral("select maildate, mail from [mail] where id=") +
                                   IntToText(id));
        if (!row->eof())
            PrintTextLines(SplitTextLines(row->field(1).asString()),
                           InitPrintSettings(row->field(0).asString()), device);
    });
}

bool TpiMail::ExecuteRecordDialog(qint64 id, int)
{
    const auto row = OpenQuery(QStringLiteral("select maildate, mail from [mail] where id=") +
                               IntToText(id));
    // A missing letter shows nothing; the dialog returns false either way.
    if (row->eof())
        return false;
    ShowRecordText(row->field(1).asString(), row->field(0).asString(), panPlugin());
    return false;
}
