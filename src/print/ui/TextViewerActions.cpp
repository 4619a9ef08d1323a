#include "print/ui/TextViewerActions.h"

#include "print/TextPrinter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>

void SaveViewerLines(QWidget *parent, const QStringList &lines)
{
    QFileDialog dialog(parent, QStringLiteral("Сохранить сообщение в файле"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    dialog.setNameFilters({QStringLiteral("Text files (*.txt *.TXT)"), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        SaveTextLines(dialog.selectedFiles().first(), lines);
    } catch (const std::exception &e) {
        QMessageBox::critical(parent, QStringLiteral("Ошибка"), QString::fromUtf8(e.what()));
    }
}

void PrintViewerLines(QWidget *parent, const QStringList &lines)
{
    TPrintMatrixSettings settings = InitPrintSettings(QStringLiteral("TALIRON DOCUMENT"));
    if (NeedsLandscape(lines))
        settings.orientation = 1;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(settings.title);
    printer.setPageOrientation(settings.orientation == 1 ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
    printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [&lines, &settings](QPrinter *target) {
                         // The number of copies chosen in the dialog is not used.
                         target->setCopyCount(1);
                         PrintTextLines(lines, settings, *target);
                     });
    preview.exec();
}
