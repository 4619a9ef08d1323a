#pragma once

#include "data/AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The binary print template (".fsh", column DATA of Fishes) as plain records that
// mirror the stream field by field, unused fields included, so that a template
// read and written again gives the same bytes. The engine (TFishProcessor) and
// the template compiler (fishc) both read templates through ReadFishTemplate.

// A malformed template stream: what was wrong and at which byte offset.
class FishFormatError : public AppError
{
public:
    FishFormatError(const QString &what, qint64 offset);
    qint64 offset() const { return m_offset; }

private:
    qint64 m_offset;
};

// Versions from which the optional fields are present in the stream.
namespace FishVersion {
constexpr qint32 NewPageBefore = 0xA0001;
constexpr qint32 FieldFlags = 0xA0002;
constexpr qint32 TableExtra = 0xA0003;
constexpr qint32 FieldDefault = 0xA0004;
constexpr qint32 BreakMode = 0xA0005;
constexpr qint32 SectionReserved = 0xA0006;
constexpr qint32 Current = SectionReserved;
} // namespace FishVersion

constexpr qint32 FishSignature = 0x54565251; // "QRVT"

// A text of the stream: the stored bytes (Windows-1251) exactly as they are,
// terminating zero included. The text is the part before the first zero.
struct FishString
{
    QByteArray bytes;

    QString text() const;
    static FishString fromText(const QString &text);
    // True when the bytes are what fromText(text()) would store.
    bool isCanonical() const;
    bool operator==(const FishString &) const = default;
};

struct FishFontRecord
{
    FishString face;
    qint32 size = 0;
    qint32 style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    qint32 charset = 0;
    qint32 color = 0;      // 0x00BBGGRR
    qint32 background = 0; // 0x00BBGGRR
    bool operator==(const FishFontRecord &) const = default;
};

struct FishFieldRecord
{
    FishString name;
    FishString note; // second text, not used by printing
    qint32 unused = 0;
    FishString format;
    qint32 flags = 0; // bit 0: blank out zero values
    FishString defaultText;
    bool operator==(const FishFieldRecord &) const = default;
};

enum FishRunKind : qint32 { FishLiteral = 0, FishField = 1, FishPicture = 2 };

struct FishRunRecord
{
    qint32 font = 0;
    qint32 kind = FishLiteral;
    FishString text;       // literal
    FishFieldRecord field; // field
    QByteArray bitmap;     // picture: the whole BMP file
    qint32 pictureWidth = 0;
    qint32 pictureHeight = 0;
    bool operator==(const FishRunRecord &) const = default;
};

struct FishParagraphRecord
{
    qint32 tag = 1; // the object tag in front of the record (anything but 3)
    qint32 leftIndent = 0;
    qint32 rightIndent = 0;
    qint32 spaceBefore = 0;
    qint32 spaceAfter = 0;
    qint32 firstLineIndent = 0;
    qint32 lineSpacing = 0;
    qint32 alignment = 0; // 0 left, 1 right, 2 centred
    qint32 bullet = 0;
    std::vector<FishRunRecord> runs;
    bool operator==(const FishParagraphRecord &) const = default;
};

struct FishCellRecord
{
    qint32 firstRow = 0;
    qint32 lastRow = 0;
    qint32 firstColumn = 0;
    qint32 lastColumn = 0;
    qint32 verticalAlignment = 0; // 2 centred, 3 below the top border, 4 bottom
    qint32 unused = 0;
    std::vector<FishParagraphRecord> paragraphs;
    bool operator==(const FishCellRecord &) const = default;
};

struct FishTableRecord
{
    qint32 rows = 0;
    qint32 columns = 0;
    qint32 spaceBefore = 0;
    qint32 spaceAfter = 0;
    qint32 leftIndent = 0;
    qint32 rightIndent = 0;
    qint32 unused1 = 0;
    qint32 padding = 0;
    qint32 unused2 = 0; // present from FishVersion::TableExtra
    // Border widths as stored: (count, width) pairs.
    std::vector<std::pair<qint32, qint32>> borderRuns;
    std::vector<qint32> columnWidths;
    std::vector<qint32> rowHeights;
    std::vector<FishCellRecord> cells;

    // (R+1)*C horizontal then (C+1)*R vertical segment widths.
    qint64 borderCount() const;
    std::vector<qint32> borderWidths() const;
    bool operator==(const FishTableRecord &) const = default;
};

using FishObjectRecord = std::variant<FishParagraphRecord, FishTableRecord>;

struct FishSectionRecord
{
    FishString name;
    FishString second;
    qint32 newPageBefore = 0; // from FishVersion::NewPageBefore
    qint32 breakMode = 0;     // from FishVersion::BreakMode
    qint32 reserved = 1;      // from FishVersion::SectionReserved
    std::vector<FishObjectRecord> objects;
    bool operator==(const FishSectionRecord &) const = default;
};

struct FishTemplate
{
    qint32 version = FishVersion::Current;
    qint32 reserved = 0;
    qint32 orientation = 0; // 1 portrait, 2 landscape
    qint32 paperWidth = 0;
    qint32 paperHeight = 0;
    qint32 topMargin = 0;
    qint32 leftMargin = 0;
    qint32 rightMargin = 0;
    qint32 bottomMargin = 0;
    std::vector<FishFontRecord> fonts;
    std::vector<FishSectionRecord> sections;
    bool operator==(const FishTemplate &) const = default;
};

// Reads a template. Returns nothing when the stream does not begin with the
// signature; throws FishFormatError for a truncated or inconsistent stream
// (counts overrunning the stream, border runs overrunning the table, cells that
// overlap or leave grid positions uncovered, impossible bitmaps).
std::optional<FishTemplate> ReadFishTemplate(const QByteArray &data);

// Writes a template in the stream form; fields newer than its version are left out.
QByteArray WriteFishTemplate(const FishTemplate &fish);

// The byte length of the BMP file that starts at data[offset], taken from its
// headers as the reader does; throws FishFormatError when the headers are impossible.
qint64 FishBitmapLength(const QByteArray &data, qint64 offset);
