// Printing without a printer: plain texts to PDF.
#include "Cli.h"

#include "data/Codepage.h"
#include "print/PdfOutput.h"
#include "print/TextPrinter.h"

#include <QFile>
#include <QPdfWriter>

namespace {

int printText(const QStringList &words)
{
    const CliArgs args(words, {QStringLiteral("pdf"), QStringLiteral("title")});
    args.expectPositional(1, 1);
    const QString out = args.required(QStringLiteral("pdf"));
    QFile file(args.positional().first());
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("cannot read ") + file.fileName());
    // The bytes are decoded as UTF-8 or CP1251 and then split into lines.
    const QStringList lines = SplitTextLines(decodeUtf8OrCp1251(file.readAll()));

    TPrintMatrixSettings settings =
        InitPrintSettings(args.value(QStringLiteral("title"), QStringLiteral("TALIRON DOCUMENT")));
    // The orientation value 1 is what the report below prints as "landscape".
    if (NeedsLandscape(lines))
        settings.orientation = 1;
    int pages = 0;
    {
        // The printer is scoped to this block, so it is destroyed before the file's existence is
        // checked below.
        const auto printer = CreatePdfPrinter(out, settings.title);
        pages = PrintTextLines(lines, settings, *printer);
    }
    // A missing file after printing is reported as a write failure.
    if (!QFile::exists(out))
        throw UserError(QStringLiteral("cannot write ") + out);
    cliOut(QStringLiteral("%1 page(s), %2")
               .arg(pages)
               .arg(settings.orientation == 1 ? QStringLiteral("landscape")
                                              : QStringLiteral("portrait")));
    return 0;
}

const CliRegistration printTextCommand(QStringLiteral("print-text"),
                                       QStringLiteral("print-text --pdf OUT.pdf [--title T] FILE"),
                                       printText);

} // namespace
