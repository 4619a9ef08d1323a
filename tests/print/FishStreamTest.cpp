// Reading print templates from hand-built streams, and refusing malformed ones.
#include "FishTestSupport.h"

namespace {

// A template holding every record kind, written field by field.
StreamBuilder fullStream()
{
    // The stream starts with version 0xA0006 and two Arial fonts, followed by a count of two
    // sections.
    StreamBuilder b;
    b.header(0xA0006, 2);
    b.i(2); // sections
    // After the two section texts come 1, 2 and 7. The test reads them back as newPageBefore,
    // breakMode and reserved.
    b.s(QStringLiteral("Документ.1")).s(QStringLiteral("второй")).i(1).i(2).i(7);
    b.i(2); // objects
    // The first value is the tag (1). Of the next six, the test checks 40 as spaceAfter and 50 as
    // firstLineIndent. Then come alignment 2 and a final 1.
    b.i(1).i(10).i(20).i(30).i(40).i(50).i(60).i(2).i(1); // paragraph
    b.i(4);                                              // runs
    b.i(0).i(0).s(QStringLiteral("Плательщик"));
    // A field run naming Amount with format "%m", flags 1 and default text "-".
    b.i(1).i(1).s(QStringLiteral("Amount")).s(QStringLiteral("n")).i(5).s(QStringLiteral("%m")).i(1)
        .s(QStringLiteral("-"));
    // A picture run: the BMP of 3 x 2 pixels, then width 1000 and height 500.
    b.i(0).i(2).raw(smallBmp(3, 2)).i(1000).i(500);
    b.i(0).i(9); // a kind without a body
    // A table of 2 rows and 2 columns followed by seven values. The test reads the sixth as
    // padding (6) and the seventh as unused2 (7).
    b.i(3).i(2).i(2).i(1).i(2).i(3).i(4).i(5).i(6).i(7); // table 2 x 2
    // A 2 x 2 table has 2*3+2*3 = 12 border widths. The runs (6,15) and (6,30) fill them, so
    // widths[5] is 15 and widths[6] is 30.
    b.i(6).i(15).i(6).i(30);                             // 12 border widths
    b.i(1000).i(2000).i(0).i(100);                       // columns, rows
    b.i(3);                                              // cells
    // The fields are first row, last row, first column and last column, then three more values,
    // the last being the paragraph count. This cell spans row 0 and columns 0 to 1 and holds one
    // paragraph.
    b.i(0).i(0).i(0).i(1).i(2).i(0).i(1);
    b.i(5).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(1);
    b.i(0).i(1).s(QStringLiteral("Name")).s(QString()).i(0).s(QString()).i(0).s(QStringLiteral("?"));
    // The remaining two cells cover row 1, column 0 and row 1, column 1, so all four grid places
    // are covered exactly once.
    b.i(1).i(1).i(0).i(0).i(4).i(0).i(0);
    b.i(1).i(1).i(1).i(1).i(0).i(0).i(0);
    // A second section named Empty with values 0, 0 and 1 and no objects.
    b.s(QStringLiteral("Empty")).s(QString()).i(0).i(0).i(1).i(0);
    return b;
}

TEST(printStream, ReadsEveryRecordKind)
{
    const std::optional<FishTemplate> fish = ReadFishTemplate(fullStream().bytes());
    ASSERT_TRUE(fish);
    EXPECT_EQ(fish->version, 0xA0006);
    EXPECT_EQ(fish->orientation, 1);
    EXPECT_EQ(fish->leftMargin, 2000);
    EXPECT_EQ(fish->bottomMargin, 1500);
    ASSERT_EQ(fish->fonts.size(), 2u);
    EXPECT_EQ(fish->fonts[0].face.text(), u"Arial");
    EXPECT_EQ(fish->fonts[0].charset, 204);
    ASSERT_EQ(fish->sections.size(), 2u);
    const FishSectionRecord &s = fish->sections[0];
    EXPECT_EQ(s.name.text(), u"Документ.1");
    EXPECT_EQ(s.newPageBefore, 1);
    EXPECT_EQ(s.breakMode, 2);
    EXPECT_EQ(s.reserved, 7);
    ASSERT_EQ(s.objects.size(), 2u);
    const auto &p = std::get<FishParagraphRecord>(s.objects[0]);
    EXPECT_EQ(p.spaceAfter, 40);
    EXPECT_EQ(p.firstLineIndent, 50);
    EXPECT_EQ(p.alignment, 2);
    ASSERT_EQ(p.runs.size(), 4u);
    EXPECT_EQ(p.runs[0].text.text(), u"Плательщик");
    EXPECT_EQ(p.runs[1].field.name.text(), u"Amount");
    EXPECT_EQ(p.runs[1].field.format.text(), u"%m");
    EXPECT_EQ(p.runs[1].field.flags, 1);
    EXPECT_EQ(p.runs[1].field.defaultText.text(), u"-");
    EXPECT_EQ(p.runs[2].kind, FishPicture);
    EXPECT_EQ(p.runs[2].bitmap, smallBmp(3, 2));
    EXPECT_EQ(p.runs[2].pictureWidth, 1000);
    EXPECT_EQ(p.runs[3].kind, 9);
    const auto &t = std::get<FishTableRecord>(s.objects[1]);
    EXPECT_EQ(t.padding, 6);
    EXPECT_EQ(t.unused2, 7);
    const std::vector<qint32> widths = t.borderWidths();
    ASSERT_EQ(widths.size(), 12u);
    EXPECT_EQ(widths[5], 15);
    EXPECT_EQ(widths[6], 30);
    EXPECT_EQ(t.rowHeights, (std::vector<qint32>{0, 100}));
    ASSERT_EQ(t.cells.size(), 3u);
    EXPECT_EQ(t.cells[0].lastColumn, 1);
    EXPECT_EQ(t.cells[0].paragraphs.at(0).tag, 5);

    // The engine numbers the fields of a section in stream order, tables included.
    TFishProcessor processor;
    processor.LoadFromBytes(fullStream().bytes());
    const TFishSection *section = processor.FindSection(QStringLiteral("Документ.1"));
    ASSERT_TRUE(section);
    ASSERT_EQ(section->m_fields.size(), 2u);
    EXPECT_EQ(section->m_fields[0].name, u"Amount");
    EXPECT_EQ(section->m_fields[1].name, u"Name");
    EXPECT_EQ(section->m_fields[1].defaultText, u"?");
    EXPECT_TRUE(section->m_newPageBefore);
}

// With version 0xA0000 the reader expects a shorter layout. The section has no page flag, break
// mode or reserved value. The field run stops after its format. The table has six values instead
// of seven.
TEST(printStream, OldVersionsLeaveOutTheNewerFields)
{
    StreamBuilder b;
    b.header(0xA0000).i(1);
    b.s(QStringLiteral("A")).s(QString()).i(2); // no page flag, break mode or reserved value
    b.i(1).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(1);
    b.i(0).i(1).s(QStringLiteral("F")).s(QString()).i(0).s(QStringLiteral("%d")); // no flags, default
    b.i(3).i(1).i(1).i(0).i(0).i(0).i(0).i(0).i(0); // no extra table value
    // One border run of 4 widths for the 1 x 1 table, one column width, one row height of 0 and
    // one cell of seven values.
    b.i(4).i(0).i(1000).i(0).i(1).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    const auto fish = ReadFishTemplate(b.bytes());
    ASSERT_TRUE(fish);
    const FishSectionRecord &s = fish->sections.at(0);
    EXPECT_EQ(s.newPageBefore, 0);
    EXPECT_EQ(s.breakMode, 0);
    // A missing reserved value reads as 1 rather than 0.
    EXPECT_EQ(s.reserved, 1);
    EXPECT_EQ(std::get<FishParagraphRecord>(s.objects[0]).runs[0].field.format.text(), u"%d");
    // Writing must leave the newer fields out again for this version, giving the input bytes back
    // exactly.
    EXPECT_EQ(WriteFishTemplate(*fish), b.bytes());
}

TEST(printStream, WritingWhatWasReadGivesTheSameBytes)
{
    const QByteArray bytes = fullStream().bytes();
    EXPECT_EQ(WriteFishTemplate(*ReadFishTemplate(bytes)), bytes);
}

// A bad signature is not an error. ReadFishTemplate returns an empty optional, and LoadFromBytes
// keeps the two sections it already had. A two-byte stream is refused the same way.
TEST(printStream, WrongSignatureIsIgnored)
{
    TFishProcessor processor;
    processor.LoadFromBytes(fullStream().bytes());
    QByteArray other = fullStream().bytes();
    other[0] = 'X';
    EXPECT_FALSE(ReadFishTemplate(other));
    processor.LoadFromBytes(other);
    EXPECT_EQ(processor.Sections().size(), 2u);
    EXPECT_FALSE(ReadFishTemplate(QByteArray("QR")));
}

// Every cut from 4 bytes up to one short of the full stream must throw FishFormatError. The
// reported offset must lie within the bytes that were given.
TEST(printStream, EveryTruncationIsRejectedWithItsOffset)
{
    const QByteArray bytes = fullStream().bytes();
    for (qsizetype n = 4; n < bytes.size(); ++n) {
        try {
            ReadFishTemplate(bytes.left(n));
            ADD_FAILURE() << "a stream cut at " << n << " bytes was accepted";
        } catch (const FishFormatError &e) {
            EXPECT_GE(e.offset(), 0);
            EXPECT_LE(e.offset(), n) << e.what();
        }
    }
}

// Each case builds a stream that must throw FishFormatError. The message must contain the given
// words, and the offset must equal the position the body records in at.
TEST(printStream, MalformedStreamsNameTheFaultAndTheOffset)
{
    struct Case
    {
        const char *name;
        std::function<void(StreamBuilder &, qint64 &)> body; // sets the expected offset
        const char *words;
    };
    // Writes one section named S with values 0, 0 and 1. The caller then writes its object count.
    auto section = [](StreamBuilder &b) { b.i(1).s(QStringLiteral("S")).s(QString()).i(0).i(0).i(1); };
    auto table = [&](StreamBuilder &b, qint32 rows, qint32 columns) {
        section(b);
        // One object of kind 3, then the row and column counts and seven zero values.
        b.i(1).i(3).i(rows).i(columns).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    };
    const std::vector<Case> cases = {
        {"huge font count", [](StreamBuilder &b, qint64 &at) { at = b.size(); b.i(0x7FFFFFFF); },
         "font count"},
        {"negative section count",
         [](StreamBuilder &b, qint64 &at) { b.i(0); at = b.size(); b.i(-1); }, "negative section count"},
        {"text longer than the stream",
         [](StreamBuilder &b, qint64 &at) {
             b.i(1);
             at = b.size();
             // A font name claiming 1<<30 = 1073741824 bytes, with only 40 bytes following.
             b.i(1 << 30).raw(QByteArray(40, 0));
         },
         "a font name of 1073741824 bytes overruns"},
        {"border run past the table",
         [&](StreamBuilder &b, qint64 &at) {
             b.i(0);
             table(b, 1, 1);
             at = b.size();
             // A 1 x 1 table has 1*2+1*2 = 4 border widths, so a first run of 5 overruns it. The
             // offset is that run's start.
             b.i(5).i(15);
         },
         "border run of 5"},
        {"border runs of zero until the end",
         [&](StreamBuilder &b, qint64 &at) {
             b.i(0);
             table(b, 1, 1);
             // Runs (0,1) and (1,0) cover only 1 of the 4 widths before the stream ends, so the
             // error is placed at the end of the stream.
             b.i(0).i(1).i(0).i(1);
             at = b.size();
         },
         "ends inside the table borders"},
        {"uncovered grid position",
         [&](StreamBuilder &b, qint64 &at) {
             b.i(0);
             table(b, 1, 2);
             // One run of 7 zero-width borders fits the 1 x 2 table. Column widths 1000 and 1000
             // and a row height of 0 follow. The single cell then covers only column 0.
             b.i(7).i(0).i(1000).i(1000).i(0);
             at = b.size();
             b.i(1).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
         },
         "no cell covers row 0, column 1"},
        {"overlapping cells",
         [&](StreamBuilder &b, qint64 &at) {
             b.i(0);
             table(b, 1, 1);
             b.i(4).i(0).i(1000).i(0);
             at = b.size();
             // Two cells, both spanning only row 0, column 0. The offset points at the cell count.
             b.i(2).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
         },
         "both cover row 0, column 0"},
        {"cell outside the table",
         [&](StreamBuilder &b, qint64 &at) {
             b.i(0);
             table(b, 1, 1);
             b.i(4).i(0).i(1000).i(0).i(1);
             at = b.size();
             // Last column 3 lies outside a table with a single column. The offset is the cell's
             // start.
             b.i(0).i(0).i(0).i(3).i(0).i(0).i(0);
         },
         "outside the 1 x 1 table"},
        {"table too large for the stream",
         [&](StreamBuilder &b, qint64 &at) {
             b.i(0);
             section(b);
             b.i(1).i(3);
             at = b.size();
             // 100000 x 100000 would need 2*100000*100001 = 20000200000 border widths, far past
             // the stream's end.
             b.i(100000).i(100000).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
         },
         "overruns"},
        {"bitmap of impossible sizes",
         [](StreamBuilder &b, qint64 &at) {
             b.i(0).i(1).s(QStringLiteral("S")).s(QString()).i(0).i(0).i(1).i(1);
             b.i(1).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(1).i(0).i(2);
             QByteArray bmp = smallBmp(2, 2);
             // Byte 18 of a BMP file is the width in the info header that follows the 14-byte file
             // header. The width is set to -5, and the error is placed at that header, 14 bytes
             // into the bitmap.
             qToLittleEndian<qint32>(-5, bmp.data() + 18);
             at = b.size() + 14;
             b.raw(bmp).i(10).i(10);
         },
         "impossible sizes"},
        {"bitmap claiming more pixels than the stream holds",
         [](StreamBuilder &b, qint64 &at) {
             b.i(0).i(1).s(QStringLiteral("S")).s(QString()).i(0).i(0).i(1).i(1);
             b.i(1).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(1).i(0).i(2);
             QByteArray bmp = smallBmp(2, 2);
             qToLittleEndian<qint32>(20000, bmp.data() + 18);
             // The width is set to 20000 and the image size field at byte 34 is cleared. The pixel
             // bytes that the width implies then exceed what follows in the stream.
             qToLittleEndian<quint32>(0, bmp.data() + 34);
             at = b.size();
             b.raw(bmp).i(10).i(10);
         },
         "overruns the template"},
        {"picture without BM",
         [](StreamBuilder &b, qint64 &at) {
             b.i(0).i(1).s(QStringLiteral("S")).s(QString()).i(0).i(0).i(1).i(1);
             b.i(1).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(1).i(0).i(2);
             at = b.size();
             b.raw(QByteArray(64, 'x'));
         },
         "does not start with \"BM\""},
    };
    for (const Case &c : cases) {
        StreamBuilder b;
        // The hand-written header has the same ten values as StreamBuilder::header but with zero
        // page sizes and margins. It stops before the font count, which each body writes.
        b.i(0x54565251).i(0xA0006).i(0).i(1).i(0).i(0).i(0).i(0).i(0).i(0);
        // Starting at -1 makes a body that forgets to set the offset fail the offset check.
        qint64 at = -1;
        c.body(b, at);
        try {
            ReadFishTemplate(b.bytes());
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FishFormatError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.words)))
                << c.name << ": " << e.what();
            EXPECT_EQ(e.offset(), at) << c.name << ": " << e.what();
        }
        // The engine refuses it as well and keeps what it had.
        TFishProcessor processor;
        // A fresh processor must throw the same error and stay empty.
        EXPECT_THROW(processor.LoadFromBytes(b.bytes()), FishFormatError) << c.name;
        EXPECT_TRUE(processor.Sections().empty());
    }
}

} // namespace

namespace {

// Each .fsh file in the fuzz folder must either be refused (an empty optional or a
// FishFormatError) or be read. A read template must write back as a prefix of the input, since
// trailing bytes are allowed. It must also load, add every section by name and print to PDF. Any
// other exception fails the test.
TEST(printStream, FuzzCorpusInputsAreRefusedOrReadBack)
{
    const QDir dir(QStringLiteral(TALIRON_TEST_DATA_DIR "/print/fuzz"));
    const QStringList files = dir.entryList({QStringLiteral("*.fsh")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        try {
            const auto fish = ReadFishTemplate(bytes);
            if (!fish)
                continue;
            // The prefix check allows files that carry extra bytes after the template.
            EXPECT_TRUE(bytes.startsWith(WriteFishTemplate(*fish))) << name.toStdString();
            TFishProcessor processor;
            processor.LoadFromTemplate(*fish);
            for (const auto &section : processor.Sections())
                processor.AddSection(section->m_name);
            printToPdf(processor);
        } catch (const FishFormatError &) {
        }
    }
}

} // namespace
