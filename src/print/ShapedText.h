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
#include <unordered_map>
#include <vector>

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
    // For a text placed by its glyphs' advances alone (see ShapedTexts),
    // where each character starts, and after them the whole advance; empty
    // for a text measured on a layout.
    std::vector<qreal> offsets;

    bool drawnByGlyphs() const { return !glyphs.isEmpty(); }
};

// The shaped texts of one print job, by font number and text. Most texts of
// a list (names, amounts, dates) are letters of one script, digits and signs
// that the shaper only maps to the font's glyphs and places one after another
// by their advances, with no ligature or kerning pair among them; which pairs
// of characters are such is learnt from the texts the job shapes, and a text
// made only of such pairs is then placed without shaping, with the glyphs
// and places shaping would give it. A long job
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

    struct PlainFont;

private:
    std::shared_ptr<ShapedText> entry(int fontNumber, const QFont &font,
                                      const QFontMetrics &metrics, QPaintDevice *device,
                                      const QString &text);
    const QTextLayout &layOut(int fontNumber, const QFont &font, QPaintDevice *device,
                              const QString &text);

    PlainFont &plainFont(int fontNumber);

    QHash<QPair<int, QString>, std::shared_ptr<ShapedText>> m_texts;
    std::unordered_map<int, std::unique_ptr<PlainFont>> m_plainFonts;
    QPair<int, QString> m_lastKey;
    std::unique_ptr<QTextLayout> m_lastLayout;
};
