#pragma once

#include <QString>

// What poppler reads from a PDF file the program wrote.

// The text as pdftotext reads it, blanks and line ends folded to one blank,
// so a wrapped line still reads as one sentence.
QString PdfText(const QString &path);
// The page count pdfinfo reports; 0 when it cannot read the file.
int PdfPages(const QString &path);
