/*
 * Prints plain text lines on a paged device in a fixed-pitch font, never wrapping them, and splits
 * or saves such text. The settings first pass through completed, and then the orientation, font
 * and line height are derived from them. LinesPerPage and PrintTextLines count lines per page the
 * same way, so a caller's pagination matches the printout.
 */
#include "print/TextPrinter.h"

#include "data/Codepage.h"

#include <QFont>
#include <QSaveFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// Fills in fields a caller left empty; a size of 0 becomes 6, not the struct's default of 8.
TPrintMatrixSettings completed(TPrintMatrixSettings s)
{
    if (s.fontName.isEmpty())
        s.fontName = QStringLiteral("Courier New");
    if (s.fontSize == 0)
        s.fontSize = 6;
    if (s.copies <= 0)
        s.copies = 1;
    return s;
}

QFont printFont(const TPrintMatrixSettings &s, QPaintDevice &device)
{
    QFont font(s.fontName);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(s.fontSize);
    // The font is rebuilt for the device, so its metrics and drawing follow the device's
    // resolution.
    return QFont(font, &device);
}

int lineHeight(const QFont &font, QPaintDevice &device)
{
    // Kept at least 1, so the divisions by the line height can never divide by zero.
    return qMax(1, QFontMetrics(font, &device).height());
}

} // namespace

TPrintMatrixSettings InitPrintSettings(const QString &title)
{
    TPrintMatrixSettings settings;
    settings.title = title;
    return settings;
}

bool NeedsLandscape(const QStringList &lines, int maxPortraitChars)
{
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    for (const QString &line : lines) {
        // The line is copied because remove changes the string in place. Only trailing blanks are
        // stripped, so leading indentation still counts toward the width.
        if (QString(line).remove(trailing).size() > maxPortraitChars)
            return true;
    }
    return false;
}

int LinesPerPage(const TPrintMatrixSettings &settings, QPagedPaintDevice &device)
{
    const TPrintMatrixSettings s = completed(settings);
    // The orientation is set before the device height is read, because the height depends on it.
    device.setPageOrientation(s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QFont font = printFont(s, device);
    const int usable = device.height() - s.topMargin - s.bottomMargin;
    return qMax(1, usable / lineHeight(font, device));
}

int PrintTextLines(const QStringList &lines, const TPrintMatrixSettings &settings,
                   QPagedPaintDevice &device)
{
    const TPrintMatrixSettings s = completed(settings);
    device.setPageOrientation(s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QFont font = printFont(s, device);
    const int height = lineHeight(font, device);
    const int perPage = qMax(1, (device.height() - s.topMargin - s.bottomMargin) / height);
    // With pageByPageCopies, each page is repeated before the next one. Example: 2 copies of 3
    // pages print 1,1,2,2,3,3 instead of 1,2,3,1,2,3.
    const int pageRepeats = s.pageByPageCopies ? s.copies : 1;
    const int jobRepeats = s.pageByPageCopies ? 1 : s.copies;

    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("the printer cannot be used");
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    const QFontMetrics metrics(font, &device);
    const int ascent = metrics.ascent();
    // Lines are cut by the page edge: what lies beyond it is never laid out,
    // so one huge line costs no more than a full one.
    const int charWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('W')));
    // The count of characters that can reach the page edge, plus one so that a partly visible
    // character is still drawn.
    const qsizetype fits = qMax(1, (device.width() - s.leftMargin) / charWidth + 1);

    int pages = 0;
    for (int r = 0; r < jobRepeats; ++r) {
        qsizetype start = 0;
        // A do-while loop, so an empty list still prints one blank page for each job copy.
        do {
            qsizetype end = start;
            for (int q = 0; q < pageRepeats; ++q) {
                // The painter already has its first page; every later page needs newPage.
                if (pages > 0)
                    device.newPage();
                ++pages;
                // Each repeat of the page starts again from the same first line.
                end = start;
                for (int i = 0; i < perPage && end < lines.size(); ++i, ++end)
                    painter.drawText(s.leftMargin, s.topMargin + i * height + ascent,
                                     lines[end].size() > fits ? lines[end].left(fits)
                                                              : lines[end]);
            }
            start = end;
        } while (start < lines.size());
    }
    painter.end();
    return pages;
}

QStringList SplitTextLines(const QString &text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // Drops the empty element left by a final line break, so "a\nb\n" gives two lines and an empty
    // text gives none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void SaveTextLines(const QString &path, const QStringList &lines)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error((QStringLiteral("cannot write ") + path).toStdString());
    for (const QString &line : lines)
        file.write(toCp1251(line) + "\r\n");
    if (!file.commit())
        throw std::runtime_error((QStringLiteral("cannot write ") + path).toStdString());
}
