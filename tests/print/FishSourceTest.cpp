// The readable source form and the fishc compiler: round trips and errors.
#include "FishTestSupport.h"

#include <QProcess>

namespace {

// Reads the list template from the test data folder and parses it into the readable source form. A
// failed open is recorded as a test failure, but parsing still goes ahead on whatever readAll
// returns.
QJsonObject listSource()
{
    QFile file(QStringLiteral(TALIRON_TEST_DATA_DIR "/print/list.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return ParseFishSource(file.readAll());
}

TEST(printSource, CompileThenDecompileGivesTheSource)
{
    const QJsonObject source = listSource();
    // The folder passed here is the base the compiler resolves picture file names against, as the
    // picture test below shows.
    const FishTemplate fish = FishTemplateFromSource(source, QDir::current());
    EXPECT_EQ(FishTemplateToSource(fish), source);
    // and the printed text reads back to the same template
    EXPECT_EQ(FishTemplateFromSource(ParseFishSource(FishSourceText(source)), QDir::current()), fish);
}

TEST(printSource, DecompileThenCompileGivesTheBytes)
{
    // Stored oddities must survive: a text without its zero, bytes after the zero,
    // border runs of any split, a run kind without a body, tags other than 1.
    StreamBuilder b;
    b.header(0xA0006).i(1);
    // The section name is written as a bare count of 0 with no bytes, not as a text holding a
    // zero. The values after the second name are 0x101, 1 and 0, and then 2 objects follow.
    b.i(0).s(QStringLiteral("второй")).i(0x101).i(1).i(0).i(2); // section name of 0 bytes
    // A paragraph whose leading value is 7 rather than 1, followed by six values, then 77, then 1,
    // and then a count of 3 runs.
    b.i(7).i(1).i(2).i(3).i(4).i(5).i(6).i(77).i(1).i(3);
    // A text run whose count of 5 covers "ab", a zero and "cd". Bytes after the zero must be kept,
    // so the source shows the run as hex (see the check on 6162006364 below).
    b.i(0).i(0).i(5).raw(QByteArray("ab\0cd", 5));
    // A run of kind 7 with nothing after its kind.
    b.i(2).i(7);
    b.i(1).i(2).raw(smallBmp(5, 3)).i(300).i(200);
    // A table of 1 row and 2 columns. With rows*(columns+1)+columns*(rows+1) borders, that gives
    // 1*3+2*2 = 7 border widths.
    b.i(3).i(1).i(2).i(0).i(0).i(0).i(0).i(0).i(0).i(0);
    // The border runs (0,5), (2,15) and (5,30) add up to 0+2+5 = 7, and the empty first run must
    // be kept. Then come the column widths 2000 and 3000, one row height of 0 and 1 cell.
    b.i(0).i(5).i(2).i(15).i(5).i(30).i(2000).i(3000).i(0).i(1);
    // The single cell spans row 0 and columns 0 to 1, has the value 9 that the source shows as
    // valign, and holds no paragraphs.
    b.i(0).i(0).i(0).i(1).i(9).i(4).i(0);
    const QByteArray bytes = b.bytes();
    const FishTemplate fish = *ReadFishTemplate(bytes);
    const QJsonObject source = FishTemplateToSource(fish);
    EXPECT_EQ(WriteFishTemplate(FishTemplateFromSource(source, QDir::current())), bytes);
    const QByteArray text = FishSourceText(source);
    EXPECT_EQ(WriteFishTemplate(FishTemplateFromSource(ParseFishSource(text), QDir::current())),
              bytes);
    EXPECT_TRUE(text.contains("\"hex\": \"6162006364\"")) << text.constData();
    EXPECT_TRUE(text.contains("\"valign\": 9")) << text.constData();
}

// A picture run named by file is read from the base folder and stored as a BMP. A 6 x 4 PNG must
// come out as a bitmap starting with "BM" with the same size.
TEST(printSource, PicturesFromFilesAreStoredAsBitmaps)
{
    QTemporaryDir dir;
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("logo.png"))));
    const QJsonObject source = ParseFishSource(R"({"fonts": [{"face": "Arial"}],
      "sections": [{"name": "S", "objects": [{"paragraph": {"runs": [
        {"picture": "logo.png", "width": 1200, "height": 800}]}}]}]})");
    const FishTemplate fish = FishTemplateFromSource(source, QDir(dir.path()));
    const FishRunRecord &run =
        std::get<FishParagraphRecord>(fish.sections[0].objects[0]).runs.at(0);
    ASSERT_TRUE(run.bitmap.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(run.bitmap, "BMP").size(), QSize(6, 4));

    // Written out as a file by the decompiler, the bitmap compiles back unchanged.
    const QJsonObject back = FishTemplateToSource(fish, [&](int n, const QByteArray &bmp) {
        const QString name = QStringLiteral("pic%1.bmp").arg(n);
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bmp);
        return name;
    });
    // Compared as written bytes rather than as templates, so any change to the stored bitmap would
    // show.
    EXPECT_EQ(WriteFishTemplate(FishTemplateFromSource(back, QDir(dir.path()))),
              WriteFishTemplate(fish));
}

TEST(printSource, ErrorsNameThePlace)
{
    struct Case
    {
        const char *json;
        const char *words;
    } cases[] = {
        {R"({"sections": [{"name": "S", "objects": [{"paragraph": {"runs": [{"txt": "x"}]}}]}]})",
         "sections[0].objects[0].paragraph.runs[0].txt: unknown key"},
        {R"({"sections": [{"name": "S", "objects": [{"table": {"rows": 1, "columns": 2,
           "columnWidths": [1], "cells": []}}]}]})",
         "sections[0].objects[0].table.columnWidths: 2 values are expected, 1 are given"},
        {R"({"sections": [{"name": "S", "objects": [{"table": {"rows": 1, "columns": 1,
           "borders": [[3, 1]], "columnWidths": [1], "cells": [{"row": 0, "column": 0}]}}]}]})",
         "the runs give 3 widths; a 1 x 1 table has 4"},
        {R"({"sections": [{"name": "S", "objects": [{"table": {"rows": 1, "columns": 2,
           "columnWidths": [1, 1], "cells": [{"row": 0, "column": 0}]}}]}]})",
         "no cell covers row 0, column 1"},
        {R"({"fonts": [{"face": "Arial", "style": "bold heavy"}]})", "fonts[0].style"},
        {R"({"version": 655360, "sections": [{"name": "S", "breakMode": 2}]})",
         "no place for these section values"},
        {"{\n\"fonts\": [\n}", "line 3"},
    };
    // Any case that compiles without throwing is reported as accepted.
    for (const Case &c : cases) {
        try {
            FishTemplateFromSource(ParseFishSource(QByteArray(c.json)), QDir::current());
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const FishSourceError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.words))) << e.what();
        }
    }
}

TEST(printSource, CompilerProgramRoundTrip)
{
    QTemporaryDir dir;
    const QString fishc = QStringLiteral(TALIRON_BINARY_DIR "/fishc");
    const QString fsh = dir.filePath(QStringLiteral("list.fsh"));
    QProcess p;
    p.start(fishc, {QStringLiteral("compile"), QStringLiteral(TALIRON_TEST_DATA_DIR "/print/list.json"), fsh});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    p.start(fishc, {QStringLiteral("decompile"), fsh});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    const QByteArray text = p.readAllStandardOutput();
    EXPECT_EQ(ParseFishSource(text), listSource());

    // A damaged file is refused with its offset, exit code 1.
    QFile file(fsh);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(100);
    file.close();
    p.start(fishc, {QStringLiteral("decompile"), fsh});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("at byte")) ;
    p.start(fishc, {QStringLiteral("frobnicate")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
}

// Compiles the list template in-process and renders it with fishc. The run supplies a text, a
// money value, a date and an integer by name, and asks for 300 dpi, an operation dump on standard
// output and a PDF. The sections Header, Body, NEWPAGE and Footer are printed in that order.
TEST(printSource, RenderCommandDumpsOperations)
{
    QTemporaryDir dir;
    const QString fishc = QStringLiteral(TALIRON_BINARY_DIR "/fishc");
    const QString fsh = dir.filePath(QStringLiteral("list.fsh"));
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QFile(fsh).open(QIODevice::WriteOnly);
    {
        QFile out(fsh);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WriteFishTemplate(FishTemplateFromSource(listSource(), QDir::current())));
    }
    QProcess p;
    p.start(fishc, {QStringLiteral("render"), fsh, QStringLiteral("--value"), QStringLiteral("Period=март"),
                    QStringLiteral("--money"), QStringLiteral("Amount=1234.5"), QStringLiteral("--date"),
                    QStringLiteral("Date=2024-03-05"), QStringLiteral("--int"), QStringLiteral("Count=1"),
                    QStringLiteral("--dpi"), QStringLiteral("300"), QStringLiteral("--dump"),
                    QStringLiteral("--pdf"), pdf, QStringLiteral("Header"), QStringLiteral("Body"),
                    QStringLiteral("NEWPAGE"), QStringLiteral("Footer")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // Each nonempty output line is one dumped drawing operation.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The header's first line starts at the top margin: 10 mm at 300 dpi.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith(u"1 text ")) << lines[0].toStdString();
    // The fourth space-separated word of the first operation must be exactly 119.
    EXPECT_EQ(lines[0].section(u' ', 3, 3), u"119");
    EXPECT_TRUE(lines[0].endsWith(u" Список документов за ")) << lines[0].toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        // The money value 1234.5 must appear formatted as "1 234.50" at the end of a line starting
        // with "1 text".
        return l.startsWith(u"1 text") && l.endsWith(u" 1 234.50");
    }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        return l.startsWith(u"2 text") && l.endsWith(u" 1");
    }));
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().startsWith("%PDF"));
}

} // namespace
