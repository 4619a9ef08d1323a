#include "print/ShapedText.h"

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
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

// The script a text is shaped in, when it is one the shaper treats a pair
// of characters at a time in (Latin, Cyrillic, Greek) or none (digits, signs
// and blanks alone); −1 for any other text. Characters common to all scripts
// are shaped in the script of the letters around them, so a text of letters
// of two scripts, or with marks or format characters, is left to the shaper.
int plainScript(const QString &text)
{
    int script = QChar::Script_Common;
    for (const QChar c : text) {
        if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format)
            return -1;
        const QChar::Script s = c.script();
        if (s == QChar::Script_Common)
            continue;
        if ((s != QChar::Script_Latin && s != QChar::Script_Cyrillic && s != QChar::Script_Greek) ||
            (script != QChar::Script_Common && script != s))
            return -1;
        script = s;
    }
    return script;
}

quint64 pairKey(int script, QChar first, QChar second)
{
    return (quint64(quint32(script)) << 32) | (quint32(first.unicode()) << 16) | second.unicode();
}

enum class Placement { Placed, KnownShaped, Unknown };

} // namespace

// What the job has learnt of one font's glyphs placed without shaping.
struct ShapedTexts::PlainFont
{
    struct Glyph
    {
        quint32 index = 0; // 0: the face has no glyph of its own for the character
        qreal advance = 0;
    };

    // The face the font's own glyphs are drawn from, with the line's ascent
    // and descent; taken from the first text shaped in the font.
    QRawFont face;
    qreal ascent = 0;
    qreal descent = 0;
    QHash<char16_t, Glyph> glyphs;
    // By pairKey: how far the shaper moves the second glyph of the pair from
    // where the first one's advance ends (kerning), when it leaves both
    // glyphs as the face maps them; NaN when it joins, swaps or replaces them,
    // or when the texts it was seen in disagree (NaN stays NaN).
    QHash<quint64, qreal> pairs;
    // The face's texts do not end where their glyphs' advances do: none is
    // placed without shaping.
    bool ruledOut = false;

    const Glyph &glyph(QChar c)
    {
        const auto it = glyphs.constFind(c.unicode());
        if (it != glyphs.constEnd())
            return *it;
        Glyph g;
        const QList<quint32> indexes = face.glyphIndexesForString(QString(c));
        if (indexes.size() == 1 && indexes.front() != 0) {
            g.index = indexes.front();
            g.advance = face.advancesForGlyphIndexes(indexes).front().x();
        }
        return *glyphs.insert(c.unicode(), g);
    }

    // The text's glyphs placed one after another by their advances and the
    // kerning of each pair, when the shaper is known to leave every pair of
    // its characters so.
    Placement place(int script, const QString &text, ShapedText &out)
    {
        if (ruledOut || !face.isValid())
            return Placement::Unknown;
        std::vector<qreal> offsets(size_t(text.size()) + 1);
        qreal x = 0;
        Placement failed = Placement::Placed;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const Glyph &g = glyph(text[i]);
            if (g.index == 0)
                return Placement::KnownShaped;
            if (i > 0) {
                const auto it = pairs.constFind(pairKey(script, text[i - 1], text[i]));
                if (it == pairs.constEnd())
                    failed = Placement::Unknown;
                else if (qIsNaN(*it))
                    return Placement::KnownShaped;
                else
                    x += *it;
            }
            offsets[size_t(i)] = x;
            x += g.advance;
        }
        if (failed != Placement::Placed)
            return failed;
        offsets.back() = x;
        out.width = qRound(x);
        out.cell = QRectF(0, -ascent, x, ascent + descent);
        out.glyphsPending = true;
        out.offsets = std::move(offsets);
        return Placement::Placed;
    }

    // What the shaper did to the pairs of a text it laid out on one line.
    void learn(int script, const QString &text, const QTextLayout &layout)
    {
        const QTextLine line = layout.lineAt(0);
        const QList<QGlyphRun> runs = line.glyphRuns();
        if (runs.size() != 1)
            return;
        const QGlyphRun &run = runs.front();
        if (!face.isValid()) {
            face = run.rawFont();
            ascent = line.ascent();
            descent = line.descent();
        }
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const qsizetype n = text.size();
        // The glyphs are drawn from the start of the baseline, as place puts them.
        if (run.rawFont() != face || line.ascent() != ascent || line.descent() != descent ||
            indexes.size() != n || positions.front() != QPointF(0, ascent))
            return;
        const auto own = [&](qsizetype i) {
            const quint32 index = glyph(text[i]).index;
            return index != 0 && index == indexes[i] && positions[i].y() == ascent;
        };
        if (own(n - 1) &&
            positions[n - 1].x() + glyph(text[n - 1]).advance != line.cursorToX(int(n))) {
            ruledOut = true;
            return;
        }
        for (qsizetype i = 0; i + 1 < n; ++i) {
            const qreal kerning = own(i) && own(i + 1) ? positions[i + 1].x() - positions[i].x() -
                                                             glyph(text[i]).advance
                                                       : qQNaN();
            const quint64 key = pairKey(script, text[i], text[i + 1]);
            const auto it = pairs.find(key);
            if (it == pairs.end())
                pairs.insert(key, kerning);
            else if (*it != kerning)
                *it = qQNaN();
        }
    }

    // The glyphs of a text that place placed, where it placed them.
    void takeGlyphs(const QString &text, ShapedText &out)
    {
        QList<quint32> indexes;
        QList<QPointF> positions;
        indexes.reserve(text.size());
        positions.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            indexes.append(glyph(text[i]).index);
            positions.append(QPointF(out.offsets[size_t(i)], 0));
        }
        out.glyphs.setRawFont(face);
        out.glyphs.setGlyphIndexes(indexes);
        out.glyphs.setPositions(positions);
        out.glyphsPending = false;
    }
};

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
    const int script = byGlyphs ? plainScript(text) : -1;
    const Placement placement =
        script >= 0 ? plainFont(fontNumber).place(script, text, *shaped) : Placement::KnownShaped;
    if (placement != Placement::Placed) {
        if (!byGlyphs || !measureLine(layOut(fontNumber, font, device, text), text, *shaped))
            shaped->width = metrics.horizontalAdvance(text);
        else if (placement == Placement::Unknown)
            plainFont(fontNumber).learn(script, text, *m_lastLayout);
    }
    m_texts.insert(key, shaped);
    return shaped;
}

ShapedTexts::PlainFont &ShapedTexts::plainFont(int fontNumber)
{
    std::unique_ptr<PlainFont> &font = m_plainFonts[fontNumber];
    if (!font)
        font = std::make_unique<PlainFont>();
    return *font;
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
    if (shaped->glyphsPending && !shaped->offsets.empty())
        plainFont(fontNumber).takeGlyphs(text, *shaped);
    else if (shaped->glyphsPending)
        takeGlyphs(layOut(fontNumber, font, device, text), *shaped);
    return shaped;
}
