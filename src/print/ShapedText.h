#pragma once

// Texts of a print job shaped once: the layout measures a text and the page
// draws it from the same glyphs, and a text that comes back (captions,
// statuses, dates) is found again instead of shaped again.

#include <QGlyphRun>
#include <QHash>
#include <QPair>
#include <QRectF>
#include <QString>
#include <memory>

class QFont;
class QFontMetrics;
class QPaintDevice;
class QTextLayout;

// One text shaped in one font for one device.
struct ShapedText
{
    // The advance in whole pixels, as QFontMetrics::horizontalAdvance gives it.
    int width = 0;
    // The glyphs, placed from the start of the baseline. Empty when the text
    // is to be drawn as text (QPainter::drawText): it has control characters,
    // right-to-left letters or glyphs of several fonts, or the font draws lines
    // (underline, strike-out) of its own.
    QGlyphRun glyphs;
    // The text's cell from the start of the baseline: the exact advance, the
    // font's ascent above and descent below; an opaque background fills it.
    QRectF cell;
    // Measured on a layout whose glyphs are not taken yet (a text that is
    // only measured, as one too long for its line, never needs them).
    bool glyphsPending = false;

    bool drawnByGlyphs() const { return !glyphs.isEmpty(); }
};

// The shaped texts of one print job, by font number and text. A long job
// brings ever new texts (names, amounts), each shaped once; the ones that come
// back are found again soon, so a small table started again when full keeps
// the memory flat. A text taken from it stays valid after the table lets it go.
class ShapedTexts
{
public:
    ShapedTexts();
    ~ShapedTexts();
    ShapedTexts(const ShapedTexts &) = delete;
    ShapedTexts &operator=(const ShapedTexts &) = delete;

    // The text in the font (fontNumber names the font in the table), with
    // its width; the device is the one the text is measured and drawn for.
    // Never null.
    std::shared_ptr<const ShapedText> shape(int fontNumber, const QFont &font,
                                            const QFontMetrics &metrics, QPaintDevice *device,
                                            const QString &text);
    // The same with its glyphs, for a text that is going to be drawn; cheap
    // right after shape was called for it.
    std::shared_ptr<const ShapedText> shapeForDrawing(int fontNumber, const QFont &font,
                                                      const QFontMetrics &metrics,
                                                      QPaintDevice *device, const QString &text);
    // The one-line layout the last shape call made for this text in this
    // font, or null: a text too long for its line is measured prefix by
    // prefix on it instead of being shaped again. Valid until the next call.
    const QTextLayout *lastLayout(int fontNumber, const QString &text) const;

private:
    std::shared_ptr<ShapedText> entry(int fontNumber, const QFont &font,
                                      const QFontMetrics &metrics, QPaintDevice *device,
                                      const QString &text);
    const QTextLayout &layOut(int fontNumber, const QFont &font, QPaintDevice *device,
                              const QString &text);

    QHash<QPair<int, QString>, std::shared_ptr<ShapedText>> m_texts;
    QPair<int, QString> m_lastKey;
    std::unique_ptr<QTextLayout> m_lastLayout;
};
