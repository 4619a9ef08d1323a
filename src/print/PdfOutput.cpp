#include "print/PdfOutput.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

std::unique_ptr<QPdfWriter> CreatePdfPrinter(const QString &path, const QString &title)
{
    auto writer = std::make_unique<QPdfWriter>(path);
    writer->setResolution(600);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setTitle(title);
    writer->setCreator(QStringLiteral("Taliron"));
    return writer;
}
