#pragma once

#include <QString>
#include <memory>

class QPdfWriter;

// A PDF file standing in for a printer: A4, no page margins of its own and
// 600 dots per inch, so device-pixel margins mean what they mean on a
// typical office printer.
std::unique_ptr<QPdfWriter> CreatePdfPrinter(const QString &path, const QString &title);
