#pragma once

// The layout objects of a print template and the context they draw in; the
// print job that drives them is TFishProcessor (print/FishProcessor.h).

#include "print/FishFormat.h"
#include "print/ShapedText.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;
class TFishSection;
class TFishInfo;

// The value of one field: its text and colour (0x00BBGGRR, 0 is black).
struct TFishReturn
{
    QString text;
    int color = 0;
};

struct TFishFont
{
    QString face;
    int size = 0;
    int style = 0;
    int charset = 0;
    int color = 0;
    int background = 0;
};

struct TFishField
{
    QString name;
    QString note;
    int unused = 0;
    QString format;
    int flags = 0;
    QString defaultText;
};

// The values of one addition of a section, one per field of the section.
struct TFishData
{
    TFishSection *section = nullptr;
    std::vector<TFishReturn> returns;
};

// One drawing operation of a print job, as the engine issued it, in device pixels.
// Text: the text cell (baseline − ascent, width, ascent + descent); picture and
// rectangle: their box; line: its start and extent (one of w, h is 0).
struct FishDrawOp
{
    enum class Kind { Text, Picture, Line, Rect };
    int page = 1;
    Kind kind = Kind::Text;
    QRect rect;
    QString text;

    // "page kind x y w h text"
    QString toLine() const;
};

class TFishObject
{
public:
    virtual ~TFishObject() = default;
    virtual bool IsEmpty() const { return false; }
    virtual void Draw(TFishInfo &) {}
    // Lays the object out for the given width; sets its height.
    virtual void Measure(TFishInfo &, int width) { m_width = width; }
    virtual void Place(int x, int y)
    {
        m_x = x;
        m_y = y;
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int x() const { return m_x; }
    int y() const { return m_y; }

    // Geometry in device pixels, relative to the owner after Place.
    int m_width = 0;
    int m_height = 0;
    int m_x = 0;
    int m_y = 0;
};

// A run: literal text, a field or a picture. Field index −1 for literal text and
// pictures, ≥ 0 for a field, −2 for the continuation piece of a split field.
class TFishPart : public TFishObject
{
public:
    bool IsEmpty() const override { return m_text.isEmpty(); }
    void Draw(TFishInfo &info) override;
    void Place(int x, int y) override
    {
        m_x += x;
        m_baseline += y;
    }

    bool isPicture() const { return m_isPicture; }

    int m_font = 0;
    int m_fieldIndex = -1;
    QString m_text;
    int m_color = -1; // −1: the font's colour; else the field value's colour
    bool m_isPicture = false;
    QImage m_picture;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_ascent = 0;
    int m_descent = 0;
    int m_baseline = 0;
    // m_text as the layout measured it; drawn from these glyphs.
    std::shared_ptr<const ShapedText> m_shaped;
};

class TFishText : public TFishObject
{
public:
    bool IsEmpty() const override;
    void Draw(TFishInfo &info) override;
    void Measure(TFishInfo &info, int width) override;
    void Place(int x, int y) override;

    // True when the paragraph prints nothing for these values.
    bool printsNothing(const TFishData *data) const;

    int m_leftIndent = 0;
    int m_rightIndent = 0;
    int m_spaceBefore = 0;
    int m_spaceAfter = 0;
    int m_firstLineIndent = 0;
    int m_lineSpacing = 0;
    int m_alignment = 0;
    int m_bullet = 0;
    // The runs as the template holds them; every layout starts again from these.
    std::vector<TFishPart> m_parts;
    // The runs of the last layout (split, joined, with field texts).
    std::vector<TFishPart> m_lines;

private:
    // m_lines from m_parts: literal runs joined, fields given their texts.
    void prepareRuns(TFishInfo &info);
    int breakPosition(const TFishInfo &info, int font, const QString &text,
                      const ShapedText &shaped, int room) const;
};

class TFishTable;

class TFishCell : public TFishObject
{
public:
    void Draw(TFishInfo &info) override;
    void Measure(TFishInfo &info, int width) override;
    void Place(int x, int y) override;
    // The height the table gives the cell after row layout.
    void setHeight(int height) { m_height = height; }

    TFishTable *m_table = nullptr;
    int m_firstRow = 0;
    int m_lastRow = 0;
    int m_firstColumn = 0;
    int m_lastColumn = 0;
    int m_verticalAlignment = 0;
    std::vector<std::unique_ptr<TFishText>> m_paragraphs;
};

class TFishTable : public TFishObject
{
public:
    void Draw(TFishInfo &info) override;
    void Measure(TFishInfo &info, int width) override;
    void Place(int x, int y) override;

    int horizontalBorder(int line, int column) const
    {
        return m_borders[size_t(line) * size_t(m_columns) + size_t(column)];
    }
    int verticalBorder(int row, int boundary) const
    {
        return m_borders[size_t(m_rows + 1) * size_t(m_columns) +
                         size_t(row) * size_t(m_columns + 1) + size_t(boundary)];
    }
    const TFishCell *cellAt(int row, int column) const
    {
        return m_grid[size_t(row) * size_t(m_columns) + size_t(column)];
    }
    // The bottom line's width (fine units) when all its segments share it, else −1.
    int uniformBottomBorder() const;

    int m_rows = 0;
    int m_columns = 0;
    int m_spaceBefore = 0;
    int m_spaceAfter = 0;
    int m_leftIndent = 0;
    int m_rightIndent = 0;
    int m_padding = 0;
    std::vector<std::unique_ptr<TFishCell>> m_cells;
    std::vector<int> m_borders;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
    std::vector<int> m_columnX; // C+1 device positions, from 0
    std::vector<int> m_rowY;    // R+1 device positions, from 0
    std::vector<const TFishCell *> m_grid;
    std::vector<int> m_thickest; // per line, at least 1, fine units
    // The context of the current layout; Place needs its unit scales.
    const TFishInfo *m_info = nullptr;
};

class TFishSection
{
public:
    // No table, no picture, no literal text, and no field text in these values.
    bool printsNothing(const TFishData &data) const;

    QString m_name;
    QString m_second;
    bool m_newPageBefore = false;
    int m_breakMode = 0;
    int m_reserved = 1;
    std::vector<std::unique_ptr<TFishObject>> m_objects;
    std::vector<TFishField> m_fields;
    bool m_noPageBreaks = false;
    int m_count = 0;
};

// The drawing context of a print job: the page canvas, the current position and
// the unit scales of the device.
class TFishInfo
{
public:
    virtual ~TFishInfo() = default;

    // Metric (1/100 mm) and fine (1/14 400 inch) lengths in device pixels.
    int X(qint64 n) const;
    int Y(qint64 n) const;
    int FX(qint64 n) const;
    int FY(qint64 n) const;

    const QFont &font(int index) const;
    const QFontMetrics &metrics(int index) const;
    const TFishFont &fishFont(int index) const;
    const TFishReturn *value(int fieldIndex) const;
    // A text shaped in a font: its advance; a text the job shaped lately is
    // not shaped again (shaping is costly). Never null. shapeForDrawing also
    // takes its glyphs, for a text that is going to be drawn.
    std::shared_ptr<const ShapedText> shape(int font, const QString &text);
    std::shared_ptr<const ShapedText> shapeForDrawing(int font, const QString &text);
    // The layout the last shape call made of this text, or null (see ShapedTexts).
    const QTextLayout *shapedLayout(int font, const QString &text) const
    {
        return m_shapedTexts.lastLayout(font, text);
    }

    // Draws a run's text at the start of its baseline, from the glyphs its
    // layout shaped when it has them. Such texts are kept until
    // drawPendingTexts, which fills their backgrounds first and then draws
    // their glyphs, so the pen changes twice for all of them, not for each;
    // a text whose background comes near a kept one is drawn after the kept
    // ones, so no background covers a text it would not have covered.
    void drawText(int x, int baseline, const TFishPart &part);
    // Draws the kept texts; called at the end of every object, before borders,
    // pictures, texts drawn as text and page breaks.
    void drawPendingTexts();
    void drawPicture(const QRect &box, const QImage &picture);
    // Border lines of one pixel (the end point is not drawn) and thicker bars
    // are gathered and drawn together by drawBorders, with the pen and brush
    // set once for all of them.
    void addBorderLine(int x1, int y1, int x2, int y2);
    void addBorderBar(int left, int top, int right, int bottom);
    void drawBorders();

    QPainter *m_painter = nullptr;
    QPaintDevice *m_device = nullptr; // the page's device: texts are measured for it
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    TFishData *m_data = nullptr;
    int m_lastBorder = -1;
    int m_px = 0, m_py = 0, m_tx = 0, m_ty = 0;
    int m_page = 1;
    std::vector<FishDrawOp> *m_operations = nullptr;

protected:
    struct FontEntry
    {
        TFishFont fish;
        QFont font;
        QFontMetrics metrics{QFont()};
    };
    std::vector<FontEntry> m_fonts; // the template's fonts, then one fallback
    ShapedTexts m_shapedTexts;
    std::vector<QLine> m_borderLines;
    std::vector<QRect> m_borderBars;
    struct PendingText
    {
        QPointF origin; // the start of the baseline
        std::shared_ptr<const ShapedText> shaped;
        QColor ink;
        QColor background; // invalid: none
        QRectF reach;      // the cell with a margin of a line
    };
    std::vector<PendingText> m_pendingTexts;
};

class TFishInfoPrint : public TFishInfo
{
public:
    // Sets the scales and prepares the template's fonts for the device.
    TFishInfoPrint(QPagedPaintDevice &device, QPainter &painter,
                   const std::vector<TFishFont> &fonts);

    int m_bottomLimit = 0;
    int m_topY = 0;
    int m_bottomMargin = 0;
};

// Round(a * b / c) in 64 bits, halves away from zero.
int MulDiv(qint64 a, qint64 b, qint64 c);
