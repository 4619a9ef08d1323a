/*
 * Reads and writes the binary print template format, a little-endian stream of 32-bit integers and
 * length-prefixed byte strings. ReadFishTemplate checks the signature and lets FishReader walk the
 * bytes with one cursor: the header, the fonts, then the sections. A section's objects are
 * paragraphs of runs or tables of cells, and each cell holds paragraphs again. Each read is
 * checked against the bytes left and throws FishFormatError with the offset, and counts are
 * bounded by the stream size before memory is reserved. WriteFishTemplate emits the same layout,
 * with the same version checks deciding which optional fields appear.
 */
#include "print/FishFormat.h"

#include "data/Codepage.h"

#include <QtEndian>

// The offset is kept and is also added to the message as "(at byte N)".
FishFormatError::FishFormatError(const QString &what, qint64 offset)
    : AppError(what + QStringLiteral(" (at byte %1)").arg(offset)), m_offset(offset)
{
}

QString FishString::text() const
{
    // The bytes are decoded as Windows-1251 up to the first zero; a string without a zero is
    // decoded whole.
    const qsizetype zero = bytes.indexOf('\0');
    return fromCp1251(zero < 0 ? bytes : bytes.left(zero));
}

FishString FishString::fromText(const QString &text)
{
    // putString writes this size, so the stored length counts the terminating zero: "AB" is stored
    // as length 3 followed by A, B and 0.
    FishString s;
    s.bytes = toCp1251(text);
    // A zero inside the text would end it early; keep the text as the reader sees it.
    const qsizetype zero = s.bytes.indexOf('\0');
    if (zero >= 0)
        s.bytes.truncate(zero);
    s.bytes.append('\0');
    return s;
}

bool FishString::isCanonical() const
{
    // True only when the bytes are exactly what fromText would write for their own text; bytes
    // missing the final zero, or with bytes after it, give false.
    return fromText(text()).bytes == bytes;
}

qint64 FishTableRecord::borderCount() const
{
    // Widened to 64 bits before multiplying; the count is (rows + 1) · columns plus (columns + 1)
    // · rows, so a 2 × 3 table has 3·3 + 4·2 = 17 border widths.
    const qint64 r = rows;
    const qint64 c = columns;
    return (r + 1) * c + (c + 1) * r;
}

std::vector<qint32> FishTableRecord::borderWidths() const
{
    std::vector<qint32> widths;
    widths.reserve(size_t(std::max<qint64>(0, borderCount())));
    // Each run repeats its width count times, with negative counts giving none; for runs read by
    // FishReader the counts are non-negative and add up to exactly borderCount().
    for (const auto &[count, width] : borderRuns)
        widths.insert(widths.end(), size_t(std::max(0, count)), width);
    return widths;
}

namespace {

// Largest grid a table may have; real forms have a few hundred positions at most,
// and the reader must not be made to allocate without bound by a few bytes.
constexpr qint64 MaxTablePositions = 1 << 20;
// Caps that FishBitmapLength checks against a picture's sides and its pixel count.
constexpr qint32 MaxBitmapSide = 30000;
constexpr qint64 MaxBitmapPixels = 64ll * 1024 * 1024;

// Smallest stream sizes of the records, used to refuse counts that cannot fit.
constexpr qint64 MinFontSize = 4 + 5 * 4;
constexpr qint64 MinSectionSize = 4 + 4 + 4;
// A paragraph object at its smallest: its tag, eight layout integers and its run count.
constexpr qint64 MinObjectSize = 4 + 9 * 4;
constexpr qint64 MinRunSize = 2 * 4;
// A cell at its smallest: four bounds, two more integers and its paragraph count.
constexpr qint64 MinCellSize = 7 * 4;

// Holds a reference to the byte array, which must outlive the reader; m_pos only moves forward.
class FishReader
{
public:
    explicit FishReader(const QByteArray &data) : m_data(data) {}

    qint64 pos() const { return m_pos; }
    qint64 remaining() const { return m_data.size() - m_pos; }

    [[noreturn]] void fail(const QString &what, qint64 at) const { throw FishFormatError(what, at); }

    qint32 readInt(const QString &what)
    {
        // Each integer needs four bytes; otherwise the error names what was being read and the
        // cursor position.
        if (remaining() < 4)
            fail(QStringLiteral("the template ends inside %1").arg(what), m_pos);
        const qint32 v = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }

    // A count of records that take at least minSize bytes each.
    qint32 readCount(const QString &what, qint64 minSize)
    {
        const qint64 at = m_pos;
        const qint32 n = readInt(what);
        if (n < 0)
            fail(QStringLiteral("negative %1 %2").arg(what).arg(n), at);
        // Checking the count against the least bytes its records need lets callers reserve without
        // trusting the number: 1000 fonts with 100 bytes left need at least 24000 bytes and are
        // refused.
        if (n * minSize > remaining())
            fail(QStringLiteral("%1 %2 overruns the template (%3 bytes left)")
                     .arg(what)
                     .arg(n)
                     .arg(remaining()),
                 at);
        return n;
    }

    FishString readString(const QString &what)
    {
        const qint64 at = m_pos;
        const qint32 n = readInt(QStringLiteral("the length of ") + what);
        if (n < 0)
            fail(QStringLiteral("negative length %1 of %2").arg(n).arg(what), at);
        // The string keeps its raw bytes, terminator included; decoding waits for
        // FishString::text().
        if (n > remaining())
            fail(QStringLiteral("%1 of %2 bytes overruns the template (%3 bytes left)")
                     .arg(what)
                     .arg(n)
                     .arg(remaining()),
                 at);
        FishString s;
        s.bytes = m_data.mid(m_pos, n);
        m_pos += n;
        return s;
    }

    QByteArray readBitmap()
    {
        // FishBitmapLength checks the picture's headers and throws on bad ones, so the cursor only
        // ever moves over a whole picture.
        const qint64 length = FishBitmapLength(m_data, m_pos);
        QByteArray bmp = m_data.mid(m_pos, length);
        m_pos += length;
        return bmp;
    }

    FishTemplate readTemplate();

private:
    FishFontRecord readFont();
    FishSectionRecord readSection(qint32 version);
    FishParagraphRecord readParagraph(qint32 version);
    FishRunRecord readRun(qint32 version);
    FishFieldRecord readField(qint32 version);
    FishTableRecord readTable(qint32 version);
    FishCellRecord readCell(qint32 version, const FishTableRecord &table);
    void checkCoverage(const FishTableRecord &table, qint64 at) const;

    const QByteArray &m_data;
    qint64 m_pos = 0;
};

FishTemplate FishReader::readTemplate()
{
    FishTemplate t;
    // ReadFishTemplate checks the signature before calling this, so here it is only skipped.
    readInt(QStringLiteral("the signature"));
    t.version = readInt(QStringLiteral("the version"));
    t.reserved = readInt(QStringLiteral("the template header"));
    t.orientation = readInt(QStringLiteral("the template header"));
    t.paperWidth = readInt(QStringLiteral("the template header"));
    t.paperHeight = readInt(QStringLiteral("the template header"));
    t.topMargin = readInt(QStringLiteral("the margins"));
    t.leftMargin = readInt(QStringLiteral("the margins"));
    t.rightMargin = readInt(QStringLiteral("the margins"));
    t.bottomMargin = readInt(QStringLiteral("the margins"));
    // Fonts come before sections, the same order WriteFishTemplate writes.
    const qint32 fonts = readCount(QStringLiteral("font count"), MinFontSize);
    t.fonts.reserve(size_t(fonts));
    for (qint32 i = 0; i < fonts; ++i)
        t.fonts.push_back(readFont());
    const qint32 sections = readCount(QStringLiteral("section count"), MinSectionSize);
    t.sections.reserve(size_t(sections));
    for (qint32 i = 0; i < sections; ++i)
        t.sections.push_back(readSection(t.version));
    return t;
}

FishFontRecord FishReader::readFont()
{
    FishFontRecord f;
    f.face = readString(QStringLiteral("a font name"));
    const QString what = QStringLiteral("a font record");
    f.size = readInt(what);
    f.style = readInt(what);
    f.charset = readInt(what);
    f.color = readInt(what);
    f.background = readInt(what);
    return f;
}

FishSectionRecord FishReader::readSection(qint32 version)
{
    FishSectionRecord s;
    s.name = readString(QStringLiteral("a section name"));
    s.second = readString(QStringLiteral("a section record"));
    // Later error messages name the section by its decoded name.
    const QString what = QStringLiteral("section \"%1\"").arg(s.name.text());
    // Older template versions lack these fields, so nothing is read for them.
    if (version >= FishVersion::NewPageBefore)
        s.newPageBefore = readInt(what);
    if (version >= FishVersion::BreakMode)
        s.breakMode = readInt(what);
    if (version >= FishVersion::SectionReserved)
        s.reserved = readInt(what);
    const qint32 objects = readCount(QStringLiteral("object count of ") + what, MinObjectSize);
    s.objects.reserve(size_t(objects));
    for (qint32 i = 0; i < objects; ++i) {
        const qint32 tag = readInt(QStringLiteral("an object tag"));
        // Tag 3 marks a table, the tag putTable writes; any other tag is a paragraph, which keeps
        // its tag for writing back.
        if (tag == 3) {
            s.objects.emplace_back(readTable(version));
        } else {
            FishParagraphRecord p = readParagraph(version);
            p.tag = tag;
            s.objects.emplace_back(std::move(p));
        }
    }
    return s;
}

FishParagraphRecord FishReader::readParagraph(qint32 version)
{
    FishParagraphRecord p;
    const QString what = QStringLiteral("a paragraph record");
    p.leftIndent = readInt(what);
    p.rightIndent = readInt(what);
    p.spaceBefore = readInt(what);
    p.spaceAfter = readInt(what);
    p.firstLineIndent = readInt(what);
    p.lineSpacing = readInt(what);
    p.alignment = readInt(what);
    p.bullet = readInt(what);
    const qint32 runs = readCount(QStringLiteral("run count"), MinRunSize);
    p.runs.reserve(size_t(runs));
    for (qint32 i = 0; i < runs; ++i)
        p.runs.push_back(readRun(version));
    return p;
}

FishRunRecord FishReader::readRun(qint32 version)
{
    FishRunRecord r;
    r.font = readInt(QStringLiteral("a run record"));
    r.kind = readInt(QStringLiteral("a run record"));
    // An unknown kind reads nothing more, so the next run starts right after the kind.
    switch (r.kind) {
    case FishLiteral:
        r.text = readString(QStringLiteral("a text run"));
        break;
    case FishField:
        r.field = readField(version);
        break;
    case FishPicture:
        // A picture's length comes from its own headers, and its two size integers follow it.
        r.bitmap = readBitmap();
        r.pictureWidth = readInt(QStringLiteral("a picture size"));
        r.pictureHeight = readInt(QStringLiteral("a picture size"));
        break;
    default:
        break;
    }
    return r;
}

FishFieldRecord FishReader::readField(qint32 version)
{
    FishFieldRecord f;
    f.name = readString(QStringLiteral("a field name"));
    f.note = readString(QStringLiteral("a field record"));
    f.unused = readInt(QStringLiteral("a field record"));
    f.format = readString(QStringLiteral("a field format"));
    if (version >= FishVersion::FieldFlags)
        f.flags = readInt(QStringLiteral("field flags"));
    if (version >= FishVersion::FieldDefault)
        f.defaultText = readString(QStringLiteral("a field's default text"));
    return f;
}

FishTableRecord FishReader::readTable(qint32 version)
{
    FishTableRecord t;
    const qint64 at = m_pos;
    const QString what = QStringLiteral("a table record");
    t.rows = readInt(what);
    t.columns = readInt(what);
    // Both sizes must be non-negative; a table with zero rows or columns is accepted.
    if (t.rows < 0 || t.columns < 0)
        fail(QStringLiteral("table of %1 rows and %2 columns").arg(t.rows).arg(t.columns), at);
    // Each column and each row has a stored width, so their counts are bounded by the stream.
    if (qint64(t.rows) + t.columns > remaining() / 4)
        fail(QStringLiteral("table of %1 rows and %2 columns overruns the template")
                 .arg(t.rows)
                 .arg(t.columns),
             at);
    // This cap also bounds the owner grid that checkCoverage builds.
    if (qint64(t.rows) * t.columns > MaxTablePositions)
        fail(QStringLiteral("table of %1 rows and %2 columns is too large")
                 .arg(t.rows)
                 .arg(t.columns),
             at);
    t.spaceBefore = readInt(what);
    t.spaceAfter = readInt(what);
    t.leftIndent = readInt(what);
    t.rightIndent = readInt(what);
    t.unused1 = readInt(what);
    t.padding = readInt(what);
    if (version >= FishVersion::TableExtra)
        t.unused2 = readInt(what);

    const qint64 needed = t.borderCount();
    qint64 produced = 0;
    // Runs are read until they give exactly borderCount() widths, and a run that would go past it
    // is refused; zero-length runs still consume eight bytes, so at worst the loop ends at the end
    // of the data.
    while (produced < needed) {
        const qint64 runAt = m_pos;
        const qint32 count = readInt(QStringLiteral("the table borders"));
        const qint32 width = readInt(QStringLiteral("the table borders"));
        if (count < 0)
            fail(QStringLiteral("negative border run length %1").arg(count), runAt);
        if (produced + count > needed)
            fail(QStringLiteral("border run of %1 overruns the %2 border widths of the table")
                     .arg(count)
                     .arg(needed),
                 runAt);
        t.borderRuns.emplace_back(count, width);
        produced += count;
    }

    // Column widths come before row heights, the order putTable writes.
    t.columnWidths.reserve(size_t(t.columns));
    for (qint32 j = 0; j < t.columns; ++j)
        t.columnWidths.push_back(readInt(QStringLiteral("the column widths")));
    t.rowHeights.reserve(size_t(t.rows));
    for (qint32 i = 0; i < t.rows; ++i)
        t.rowHeights.push_back(readInt(QStringLiteral("the row heights")));

    const qint64 cellsAt = m_pos;
    const qint32 cells = readCount(QStringLiteral("cell count"), MinCellSize);
    t.cells.reserve(size_t(cells));
    for (qint32 i = 0; i < cells; ++i)
        t.cells.push_back(readCell(version, t));
    // Coverage is checked only after all cells are read, and its errors point at the cell count.
    checkCoverage(t, cellsAt);
    return t;
}

FishCellRecord FishReader::readCell(qint32 version, const FishTableRecord &table)
{
    FishCellRecord c;
    const qint64 at = m_pos;
    const QString what = QStringLiteral("a cell record");
    c.firstRow = readInt(what);
    c.lastRow = readInt(what);
    c.firstColumn = readInt(what);
    c.lastColumn = readInt(what);
    // Bounds are inclusive and zero-based: in a 2 × 3 table rows run 0–1 and columns 0–2, and a
    // cell's first row and column may not exceed its last.
    if (c.firstRow < 0 || c.firstRow > c.lastRow || c.lastRow >= table.rows || c.firstColumn < 0
        || c.firstColumn > c.lastColumn || c.lastColumn >= table.columns)
        fail(QStringLiteral("cell rows %1..%2, columns %3..%4 lie outside the %5 x %6 table")
                 .arg(c.firstRow)
                 .arg(c.lastRow)
                 .arg(c.firstColumn)
                 .arg(c.lastColumn)
                 .arg(table.rows)
                 .arg(table.columns),
             at);
    c.verticalAlignment = readInt(what);
    c.unused = readInt(what);
    // Each paragraph in a cell is preceded by its own tag, as putTable writes it through
    // putParagraph.
    const qint32 paragraphs = readCount(QStringLiteral("paragraph count"), MinObjectSize);
    c.paragraphs.reserve(size_t(paragraphs));
    for (qint32 i = 0; i < paragraphs; ++i) {
        const qint32 tag = readInt(QStringLiteral("a paragraph tag"));
        FishParagraphRecord p = readParagraph(version);
        p.tag = tag;
        c.paragraphs.push_back(std::move(p));
    }
    return c;
}

void FishReader::checkCoverage(const FishTableRecord &table, qint64 at) const
{
    // Each grid position records the index of the cell covering it, or -1 while none does.
    std::vector<int> owner(size_t(table.rows) * size_t(table.columns), -1);
    for (size_t k = 0; k < table.cells.size(); ++k) {
        const FishCellRecord &c = table.cells[k];
        for (qint32 i = c.firstRow; i <= c.lastRow; ++i)
            for (qint32 j = c.firstColumn; j <= c.lastColumn; ++j) {
                int &o = owner[size_t(i) * size_t(table.columns) + size_t(j)];
                // Every position must be covered exactly once: one claimed twice fails here, one
                // left unclaimed fails in the second pass; in a 2 × 2 table, one cell over rows
                // 0–1 of column 0 and one over rows 0–1 of column 1 pass.
                if (o >= 0)
                    fail(QStringLiteral("cells %1 and %2 both cover row %3, column %4")
                             .arg(o)
                             .arg(k)
                             .arg(i)
                             .arg(j),
                         at);
                o = int(k);
            }
    }
    for (qint32 i = 0; i < table.rows; ++i)
        for (qint32 j = 0; j < table.columns; ++j)
            if (owner[size_t(i) * size_t(table.columns) + size_t(j)] < 0)
                fail(QStringLiteral("no cell covers row %1, column %2 of the table").arg(i).arg(j),
                     at);
}

// Little-endian helpers for writing.
void putInt(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

void putString(QByteArray &out, const FishString &s)
{
    putInt(out, qint32(s.bytes.size()));
    out.append(s.bytes);
}

void putParagraph(QByteArray &out, const FishParagraphRecord &p, qint32 version)
{
    // The tag goes first, as readSection and readCell read it before the paragraph.
    putInt(out, p.tag);
    for (qint32 v : {p.leftIndent, p.rightIndent, p.spaceBefore, p.spaceAfter, p.firstLineIndent,
                     p.lineSpacing, p.alignment, p.bullet})
        putInt(out, v);
    putInt(out, qint32(p.runs.size()));
    for (const FishRunRecord &r : p.runs) {
        putInt(out, r.font);
        putInt(out, r.kind);
        if (r.kind == FishLiteral) {
            putString(out, r.text);
        } else if (r.kind == FishField) {
            putString(out, r.field.name);
            putString(out, r.field.note);
            putInt(out, r.field.unused);
            putString(out, r.field.format);
            if (version >= FishVersion::FieldFlags)
                putInt(out, r.field.flags);
            if (version >= FishVersion::FieldDefault)
                putString(out, r.field.defaultText);
        } else if (r.kind == FishPicture) {
            // The bitmap bytes go out as stored, with no length prefix, since the reader measures
            // them from their own headers.
            out.append(r.bitmap);
            putInt(out, r.pictureWidth);
            putInt(out, r.pictureHeight);
        }
    }
}

void putTable(QByteArray &out, const FishTableRecord &t, qint32 version)
{
    // The table tag that readSection looks for.
    putInt(out, 3);
    for (qint32 v : {t.rows, t.columns, t.spaceBefore, t.spaceAfter, t.leftIndent, t.rightIndent,
                     t.unused1, t.padding})
        putInt(out, v);
    if (version >= FishVersion::TableExtra)
        putInt(out, t.unused2);
    // Border runs are written as stored; the reader accepts them only if their counts add up to
    // borderCount().
    for (const auto &[count, width] : t.borderRuns) {
        putInt(out, count);
        putInt(out, width);
    }
    for (qint32 w : t.columnWidths)
        putInt(out, w);
    for (qint32 h : t.rowHeights)
        putInt(out, h);
    putInt(out, qint32(t.cells.size()));
    for (const FishCellRecord &c : t.cells) {
        for (qint32 v : {c.firstRow, c.lastRow, c.firstColumn, c.lastColumn, c.verticalAlignment,
                         c.unused})
            putInt(out, v);
        putInt(out, qint32(c.paragraphs.size()));
        for (const FishParagraphRecord &p : c.paragraphs)
            putParagraph(out, p, version);
    }
}

quint32 le32(const QByteArray &data, qint64 at)
{
    // No bounds check here; FishBitmapLength checks the bytes left before each read.
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 le16(const QByteArray &data, qint64 at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

} // namespace

qint64 FishBitmapLength(const QByteArray &data, qint64 offset)
{
    const qint64 left = data.size() - offset;
    constexpr qint64 FileHeader = 14;
    // The 14-byte file header plus the 4-byte size of the info header must be present before
    // anything else is read.
    if (left < FileHeader + 4)
        throw FishFormatError(QStringLiteral("the template ends inside a picture's headers"),
                              offset);
    if (data.at(offset) != 'B' || data.at(offset + 1) != 'M')
        throw FishFormatError(QStringLiteral("a picture does not start with \"BM\""), offset);
    const qint64 info = offset + FileHeader;
    const quint32 infoSize = le32(data, info);
    // Accepted info header sizes are 12 for the old core header and 40 to 124 for the later ones.
    if (infoSize != 12 && (infoSize < 40 || infoSize > 124))
        throw FishFormatError(QStringLiteral("a picture's header size %1 is not a bitmap header")
                                  .arg(infoSize),
                              info);
    if (left < FileHeader + qint64(infoSize))
        throw FishFormatError(QStringLiteral("the template ends inside a picture's headers"),
                              info);
    qint64 width, height;
    quint32 bits, compression = 0, sizeImage = 0, colorsUsed = 0;
    // The core header stores 16-bit sizes; the later headers store signed 32-bit ones.
    if (infoSize == 12) {
        width = le16(data, info + 4);
        height = le16(data, info + 6);
        bits = le16(data, info + 10);
    } else {
        width = qint32(le32(data, info + 4));
        height = qint32(le32(data, info + 8));
        bits = le16(data, info + 14);
        compression = le32(data, info + 16);
        sizeImage = le32(data, info + 20);
        colorsUsed = le32(data, info + 32);
    }
    // A negative height marks a top-down picture; only its magnitude counts.
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide
        || width * height > MaxBitmapPixels)
        throw FishFormatError(
            QStringLiteral("a picture of %1 x %2 pixels has impossible sizes").arg(width).arg(height),
            info);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw FishFormatError(QStringLiteral("a picture of %1 bits per pixel").arg(bits), info);
    if (compression > 3)
        throw FishFormatError(QStringLiteral("a picture with compression %1").arg(compression),
                              info);
    // Palette entries take three bytes after a core header and four otherwise.
    const qint64 entry = infoSize == 12 ? 3 : 4;
    qint64 colors = colorsUsed;
    // With up to 8 bits per pixel and no colour count, the palette is full: 8 bits give 256
    // entries, 1024 bytes with four-byte entries.
    if (bits <= 8 && colors == 0)
        colors = qint64(1) << bits;
    if (colors > 65536)
        throw FishFormatError(QStringLiteral("a picture with %1 colours").arg(colors), info);
    qint64 tables = colors * entry;
    if (infoSize == 40 && compression == 3)
        tables += 12; // the three colour masks
    // A stored image size wins; RLE pictures (compression 1 and 2) must carry one, as their size
    // cannot be derived.
    qint64 pixels = sizeImage;
    if (pixels == 0) {
        if (compression == 1 || compression == 2)
            throw FishFormatError(QStringLiteral("a compressed picture without its image size"),
                                  info);
        // Rows are padded to four bytes: 10 pixels at 24 bits take (240 + 31) / 32 = 7 whole words
        // plus padding, that is 8 words or 32 bytes per row.
        pixels = ((width * bits + 31) / 32) * 4 * height;
    }
    // The file header's own size field is not read; the length is built from the parts.
    const qint64 total = FileHeader + infoSize + tables + pixels;
    if (total > left)
        throw FishFormatError(QStringLiteral("a picture of %1 bytes overruns the template (%2 "
                                             "bytes left)")
                                  .arg(total)
                                  .arg(left),
                              offset);
    return total;
}

std::optional<FishTemplate> ReadFishTemplate(const QByteArray &data)
{
    // Data that is too short or lacks the signature gives nullopt; data with the signature but a
    // broken body throws FishFormatError instead.
    if (data.size() < 4 || qFromLittleEndian<qint32>(data.constData()) != FishSignature)
        return std::nullopt;
    FishReader reader(data);
    return reader.readTemplate();
}

QByteArray WriteFishTemplate(const FishTemplate &fish)
{
    QByteArray out;
    putInt(out, FishSignature);
    // Header integers in the order readTemplate reads them.
    for (qint32 v : {fish.version, fish.reserved, fish.orientation, fish.paperWidth,
                     fish.paperHeight, fish.topMargin, fish.leftMargin, fish.rightMargin,
                     fish.bottomMargin})
        putInt(out, v);
    putInt(out, qint32(fish.fonts.size()));
    for (const FishFontRecord &f : fish.fonts) {
        putString(out, f.face);
        for (qint32 v : {f.size, f.style, f.charset, f.color, f.background})
            putInt(out, v);
    }
    putInt(out, qint32(fish.sections.size()));
    for (const FishSectionRecord &s : fish.sections) {
        putString(out, s.name);
        putString(out, s.second);
        // The version in fish decides which optional fields are written, so a template read at one
        // version writes back in the same layout.
        if (fish.version >= FishVersion::NewPageBefore)
            putInt(out, s.newPageBefore);
        if (fish.version >= FishVersion::BreakMode)
            putInt(out, s.breakMode);
        if (fish.version >= FishVersion::SectionReserved)
            putInt(out, s.reserved);
        putInt(out, qint32(s.objects.size()));
        for (const FishObjectRecord &o : s.objects) {
            // Each object is either a paragraph or a table; putParagraph writes the paragraph's
            // own tag, and putTable writes 3.
            if (const auto *p = std::get_if<FishParagraphRecord>(&o))
                putParagraph(out, *p, fish.version);
            else
                putTable(out, std::get<FishTableRecord>(o), fish.version);
        }
    }
    return out;
}
