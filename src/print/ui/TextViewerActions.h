#pragma once

#include <QStringList>

class QWidget;

// What both text viewers do with their lines.

// Asks for a file and saves the lines there (Windows-1251, CR LF).
void SaveViewerLines(QWidget *parent, const QStringList &lines);
// Shows a print preview of the lines, from which they are printed on a
// printer or into a PDF file: default text settings, title "TALIRON
// DOCUMENT", landscape when a line is longer than 118 characters.
void PrintViewerLines(QWidget *parent, const QStringList &lines);
