#include "print/ShapedText.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr qsizetype kShapedTextsKept = 4096;

// A text laid out left to right on one line, with no character a layout
// treats in its own way (breaks, tabs, soft hyphens, direction marks), so
// that its glyphs, advance and cell are those QPainter::drawText gives it.
bool drawableByGlyphs(const QFont &font, const QString &text)
{
    if (font.underline() || font.strikeOut() || font.overline())
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || c.isSurrogate())
            return true;
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirNSM:
        case QChar::DirBN:
        case QChar::DirWS:
        case QChar::DirON:
            return false;
        default:
            return true;
        }
    });
}

// The width and cell of a text that drawableByGlyphs allows, from its
// layout on one line: false when the line does not hold the whole text.
bool measureLine(const QTextLayout &layout, const QString &text, ShapedText &out)
{
    const QTextLine line = layout.lineAt(0);
    if (!line.isValid() || line.textLength() != text.size())
        return false;
    const qreal ascent = line.ascent();
    // The line's advance leaves out blanks at its end; only then is the
    // cursor after the text asked (which walks the line again).
    const qreal advance =
        text.back().isSpace() ? line.cursorToX(int(text.size())) : line.horizontalAdvance();
    out.width = qRound(advance);
    out.cell = QRectF(0, -ascent, advance, ascent + line.descent());
    out.glyphsPending = true;
    return true;
}

// The glyphs of a measured text when they are all of one font; else none,
// and the text is drawn as text.
void takeGlyphs(const QTextLayout &layout, ShapedText &out)
{
    out.glyphsPending = false;
    const QTextLine line = layout.lineAt(0);
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() != 1)
        return;
    // The layout places the baseline at the line's ascent; the glyphs are
    // kept from the baseline (positions are multiples of 1/64, so exact).
    const qreal ascent = line.ascent();
    QList<QPointF> positions = runs.front().positions();
    for (QPointF &p : positions)
        p.ry() -= ascent;
    out.glyphs = runs.front();
    out.glyphs.setPositions(positions);
}

} // namespace

ShapedTexts::ShapedTexts() = default;

ShapedTexts::~ShapedTexts() = default;

const QTextLayout *ShapedTexts::lastLayout(int fontNumber, const QString &text) const
{
    return m_lastLayout && m_lastKey.first == fontNumber && m_lastKey.second == text
               ? m_lastLayout.get()
               : nullptr;
}

const QTextLayout &ShapedTexts::layOut(int fontNumber, const QFont &font, QPaintDevice *device,
                                       const QString &text)
{
    if (const QTextLayout *last = lastLayout(fontNumber, text))
        return *last;
    m_lastLayout = std::make_unique<QTextLayout>(text, font, device);
    m_lastLayout->beginLayout();
    m_lastLayout->createLine();
    m_lastLayout->endLayout();
    m_lastKey = {fontNumber, text};
    return *m_lastLayout;
}

std::shared_ptr<ShapedText> ShapedTexts::entry(int fontNumber, const QFont &font,
                                               const QFontMetrics &metrics, QPaintDevice *device,
                                               const QString &text)
{
    const QPair<int, QString> key(fontNumber, text);
    const auto it = m_texts.constFind(key);
    if (it != m_texts.constEnd())
        return *it;
    if (m_texts.size() >= kShapedTextsKept)
        m_texts.clear();
    auto shaped = std::make_shared<ShapedText>();
    const bool byGlyphs = device && drawableByGlyphs(font, text);
    if (!byGlyphs || !measureLine(layOut(fontNumber, font, device, text), text, *shaped))
        shaped->width = metrics.horizontalAdvance(text);
    m_texts.insert(key, shaped);
    return shaped;
}

std::shared_ptr<const ShapedText> ShapedTexts::shape(int fontNumber, const QFont &font,
                                                     const QFontMetrics &metrics,
                                                     QPaintDevice *device, const QString &text)
{
    static const auto empty = std::make_shared<const ShapedText>();
    if (text.isEmpty())
        return empty;
    return entry(fontNumber, font, metrics, device, text);
}

std::shared_ptr<const ShapedText> ShapedTexts::shapeForDrawing(int fontNumber, const QFont &font,
                                                               const QFontMetrics &metrics,
                                                               QPaintDevice *device,
                                                               const QString &text)
{
    if (text.isEmpty())
        return shape(fontNumber, font, metrics, device, text);
    const std::shared_ptr<ShapedText> shaped = entry(fontNumber, font, metrics, device, text);
    if (shaped->glyphsPending)
        takeGlyphs(layOut(fontNumber, font, device, text), *shaped);
    return shaped;
}
