#pragma once

#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// The settings of one plain-text print job. Margins are device pixels of the
// printed page, not lengths.
struct TPrintMatrixSettings
{
    QString fontName = QStringLiteral("Courier New");
    int fontSize = 8;
    QString title;
    int orientation = 0; // 0 portrait, 1 landscape
    int copies = 1;
    bool pageByPageCopies = false;
    int topMargin = 400;
    int leftMargin = 180;
    int bottomMargin = 150;
    int rightMargin = 150;
};

// The defaults with the given job title.
TPrintMatrixSettings InitPrintSettings(const QString &title);

// The viewers' rule: landscape when a line, without trailing blanks, is
// longer than the given count of characters.
bool NeedsLandscape(const QStringList &lines, int maxPortraitChars = 118);

// Prints the lines in a fixed-pitch font, never wrapping them: as many lines
// a page as fit between the margins; copies either of the whole text or of
// every page in turn. An empty text still gives one blank page. The device's
// orientation is set from the settings before painting. Returns the number of
// pages printed; throws std::runtime_error when the device cannot be painted.
int PrintTextLines(const QStringList &lines, const TPrintMatrixSettings &settings,
                   QPagedPaintDevice &device);

// Lines per page for the settings on the device (the page height less the
// margins, over the line height).
int LinesPerPage(const TPrintMatrixSettings &settings, QPagedPaintDevice &device);

// Splits a text into lines at CR LF, LF or CR.
QStringList SplitTextLines(const QString &text);

// Writes the lines as a bank text file: Windows-1251, CR LF after each line.
// Throws std::runtime_error when the file cannot be written.
void SaveTextLines(const QString &path, const QStringList &lines);
