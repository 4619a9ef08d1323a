/*
 * Shows a row's text in a modal viewer and prints the module's selected rows once the printer
 * dialog is accepted, reporting std::runtime_error in an error box.
 */
#include "modules/ui/MessageRecords.h"

#include "modules/ui/CustDataPlug.h"
#include "print/ui/dg_Text.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

void ShowRecordText(const QString &text, const QString &caption, QWidget *parent)
{
    TdgText viewer(text, parent);
    viewer.setWindowTitle(caption);
    viewer.exec();
}

void PrintSelectedTexts(TCustomDataPlugin &module,
                        const std::function<void(qint64 id, QPagedPaintDevice &device)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, module.panPlugin());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // Every selected id is drawn on the same printer; an exception stops the rows still left.
        module.ForEachSelected([&print, &printer](qint64 id) { print(id, printer); });
    } catch (const std::runtime_error &e) {
        QMessageBox::critical(module.panPlugin(), QStringLiteral("Печать"),
                              QString::fromUtf8(e.what()));
    }
}
