// The layout objects of a print template: the drawing context, runs,
// paragraphs, tables and sections, each measuring, placing and drawing itself.
// The print job that feeds them values and pages is in FishProcessor.cpp.
#include "print/FishLayout.h"

#include "data/WindowsColor.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

int half(int n)
{
    return n / 2;
}

int rest(int n)
{
    return n - n / 2;
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool hasLineBreak(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isLineBreak);
}

// A template colour 0x00BBGGRR. Values with a high byte (system colours,
// "none") are not RGB; the caller decides what they mean.
bool isRgb(int color)
{
    return (quint32(color) & 0xFF000000u) == 0;
}

// QPainter takes a pen or brush as a change of state even when it is the one
// it has; the PDF engine then writes it into the page again.
void setPen(QPainter &painter, const QPen &pen)
{
    if (painter.pen() != pen)
        painter.setPen(pen);
}

void setBrush(QPainter &painter, const QBrush &brush)
{
    if (painter.brush() != brush)
        painter.setBrush(brush);
}

// The widths of a text's prefixes in one font, each as
// QFontMetrics::horizontalAdvance(text, n) measures it. That call shapes the
// whole text again for every n; here the text is shaped once (or its layout
// is taken from the shaping that measured the whole text) and a prefix's
// width is where a cursor after it stands. Texts with control characters
// (line breaks, tabs), which a layout treats in its own way, are measured by
// the font's metrics.
class PrefixWidths
{
public:
    PrefixWidths(const QFont &font, const QFontMetrics &metrics, QPaintDevice *device,
                 const QString &text, const std::vector<qreal> &offsets, const QTextLayout *shaped)
        : m_metrics(metrics), m_text(text), m_offsets(offsets)
    {
        if (!m_offsets.empty())
            return;
        if (shaped) {
            m_line = shaped->lineAt(0);
            m_shaped = m_line.isValid() && m_line.textLength() == text.size();
            return;
        }
        const bool plain = device && std::none_of(text.begin(), text.end(), [](QChar c) {
                               return c.unicode() < 0x20 || c == QChar::LineSeparator ||
                                      c == QChar::ParagraphSeparator;
                           });
        if (!plain)
            return;
        QTextLayout &layout = m_layout.emplace(text, font, device);
        layout.beginLayout();
        m_line = layout.createLine();
        layout.endLayout();
        m_shaped = m_line.isValid() && m_line.textLength() == text.size();
    }

    int operator()(int n) const
    {
        if (!m_offsets.empty())
            return qRound(m_offsets[size_t(n)]);
        return m_shaped ? qRound(m_line.cursorToX(n)) : m_metrics.horizontalAdvance(m_text, n);
    }

    // A prefix length whose width is near x, to start the search from; 0
    // when there is no layout to ask.
    int near(int x) const
    {
        if (!m_offsets.empty())
            return int(std::lower_bound(m_offsets.begin(), m_offsets.end(), qreal(x)) -
                       m_offsets.begin());
        return m_shaped ? m_line.xToCursor(x) : 0;
    }

private:
    const QFontMetrics &m_metrics;
    const QString &m_text;
    // Where each character starts, for a text placed without a layout.
    const std::vector<qreal> &m_offsets;
    std::optional<QTextLayout> m_layout;
    QTextLine m_line;
    bool m_shaped = false;
};

} // namespace

int MulDiv(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return -1;
    const qint64 p = a * b;
    qint64 q = p / c;
    const qint64 r = p % c;
    // Round half away from zero.
    if (2 * std::abs(r) >= std::abs(c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return int(std::clamp<qint64>(q, INT_MIN / 2, INT_MAX / 2));
}

QString FishDrawOp::toLine() const
{
    static const char *const kinds[] = {"text", "picture", "line", "rect"};
    QString line = QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(page)
                       .arg(QLatin1String(kinds[int(kind)]))
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height());
    if (kind == Kind::Text)
        line += u' ' + text;
    return line;
}

// ---- drawing context

int TFishInfo::X(qint64 n) const
{
    return n == 0 ? 0 : MulDiv(n, m_px, 10000) + 1;
}

int TFishInfo::Y(qint64 n) const
{
    return n == 0 ? 0 : MulDiv(n, m_py, 10000) + 1;
}

int TFishInfo::FX(qint64 n) const
{
    return n == 0 ? 0 : MulDiv(n, m_tx, 100000) + 1;
}

int TFishInfo::FY(qint64 n) const
{
    return n == 0 ? 0 : MulDiv(n, m_ty, 100000) + 1;
}

// A run may name a font the template does not have; it then gets the fallback
// font kept after the template's fonts.
const QFont &TFishInfo::font(int index) const
{
    const size_t i =
        index >= 0 && size_t(index) + 1 < m_fonts.size() ? size_t(index) : m_fonts.size() - 1;
    return m_fonts[i].font;
}

const QFontMetrics &TFishInfo::metrics(int index) const
{
    const size_t i =
        index >= 0 && size_t(index) + 1 < m_fonts.size() ? size_t(index) : m_fonts.size() - 1;
    return m_fonts[i].metrics;
}

const TFishFont &TFishInfo::fishFont(int index) const
{
    const size_t i =
        index >= 0 && size_t(index) + 1 < m_fonts.size() ? size_t(index) : m_fonts.size() - 1;
    return m_fonts[i].fish;
}

const TFishReturn *TFishInfo::value(int fieldIndex) const
{
    if (!m_data || fieldIndex < 0 || size_t(fieldIndex) >= m_data->returns.size())
        return nullptr;
    return &m_data->returns[size_t(fieldIndex)];
}

std::shared_ptr<const ShapedText> TFishInfo::shape(int font, const QString &text)
{
    return m_shapedTexts.shape(font, this->font(font), metrics(font), m_device, text);
}

std::shared_ptr<const ShapedText> TFishInfo::shapeForDrawing(int font, const QString &text)
{
    return m_shapedTexts.shapeForDrawing(font, this->font(font), metrics(font), m_device, text);
}

void TFishInfo::drawText(int x, int baseline, const TFishPart &part)
{
    const TFishFont &f = fishFont(part.m_font);
    const int color = part.m_color >= 0 ? part.m_color : f.color;
    const QColor ink = isRgb(color) ? ColorFromWindows(color) : QColor(Qt::black);
    if (part.m_shaped && part.m_shaped->drawnByGlyphs()) {
        const QPointF origin(x, baseline);
        const QRectF cell = part.m_shaped->cell.translated(origin);
        const QColor background = isRgb(f.background) ? ColorFromWindows(f.background) : QColor();
        if (background.isValid() &&
            std::any_of(m_pendingTexts.begin(), m_pendingTexts.end(),
                        [&cell](const PendingText &t) { return t.reach.intersects(cell); }))
            drawPendingTexts();
        // A glyph's ink is taken to stay within a line's height of its
        // text's cell (accents, descenders, slanted letters all do).
        const qreal margin = metrics(part.m_font).height();
        m_pendingTexts.push_back({origin, part.m_shaped, ink, background,
                                  cell.adjusted(-margin, -margin, margin, margin)});
    } else {
        drawPendingTexts();
        m_painter->setFont(font(part.m_font));
        m_painter->setPen(ink);
        if (isRgb(f.background)) {
            m_painter->setBackgroundMode(Qt::OpaqueMode);
            m_painter->setBackground(ColorFromWindows(f.background));
        }
        m_painter->drawText(QPoint(x, baseline), part.m_text);
        m_painter->setBackgroundMode(Qt::TransparentMode);
    }
    if (m_operations)
        m_operations->push_back(
            {m_page, FishDrawOp::Kind::Text,
             QRect(x, baseline - part.m_ascent, part.width(), part.m_ascent + part.m_descent),
             part.m_text});
}

void TFishInfo::drawPendingTexts()
{
    if (m_pendingTexts.empty())
        return;
    // Pen and brush are set only when they change: the PDF engine writes
    // each change into the page.
    setPen(*m_painter, QPen(Qt::NoPen));
    for (const PendingText &t : m_pendingTexts)
        if (t.background.isValid()) {
            setBrush(*m_painter, t.background);
            m_painter->drawRect(t.shaped->cell.translated(t.origin));
        }
    // Neighbouring texts of one font and colour go out as one run of glyphs,
    // each glyph where its own text put it.
    QList<quint32> indexes;
    QList<QPointF> positions;
    for (size_t first = 0; first < m_pendingTexts.size();) {
        const PendingText &lead = m_pendingTexts[first];
        const QRawFont rawFont = lead.shaped->glyphs.rawFont();
        size_t end = first + 1;
        while (end < m_pendingTexts.size() && m_pendingTexts[end].ink == lead.ink &&
               m_pendingTexts[end].shaped->glyphs.rawFont() == rawFont)
            ++end;
        setPen(*m_painter, QPen(lead.ink));
        if (end == first + 1) {
            m_painter->drawGlyphRun(lead.origin, lead.shaped->glyphs);
        } else {
            indexes.clear();
            positions.clear();
            for (size_t i = first; i < end; ++i) {
                const QGlyphRun &glyphs = m_pendingTexts[i].shaped->glyphs;
                indexes += glyphs.glyphIndexes();
                for (const QPointF &p : glyphs.positions())
                    positions.append(p + m_pendingTexts[i].origin);
            }
            QGlyphRun run;
            run.setRawFont(rawFont);
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            m_painter->drawGlyphRun(QPointF(0, 0), run);
        }
        first = end;
    }
    m_pendingTexts.clear();
}

void TFishInfo::drawPicture(const QRect &box, const QImage &picture)
{
    drawPendingTexts();
    if (!picture.isNull() && box.width() > 0 && box.height() > 0)
        m_painter->drawImage(box, picture);
    if (m_operations)
        m_operations->push_back({m_page, FishDrawOp::Kind::Picture, box, {}});
}

void TFishInfo::addBorderLine(int x1, int y1, int x2, int y2)
{
    // The end point is not drawn, as with a line of the printer canvas.
    if (x1 == x2 && y2 > y1)
        m_borderLines.emplace_back(x1, y1, x2, y2 - 1);
    else if (y1 == y2 && x2 > x1)
        m_borderLines.emplace_back(x1, y1, x2 - 1, y2);
    if (m_operations)
        m_operations->push_back(
            {m_page, FishDrawOp::Kind::Line, QRect(x1, y1, x2 - x1, y2 - y1), {}});
}

void TFishInfo::addBorderBar(int left, int top, int right, int bottom)
{
    const QRect box(left, top, right - left, bottom - top);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    m_borderBars.push_back(box);
    if (m_operations)
        m_operations->push_back({m_page, FishDrawOp::Kind::Rect, box, {}});
}

void TFishInfo::drawBorders()
{
    drawPendingTexts();
    // Each line and bar is a path of its own: a viewer draws a lone thin
    // rectangle or line at least one dot wide, which it would not do for one
    // path of many.
    if (!m_borderBars.empty()) {
        setPen(*m_painter, QPen(Qt::NoPen));
        setBrush(*m_painter, QBrush(Qt::black));
        for (const QRect &bar : m_borderBars)
            m_painter->drawRect(bar);
        m_borderBars.clear();
    }
    if (!m_borderLines.empty()) {
        setPen(*m_painter, QPen(Qt::black, 1));
        for (const QLine &line : m_borderLines)
            m_painter->drawLine(line);
        m_borderLines.clear();
    }
}

TFishInfoPrint::TFishInfoPrint(QPagedPaintDevice &device, QPainter &painter,
                               const std::vector<TFishFont> &fonts)
{
    m_painter = &painter;
    m_device = &device;
    m_px = MulDiv(10000, device.logicalDpiX(), 2540);
    m_py = MulDiv(10000, device.logicalDpiY(), 2540);
    m_tx = MulDiv(10000, device.logicalDpiX(), 1440);
    m_ty = MulDiv(10000, device.logicalDpiY(), 1440);
    m_fonts.reserve(fonts.size() + 1);
    auto add = [&](const TFishFont &f) {
        QFont font(f.face);
        font.setPointSize(f.size > 0 ? std::min(f.size, 1000) : 10);
        font.setWeight((f.style & 1) ? QFont::Bold : QFont::Normal);
        font.setItalic(f.style & 2);
        font.setUnderline(f.style & 4);
        font.setStrikeOut(f.style & 8);
        m_fonts.push_back({f, font, QFontMetrics(font, &device)});
    };
    for (const TFishFont &f : fonts)
        add(f);
    add(TFishFont{QStringLiteral("Arial"), 10, 0, 204, 0, 0xFFFFFF});
}

// ---- runs and paragraphs

void TFishPart::Draw(TFishInfo &info)
{
    const int x = info.m_x + m_x;
    const int y = info.m_y + m_baseline;
    if (m_isPicture) {
        const int h = info.Y(m_pictureHeight);
        info.drawPicture(QRect(x, y - h, info.X(m_pictureWidth), h), m_picture);
    } else if (!m_text.isEmpty()) {
        info.drawText(x, y, *this);
    }
}

bool TFishText::IsEmpty() const
{
    return std::all_of(m_parts.begin(), m_parts.end(),
                       [](const TFishPart &p) { return p.IsEmpty(); });
}

bool TFishText::printsNothing(const TFishData *data) const
{
    for (const TFishPart &p : m_parts) {
        if (p.m_isPicture || !p.m_text.isEmpty())
            return false;
        if (p.m_fieldIndex >= 0 && data && size_t(p.m_fieldIndex) < data->returns.size() &&
            !data->returns[size_t(p.m_fieldIndex)].text.isEmpty())
            return false;
    }
    return true;
}

// Characters of text that fit into room pixels (see Measure): the line ends at
// a line break, or after the last blank before the first character that does
// not fit. Widths grow with the prefix, so the first overflowing prefix is found
// by halving instead of measuring every prefix, and the layout's own guess of
// the prefix that fits narrows the range first.
int TFishText::breakPosition(const TFishInfo &info, int font, const QString &text,
                             const ShapedText &shaped, int room) const
{
    const PrefixWidths width(info.font(font), info.metrics(font), info.m_device, text,
                             shaped.offsets, info.shapedLayout(font, text));
    const int length = int(text.size());
    int lineBreak = length + 1; // 1-based position of the first line break
    for (int p = 1; p <= length; ++p)
        if (isLineBreak(text[p - 1])) {
            lineBreak = p;
            break;
        }
    int lo = 1, hi = lineBreak; // first p in [1, lineBreak) whose prefix is too wide
    // The guess and its neighbour on the other side of the room; as widths
    // grow with the prefix, each answer narrows the range soundly.
    if (const int g = width.near(room); g >= lo && g < hi) {
        if (width(g) > room) {
            hi = g;
            if (g - 1 >= lo && width(g - 1) <= room)
                lo = g;
        } else {
            lo = g + 1;
            if (g + 1 < hi && width(g + 1) > room)
                hi = g + 1;
        }
    }
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (width(mid) > room)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int stop = lo;
    if (stop == lineBreak && lineBreak <= length)
        return stop - 1;
    const int blankLimit = std::min(stop, length);
    const int lastBlank = int(text.left(blankLimit).lastIndexOf(u' ')) + 1;
    return lastBlank > 0 ? lastBlank : stop - 1;
}

// Every layout starts from the template's runs, so a section printed again
// keeps the line breaks of its texts.
void TFishText::prepareRuns(TFishInfo &info)
{
    // Neighbouring literal runs of one font are joined first.
    m_lines.clear();
    m_lines.reserve(m_parts.size());
    for (const TFishPart &p : m_parts) {
        if (!m_lines.empty() && p.m_fieldIndex == -1 && !p.m_isPicture) {
            TFishPart &prev = m_lines.back();
            if (prev.m_fieldIndex == -1 && !prev.m_isPicture && prev.m_font == p.m_font) {
                prev.m_text += p.m_text;
                continue;
            }
        }
        m_lines.push_back(p);
    }
    for (TFishPart &p : m_lines)
        if (p.m_fieldIndex >= 0) {
            const TFishReturn *v = info.value(p.m_fieldIndex);
            p.m_text = v ? v->text : QString();
            p.m_color = v ? v->color : 0;
        }
}

void TFishText::Measure(TFishInfo &info, int width)
{
    m_width = width;
    m_height = 0;
    prepareRuns(info);

    const int limit = width - info.X(qint64(m_leftIndent) + m_rightIndent);
    int used = info.X(m_firstLineIndent);
    int curX = info.X(m_leftIndent) + used;
    int curY = info.FY(m_spaceBefore);
    int line = 0;
    int maxAscent = 0, maxDescent = 0;
    size_t lineFirst = 0;

    auto finishLine = [&](size_t last) {
        curY += maxAscent;
        int h = info.FY(m_lineSpacing) + maxAscent + maxDescent;
        if (line == 0)
            h += info.FY(m_spaceBefore);
        if (last + 1 == m_lines.size())
            h += info.FY(m_spaceAfter);
        int offset = 0;
        const int align = m_alignment & 0xFF;
        if (align == 2)
            offset = int(std::lrint((limit - used) / 2.0)); // halves to even
        else if (align == 1)
            offset = limit - used;
        for (size_t k = lineFirst; k <= last; ++k) {
            m_lines[k].m_baseline = curY;
            m_lines[k].m_x += offset;
        }
        used = 0;
        m_height += h;
        curY += info.FY(m_lineSpacing) + maxDescent;
        ++line;
        maxAscent = maxDescent = 0;
        lineFirst = last + 1;
        curX = info.X(m_leftIndent);
    };

    for (size_t i = 0; i < m_lines.size(); ++i) {
        TFishPart &run = m_lines[i];
        run.m_x = curX;
        int ascent, descent, w;
        if (run.m_isPicture) {
            ascent = info.Y(run.m_pictureHeight);
            descent = 0;
            w = info.X(run.m_pictureWidth);
            // A picture is never split; one that does not fit after other runs
            // starts the next line.
            if (limit < used + w && i > lineFirst) {
                finishLine(i - 1);
                --i;
                continue;
            }
        } else {
            const QFontMetrics &fm = info.metrics(run.m_font);
            ascent = fm.ascent();
            descent = fm.descent();
            run.m_shaped = info.shape(run.m_font, run.m_text);
            w = run.m_shaped->width;
        }
        run.m_ascent = ascent;
        run.m_descent = descent;
        run.m_width = w;
        maxAscent = std::max(maxAscent, ascent);
        maxDescent = std::max(maxDescent, descent);

        const bool lineBreak = !run.m_isPicture && hasLineBreak(run.m_text);
        if (run.m_isPicture || run.m_text.isEmpty() || (limit >= used + w && !lineBreak)) {
            if (!run.m_isPicture)
                run.m_shaped = info.shapeForDrawing(run.m_font, run.m_text);
            used += w;
            curX += w;
            continue;
        }
        int k = breakPosition(info, run.m_font, run.m_text, *run.m_shaped, limit - used);
        if (k >= run.m_text.size()) { // the whole text fits after all
            run.m_shaped = info.shapeForDrawing(run.m_font, run.m_text);
            used += w;
            curX += w;
            continue;
        }
        // At least one character per line, or the layout would never end.
        if (k == 0 && i == lineFirst && !isLineBreak(run.m_text[0]))
            k = 1;
        QString after = run.m_text.mid(k);
        // The break characters are dropped even when nothing follows them, so a
        // text ending with a line break gives an empty last line.
        if (after.startsWith(u'\r'))
            after.remove(0, 1);
        if (after.startsWith(u'\n'))
            after.remove(0, 1);
        TFishPart next;
        next.m_font = run.m_font;
        next.m_text = after;
        next.m_fieldIndex = run.m_fieldIndex == -1 ? -1 : -2;
        next.m_color = run.m_color;
        run.m_text.truncate(k);
        run.m_shaped = info.shapeForDrawing(run.m_font, run.m_text);
        run.m_width = run.m_shaped->width;
        used += run.m_width;
        m_lines.insert(m_lines.begin() + qsizetype(i) + 1, std::move(next));
        finishLine(i);
    }
    if (lineFirst < m_lines.size())
        finishLine(m_lines.size() - 1);
}

void TFishText::Place(int x, int y)
{
    for (TFishPart &p : m_lines)
        p.Place(x, y);
}

void TFishText::Draw(TFishInfo &info)
{
    for (TFishPart &p : m_lines)
        p.Draw(info);
    info.m_lastBorder = -1;
}

// ---- tables

void TFishCell::Measure(TFishInfo &info, int width)
{
    m_width = width;
    const int inner = m_table->m_padding <= 0 ? width - 2 : width - 2 * info.X(m_table->m_padding);
    int sum = 0;
    for (auto &p : m_paragraphs) {
        p->Measure(info, inner);
        sum += p->height();
    }
    m_height = sum + info.FY(m_table->m_thickest[size_t(m_firstRow)]);
}

void TFishCell::Place(int x, int y)
{
    m_x = x;
    m_y = y;
    const TFishInfo &info = *m_table->m_info;
    int sum = 0;
    for (auto &p : m_paragraphs)
        sum += p->height();
    const int border = info.FY(m_table->m_thickest[size_t(m_firstRow)]);
    switch (m_verticalAlignment & 0xFF) {
    case 2:
        y += half(m_height - border - sum);
        break;
    case 3:
        y += border;
        break;
    case 4:
        y += m_height - sum;
        break;
    default:
        break;
    }
    x += m_table->m_padding < 1 ? 1 : info.X(m_table->m_padding);
    for (auto &p : m_paragraphs) {
        p->Place(x, y);
        y += p->height();
    }
}

void TFishCell::Draw(TFishInfo &info)
{
    for (auto &p : m_paragraphs)
        p->Draw(info);
}

void TFishTable::Measure(TFishInfo &info, int width)
{
    m_width = width;
    m_info = &info;
    const int rows = m_rows, columns = m_columns;
    m_columnX.assign(size_t(columns) + 1, 0);
    for (int j = 0; j < columns; ++j)
        m_columnX[size_t(j) + 1] = m_columnX[size_t(j)] + info.X(m_columnWidths[size_t(j)]);

    auto endingAt = std::vector<std::vector<TFishCell *>>(size_t(rows));
    for (auto &cell : m_cells) {
        const int left = info.FX(verticalBorder(cell->m_firstRow, cell->m_firstColumn));
        const int right = info.FX(verticalBorder(cell->m_firstRow, cell->m_lastColumn + 1));
        cell->Measure(info, m_columnX[size_t(cell->m_lastColumn) + 1] -
                                m_columnX[size_t(cell->m_firstColumn)] + half(right) - rest(left));
        endingAt[size_t(cell->m_lastRow)].push_back(cell.get());
    }

    std::vector<int> h(size_t(rows), 0);
    m_rowY.assign(size_t(rows) + 1, 0);
    for (int k = 0; k < rows; ++k) {
        h[size_t(k)] = info.FY(m_rowHeights[size_t(k)]);
        for (TFishCell *cell : endingAt[size_t(k)]) {
            int s = 0;
            for (int r = cell->m_firstRow; r <= cell->m_lastRow; ++r)
                s += h[size_t(r)];
            for (int l = cell->m_firstRow + 1; l <= cell->m_lastRow; ++l)
                s += info.FY(m_thickest[size_t(l)]);
            if (cell->height() > s)
                h[size_t(k)] += cell->height() - s;
        }
        m_rowY[size_t(k) + 1] = m_rowY[size_t(k)] + info.FY(m_thickest[size_t(k)]) + h[size_t(k)];
    }
    for (auto &cell : m_cells)
        cell->setHeight(m_rowY[size_t(cell->m_lastRow) + 1] - m_rowY[size_t(cell->m_firstRow)]);
    m_height = info.FY(qint64(m_thickest[size_t(rows)]) + m_spaceBefore + m_spaceAfter) +
               m_rowY[size_t(rows)];
}

void TFishTable::Place(int x, int y)
{
    m_x = x;
    m_y = y;
    const TFishInfo &info = *m_info;
    for (auto &cell : m_cells)
        cell->Place(rest(info.FX(verticalBorder(cell->m_firstRow, cell->m_firstColumn))) +
                        info.X(m_leftIndent) + x + m_columnX[size_t(cell->m_firstColumn)],
                    info.FY(m_spaceBefore) + y + m_rowY[size_t(cell->m_firstRow)]);
}

void TFishTable::Draw(TFishInfo &info)
{
    const int a = info.m_x + m_x + (m_leftIndent > 0 ? info.X(m_leftIndent) : 0);
    const int e = info.m_y + m_y + (m_spaceBefore > 0 ? info.FY(m_spaceBefore) : 0);
    for (auto &cell : m_cells)
        cell->Draw(info);

    for (int j = 0; j <= m_columns; ++j)
        for (int i = 0; i < m_rows; ++i) {
            if (j > 0 && j < m_columns && cellAt(i, j - 1) == cellAt(i, j))
                continue;
            const int g = info.FX(verticalBorder(i, j));
            if (g <= 0)
                continue;
            const int x = m_columnX[size_t(j)] + a;
            const int top = e + m_rowY[size_t(i)];
            const int bottom = e + m_rowY[size_t(i) + 1];
            if (g == 1)
                info.addBorderLine(x, top, x, bottom);
            else
                info.addBorderBar(x - half(g), top, x + rest(g), bottom);
        }

    auto overhang = [&](int line, int boundary) {
        int o = 0;
        if (line < m_rows)
            o = info.FX(verticalBorder(line, boundary));
        if (line > 0)
            o = line < m_rows ? std::max(o, info.FX(verticalBorder(line - 1, boundary)))
                              : info.FX(verticalBorder(line - 1, boundary));
        return o;
    };
    for (int i = 0; i <= m_rows; ++i)
        for (int j = 0; j < m_columns; ++j) {
            if (i > 0 && i < m_rows && cellAt(i - 1, j) == cellAt(i, j))
                continue;
            const int g = info.FY(horizontalBorder(i, j));
            if (g <= 0)
                continue;
            const int l = overhang(i, j);
            const int r = overhang(i, j + 1);
            const int y = e + m_rowY[size_t(i)];
            const int left = m_columnX[size_t(j)] + a - half(l);
            const int right = m_columnX[size_t(j) + 1] + a + rest(r);
            if (g == 1)
                info.addBorderLine(left, y, right, y);
            else
                info.addBorderBar(left, y, right, y + g);
        }
    info.drawBorders();
    info.m_lastBorder = uniformBottomBorder();
}

int TFishTable::uniformBottomBorder() const
{
    const int thickest = m_thickest[size_t(m_rows)];
    for (int j = 0; j < m_columns; ++j)
        if (horizontalBorder(m_rows, j) != thickest)
            return -1;
    return thickest;
}

// ---- sections

bool TFishSection::printsNothing(const TFishData &data) const
{
    for (const auto &object : m_objects) {
        const auto *text = dynamic_cast<const TFishText *>(object.get());
        if (!text || !text->printsNothing(&data))
            return false;
    }
    return true;
}
