// Layout and printing through a real PDF writer, checked on the drawing operations.
#include "FishTestSupport.h"

#include <QPainter>
#include <QRegularExpression>

namespace {

// Units of a 600 dpi page, worked out here from the definitions.
constexpr int Px = 2362; // pixels per 100 mm
constexpr int Tx = 4167; // pixels per 10 000 twips
// Converts hundredths of a millimetre (Px per 100 mm, so 10000 units per Px) to pixels. Zero stays
// zero, and any other value gets one extra pixel. Example: X(1000) = llround(236.2) + 1 = 237, and
// X(5000) = 1181 + 1 = 1182.
int X(qint64 n)
{
    return n == 0 ? 0 : int(std::llround(double(n) * Px / 10000)) + 1;
}
// Converts tenths of a twip (Tx per 10000 twips) to pixels. Zero stays zero, and other values get
// one extra pixel. Example: FY(15) = llround(0.625) + 1 = 2, and FY(2000) = llround(83.34) + 1 =
// 84.
int FY(qint64 n)
{
    return n == 0 ? 0 : int(std::llround(double(n) * Tx / 100000)) + 1;
}

int pdfPages(const QByteArray &pdf)
{
    // Counts "/Type /Page" entries not followed by 's', so page objects are counted and the /Pages
    // tree node is not. Latin-1 maps every byte to one character, so binary streams cannot break
    // the decoding.
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

std::unique_ptr<TFishProcessor> load(const char *json)
{
    auto fish = std::make_unique<TFishProcessor>();
    fish->LoadFromTemplate(templateFromJson(json));
    return fish;
}

// Page 0 selects the texts of all pages; otherwise pages are numbered from 1, as in
// FishDrawOp::page.
QStringList textsOf(const PrintRun &run, int page = 0)
{
    QStringList out;
    for (const FishDrawOp &op : run.texts())
        if (page == 0 || op.page == page)
            out << op.text;
    return out;
}

int pageWidth()
{
    // The writer's PDF goes in a temporary directory that is removed on return; only its width in
    // pixels is kept.
    QTemporaryDir dir;
    return a4Writer(dir.filePath(QStringLiteral("w.pdf")))->width();
}

TEST(printLayout, TwoWordsBreakAfterTheBlankAndContinueAtTheLeftIndent)
{
    // Find a right indent that leaves room for "Word1 " but not for both words.
    QTemporaryDir dir;
    auto writer = a4Writer(dir.filePath(QStringLiteral("m.pdf")));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    const QFontMetrics fm(font, writer.get());
    // The indents in pixels: a left indent of 1000 and a first-line indent of 2000 added on top of
    // it.
    const int first = X(2000), left = X(1000);
    // Aims midway between the width of "Word1 " and of the whole text, offset by the first-line
    // indent. A line ending there holds the first word with its blank but not the second word.
    const int wanted = (fm.horizontalAdvance(QStringLiteral("Word1 "))
                        + fm.horizontalAdvance(QStringLiteral("Word1 Word2"))) / 2 + first;
    int right = 0;
    // Widens the right indent in steps of 10 until the width left after the left and right indents
    // together is no more than the target.
    while (writer->width() - X(1000 + right) > wanted)
        right += 10;
    const QByteArray json = QStringLiteral(R"({"fonts": [{"face": "Arial", "size": 10}],
      "sections": [{"name": "P", "objects": [{"paragraph": {"left": 1000, "right": %1,
      "firstLine": 2000, "runs": [{"text": "Word1 Word2"}]}}]}]})").arg(right).toUtf8();
    auto fish = load(json.constData());
    fish->AddSection(QStringLiteral("P"));
    const PrintRun run = printToPdf(*fish);
    const auto texts = run.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, u"Word1 ");
    EXPECT_EQ(texts[1].text, u"Word2");
    // The first line starts at left plus first-line indent, the continuation at the left indent
    // alone.
    EXPECT_EQ(texts[0].rect.x(), left + first);
    EXPECT_EQ(texts[1].rect.x(), left);
    // QRect::bottom() is inclusive, so bottom()+1 is the row right below the first line.
    EXPECT_EQ(texts[1].rect.y(), texts[0].rect.bottom() + 1);
    EXPECT_TRUE(run.pdf.startsWith("%PDF"));
}

TEST(printLayout, AlignmentOffsetsRoundHalvesToEven)
{
    const int width = pageWidth();
    struct Case
    {
        const char *align;
        int room;
        int offset;
    } cases[] = {{"center", 5, 2}, {"center", 7, 4}, {"center", 6, 3}, {"right", 5, 5}, {"left", 5, 0}};
    for (const Case &c : cases) {
        // A picture of exactly width − room pixels fills the line but for the room.
        int w = int(qint64(width - c.room) * 10000 / Px) - 5;
        while (X(w) < width - c.room)
            ++w;
        ASSERT_EQ(X(w), width - c.room);
        const QByteArray bmp = smallBmp(2, 2).toBase64();
        const QByteArray json = QStringLiteral(R"({"fonts": [{"face": "Arial", "size": 10}],
          "sections": [{"name": "P", "objects": [{"paragraph": {"align": "%1",
          "runs": [{"bmp": "%2", "width": %3, "height": 500}]}}]}]})")
                                    .arg(QLatin1String(c.align), QLatin1String(bmp))
                                    .arg(w)
                                    .toUtf8();
        auto fish = load(json.constData());
        fish->AddSection(QStringLiteral("P"));
        const PrintRun run = printToPdf(*fish);
        const auto pictures = run.of(FishDrawOp::Kind::Picture);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].rect.x(), c.offset) << c.align << " with room " << c.room;
        EXPECT_EQ(pictures[0].rect.height(), X(500));
    }
}

// Shared template. Row and Odd differ only in breakMode, and Body pairs a label with field N.
// Page.Header and Page.Footer both show Page#. The top, left and bottom margins are used by the
// header, footer and overflow checks.
const char *rowsJson = R"({"fonts": [{"face": "Arial", "size": 10}],
  "margins": {"top": 1000, "left": 1000, "right": 1000, "bottom": 2000},
  "sections": [
    {"name": "Row", "breakMode": 2, "objects": [{"paragraph": {"runs": [{"field": "N"}]}}]},
    {"name": "Odd", "breakMode": 1, "objects": [{"paragraph": {"runs": [{"field": "N"}]}}]},
    {"name": "Body", "objects": [{"paragraph": {"runs": [{"text": "Строка "}, {"field": "N"}]}}]},
    {"name": "Итого", "objects": [{"paragraph": {"runs": [{"text": "Итого"}]}}]},
    {"name": "Page.Header", "objects": [{"paragraph": {"runs": [{"text": "Шапка "}, {"field": "Page#"}]}}]},
    {"name": "Page.Footer", "objects": [{"paragraph": {"runs": [{"text": "Лист "}, {"field": "Page#"}]}}]}
  ]})";

TEST(printLayout, BreakModesPutPagesBetweenAdditions)
{
    // With five additions, Row expects breaks before the 3rd and 5th additions and Odd before the
    // 2nd and 4th. No page is left blank after the last one.
    struct Case
    {
        const char *section;
        const char *pageTexts; // pages split by "|", texts by ","
    } cases[] = {
        {"Row", "1,2|3,4|5"},
        {"Odd", "1|2,3|4,5"},
    };
    for (const Case &c : cases) {
        QList<QStringList> pages;
        for (const QString &page : QString::fromLatin1(c.pageTexts).split(u'|'))
            pages << page.split(u',');
        auto fish = load(rowsJson);
        int n = 0;
        // The handler ignores the field and returns the current n. Printing happens only after the
        // loop, when n is 6, yet the pages show 1 to 5. So each field takes its value when the
        // section is added.
        fish->OnReturnField = [&n](TFishProcessor &, const QString &, const QString &,
                                   const QString &, TFishReturn &v) { v.text = QString::number(n); };
        for (n = 1; n <= 5; ++n)
            fish->AddSection(QString::fromLatin1(c.section));
        const PrintRun run = printToPdf(*fish);
        EXPECT_EQ(pdfPages(run.pdf), int(pages.size())) << c.section;
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_EQ(textsOf(run, p + 1), pages[p]) << c.section << " page " << p + 1;
    }
}

TEST(printLayout, PageBreakEntries)
{
    struct Case
    {
        const char *sections;
        int pages; // 0: no job at all
        int pageOfText;
    } cases[] = {
        {"newPage,Итого,NewPage,nEWPAGE", 2, 2}, // blank first page, no trailing one
        {"NEWPAGE,NEWPAGE", 1, 0},               // a job with one blank page
        {"итого,ИТОГО", 0, 0},                   // Cyrillic case must match
        {"body", 1, 1},                          // ASCII case need not
    };
    for (const Case &c : cases) {
        auto fish = load(rowsJson);
        for (const QString &s : QString::fromUtf8(c.sections).split(u','))
            fish->AddSection(s);
        const PrintRun run = printToPdf(*fish);
        EXPECT_EQ(pdfPages(run.pdf), c.pages) << c.sections;
        // A zero pageOfText marks cases with no printed text, where there is no op to check.
        if (c.pageOfText) {
            EXPECT_EQ(run.texts().at(0).page, c.pageOfText);
        }
    }
}

TEST(printLayout, PageHeaderAndFooterOnlyAtOverflowBreaks)
{
    auto fish = load(rowsJson);
    int n = 0;
    fish->OnReturnField = [&n](TFishProcessor &, const QString &, const QString &,
                               const QString &, TFishReturn &v) { v.text = QString::number(n); };
    // 150 rows are enough to overflow at least three pages, so the header, footer and row limits
    // are all checked on middle pages too.
    for (n = 1; n <= 150; ++n)
        fish->AddSection(QStringLiteral("Body"));
    const PrintRun run = printToPdf(*fish);
    ASSERT_GE(run.pages(), 3);
    EXPECT_EQ(pdfPages(run.pdf), run.pages());
    QTemporaryDir dir;
    const int height = a4Writer(dir.filePath(QStringLiteral("h.pdf")))->height();
    // Footer texts must start below the bottom margin, and row texts must end at or above it.
    const int bottomLimit = height - X(2000);
    for (int page = 1; page <= run.pages(); ++page) {
        const QStringList texts = textsOf(run, page);
        // "Page#" gives the page being left to the footer and the new page to the header.
        EXPECT_EQ(texts.contains(u"Шапка "), page > 1) << page;
        EXPECT_EQ(texts.contains(u"Лист "), page < run.pages()) << page;
        for (const FishDrawOp &op : run.texts()) {
            if (op.page != page)
                continue;
            if (op.text == u"Лист ") {
                EXPECT_GT(op.rect.y(), bottomLimit);
                // The op right after the footer label is the Page# value, which must be the page
                // being left.
                EXPECT_EQ(texts.at(texts.indexOf(u"Лист ") + 1), QString::number(page));
            }
            if (op.text == u"Шапка ") {
                // The header sits at the top margin, followed by the number of the new page.
                EXPECT_EQ(op.rect.y(), X(1000));
                EXPECT_EQ(texts.at(texts.indexOf(u"Шапка ") + 1), QString::number(page));
            }
            if (op.text.startsWith(u"Строка")) {
                EXPECT_LE(op.rect.bottom(), bottomLimit);
            }
        }
    }
    // Every row printed once, in order.
    QStringList rows;
    const auto texts = run.texts();
    // Pairs each row label with the next text op, which holds that row's number.
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        if (texts[i].text == u"Строка ")
            rows << texts[i + 1].text;
    ASSERT_EQ(rows.size(), 150);
    EXPECT_EQ(rows.first(), u"1");
    EXPECT_EQ(rows.last(), u"150");
}

TEST(printLayout, BlankZeroAndDefaultTexts)
{
    auto fish = load(R"({"fonts": [{"face": "Arial", "size": 10}],
      "sections": [{"name": "S", "objects": [{"paragraph": {"runs": [
        {"text": "["}, {"field": "A", "flags": 1, "default": "нет"},
        {"text": "|"}, {"field": "B", "flags": 1},
        {"text": "|"}, {"field": "C"},
        {"text": "|"}, {"field": "D", "default": "пусто"},
        {"text": "|"}, {"field": "E", "flags": 1, "default": "x"}, {"text": "]"}]}}]}]})");
    // With flags 1, the zero "0.00" is replaced by its default and "0-00" becomes empty, since it
    // has no default. "0.0" is kept even with the flag. Without the flag, "0" prints as is. An
    // empty D gets its default.
    fish->OnReturnField = mapHandler({{QStringLiteral("A"), QStringLiteral("0.00")},
                                      {QStringLiteral("B"), QStringLiteral("0-00")},
                                      {QStringLiteral("C"), QStringLiteral("0")},
                                      {QStringLiteral("E"), QStringLiteral("0.0")}});
    fish->AddSection(QStringLiteral("S"));
    EXPECT_EQ(textsOf(printToPdf(*fish)).join(QString()), u"[нет||0|пусто|0.0]");

    // Without a handler every field is empty, default texts included.
    auto bare = load(R"({"fonts": [{"face": "Arial", "size": 10}],
      "sections": [{"name": "S", "objects": [{"paragraph": {"runs": [
        {"text": "<"}, {"field": "D", "default": "пусто"}, {"text": ">"}]}}]}]})");
    bare->AddSection(QStringLiteral("S"));
    // Without OnReturnField, D prints nothing even though it has a default text.
    EXPECT_EQ(textsOf(printToPdf(*bare)).join(QString()), u"<>");
}

const char *tableJson = R"({"fonts": [{"face": "Arial", "size": 10}],
  "margins": {"top": 1000, "left": 1000},
  "sections": [
    {"name": "T", "objects": [{"table": {"rows": 1, "columns": 1,
      "borders": [[1, 15], [1, 100], [1, 60], [1, 10]],
      "columnWidths": [5000], "rowHeights": [2000], "cells": [{"row": 0, "column": 0}]}}]},
    {"name": "U", "objects": [{"table": {"rows": 1, "columns": 2, "borders": 15,
      "columnWidths": [3000, 3000], "cells": [{"row": 0, "column": 0}, {"row": 0, "column": 1}]}}]},
    {"name": "V", "objects": [{"table": {"rows": 1, "columns": 2,
      "borders": [[2, 15], [1, 15], [1, 30], [3, 15]],
      "columnWidths": [3000, 3000], "cells": [{"row": 0, "column": 0}, {"row": 0, "column": 1}]}}]}
  ]})";

// Worked values: a = e = X(1000) = 237, right = 237 + X(5000) = 1419, and row = FY(15) + FY(2000)
// = 2 + 84 = 86. The drawn ops must come in this exact order: left edge, right edge, top line,
// bottom line.
TEST(printLayout, TableBordersAndOverhangs)
{
    auto fish = load(tableJson);
    fish->AddSection(QStringLiteral("T"));
    const PrintRun run = printToPdf(*fish);
    const int a = X(1000), e = X(1000); // left origin, top of the table
    const int right = a + X(5000);
    const int row = FY(15) + FY(2000); // top border line, then the row
    std::vector<QString> got;
    for (const FishDrawOp &op : run.ops)
        got.push_back(op.toLine());
    const std::vector<QString> expected = {
        // left edge: 4 pixels centred on the boundary
        QStringLiteral("1 rect %1 %2 4 %3").arg(a - 2).arg(e).arg(row),
        // right edge: a one-pixel line
        QStringLiteral("1 line %1 %2 0 %3").arg(right).arg(e).arg(row),
        // top and bottom lines reach over the left border's half and the right line
        QStringLiteral("1 rect %1 %2 %3 %4").arg(a - 2).arg(e).arg(right + 1 - (a - 2)).arg(FY(15)),
        QStringLiteral("1 rect %1 %2 %3 %4").arg(a - 2).arg(e + row).arg(right + 1 - (a - 2)).arg(FY(100)),
    };
    EXPECT_EQ(got, expected);
}

TEST(printLayout, StackedTablesShareAUniformBorder)
{
    for (const char *name : {"U", "V"}) {
        auto fish = load(tableJson);
        fish->AddSection(QString::fromLatin1(name));
        fish->AddSection(QString::fromLatin1(name));
        const PrintRun run = printToPdf(*fish);
        std::vector<int> lineTops;
        // Keeps the horizontal rects that start left of the left margin, that is, the top and
        // bottom lines that reach over the left border. Two tables give four of them.
        for (const FishDrawOp &op : run.of(FishDrawOp::Kind::Rect))
            if (op.rect.height() < op.rect.width() && op.rect.x() < X(1000))
                lineTops.push_back(op.rect.y());
        ASSERT_EQ(lineTops.size(), 4u) << name;
        // U: the second table's top line lies on the first one's bottom line.
        // V: the bottom line has two widths, so the tables only touch.
        if (QLatin1String(name) == QLatin1String("U")) {
            EXPECT_EQ(lineTops[2], lineTops[1]) << name;
        } else {
            EXPECT_GT(lineTops[2], lineTops[1]) << name;
        }
    }
}

TEST(printLayout, RepeatedSectionKeepsItsLineBreaks)
{
    auto fish = load(R"({"fonts": [{"face": "Arial", "size": 10}],
      "sections": [{"name": "S", "objects": [{"paragraph": {"runs": [
        {"text": "Первая\r\nВторая"}, {"text": " строка"}]}}]}]})");
    fish->AddSection(QStringLiteral("S"));
    fish->AddSection(QStringLiteral("S"));
    const PrintRun run = printToPdf(*fish);
    EXPECT_EQ(textsOf(run), (QStringList{QStringLiteral("Первая"), QStringLiteral("Вторая строка"),
                                         QStringLiteral("Первая"), QStringLiteral("Вторая строка")}));
}

TEST(printLayout, SectionsOfFieldsOrPicturesPrintUnlessAllEmpty)
{
    const QByteArray json = QStringLiteral(R"({"fonts": [{"face": "Arial", "size": 10}],
      "sections": [
        {"name": "F", "objects": [{"paragraph": {"runs": [{"field": "A"}]}}]},
        {"name": "P", "objects": [{"paragraph": {"runs": [{"bmp": "%1", "width": 1000, "height": 1000}]}}]},
        {"name": "E", "objects": [{"paragraph": {"runs": [{"text": ""}]}}]}
      ]})").arg(QLatin1String(smallBmp(4, 4).toBase64())).toUtf8();
    auto fish = load(json.constData());
    QString a = QStringLiteral("значение");
    fish->OnReturnField = [&a](TFishProcessor &, const QString &, const QString &, const QString &,
                               TFishReturn &v) { v.text = a; };
    fish->AddSection(QStringLiteral("F"));
    // Clearing the value before the second addition leaves that section with nothing to print.
    a.clear();
    fish->AddSection(QStringLiteral("F")); // nothing to print: dropped
    fish->AddSection(QStringLiteral("P"));
    fish->AddSection(QStringLiteral("E"));
    // Only the first F and the picture section remain. The empty-text section E and the empty F
    // are dropped already at AddSection, before any printing.
    EXPECT_EQ(fish->PrintList().size(), 2u);
    const PrintRun run = printToPdf(*fish);
    EXPECT_EQ(textsOf(run), QStringList{QStringLiteral("значение")});
    EXPECT_EQ(run.of(FishDrawOp::Kind::Picture).size(), 1u);
}

TEST(printLayout, TallObjectsAndUnbreakableTextEndWithoutBlankPages)
{
    // Tall's row height is far taller than a page. Small ends with a line feed. Narrow's right
    // indent leaves less room than one W.
    auto fish = load(R"({"fonts": [{"face": "Arial", "size": 10}],
      "sections": [
        {"name": "Tall", "objects": [{"table": {"rows": 1, "columns": 1, "borders": 15,
          "columnWidths": [5000], "rowHeights": [20000000], "cells": [{"row": 0, "column": 0}]}}]},
        {"name": "Small", "objects": [{"paragraph": {"runs": [{"text": "abc\n"}]}}]},
        {"name": "Narrow", "objects": [{"paragraph": {"right": 20900, "runs": [{"text": "WWW"}]}}]}
      ]})");
    fish->AddSection(QStringLiteral("Tall")); // taller than a page, at its top: stays there
    fish->AddSection(QStringLiteral("Small"));
    fish->AddSection(QStringLiteral("Narrow"));
    const PrintRun run = printToPdf(*fish);
    // A tall object that starts at the top of a page stays on that page, with no blank page before
    // it. Small and Narrow follow on a second page, for two pages in all.
    EXPECT_EQ(run.of(FishDrawOp::Kind::Rect).front().page, 1);
    // A text ending with a line break gives an empty last line; a line too narrow
    // for one character still takes one per line.
    EXPECT_EQ(textsOf(run), (QStringList{QStringLiteral("abc"), QStringLiteral("W"),
                                         QStringLiteral("W"), QStringLiteral("W")}));
    EXPECT_EQ(run.pages(), 2);
    EXPECT_EQ(pdfPages(run.pdf), 2);
}

TEST(printLayout, BusyPrinterKeepsThePrintList)
{
    auto fish = load(rowsJson);
    fish->AddSection(QStringLiteral("Body"));
    QTemporaryDir dir;
    auto writer = a4Writer(dir.filePath(QStringLiteral("busy.pdf")));
    // An active QPainter on the writer makes it busy, so Print must throw PrinterBusyError and not
    // draw.
    QPainter other(writer.get());
    try {
        fish->Print(*writer);
        ADD_FAILURE() << "printed on a busy printer";
    } catch (const PrinterBusyError &e) {
        EXPECT_EQ(e.message(), u"Принтер занят");
    }
    other.end();
    // The failed Print leaves the added section in the print list.
    EXPECT_EQ(fish->PrintList().size(), 1u);
}

TEST(printLayout, EmptyPrintListStartsNoJob)
{
    auto fish = load(rowsJson);
    // A name that no section has adds nothing to the print list.
    fish->AddSection(QStringLiteral("NoSuchSection"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.pdf"));
    {
        // The writer lives in an inner scope, so it is destroyed before the file is checked. The
        // check passes if no file was written or the file is empty.
        auto writer = a4Writer(path);
        fish->Print(*writer);
    }
    EXPECT_FALSE(QFile::exists(path) && QFileInfo(path).size() > 0);
}

// A list printed as it is added (BeginPrint ... EndPrint) draws what Print
// draws for the same additions: the same texts, lines and pages, page
// breaks between additions and at overflows with the page header and footer,
// none after the last section.
TEST(printLayout, PrintingAsAddedDrawsWhatPrintDraws)
{
    struct Case
    {
        const char *name;
        const char *sections; // "Name*count", comma separated
    } cases[] = {
        {"break modes", "Row*5,Odd*5"},
        {"page breaks between and after", "Body*2,NEWPAGE,Body,NEWPAGE,NEWPAGE"},
        {"leading page break", "NEWPAGE,Итого"},
        {"overflow with header and footer", "Итого,Body*180,Итого"},
    };
    for (const Case &c : cases) {
        std::vector<std::vector<FishDrawOp>> drawn;
        // Each case runs twice: once with Print after all additions, then with BeginPrint before
        // them and EndPrint after. The ops of both runs are compared one by one.
        for (const bool asAdded : {false, true}) {
            auto fish = load(rowsJson);
            int n = 0;
            fish->OnReturnField = [&n](TFishProcessor &, const QString &, const QString &field,
                                       const QString &, TFishReturn &v) {
                // Only N gets a value, so Page# prints empty here and both runs draw the same
                // texts.
                v.text = field == u"N" ? QString::number(n) : QString();
            };
            QTemporaryDir dir;
            std::vector<FishDrawOp> ops;
            {
                auto writer = a4Writer(dir.filePath(QStringLiteral("list.pdf")));
                if (asAdded)
                    fish->BeginPrint(*writer, &ops);
                for (const QString &item : QString::fromUtf8(c.sections).split(u',')) {
                    const QStringList parts = item.split(u'*');
                    const int times = parts.size() > 1 ? parts[1].toInt() : 1;
                    // n advances on every addition, NEWPAGE included, so the same addition gets
                    // the same N value in both runs.
                    for (int i = 0; i < times; ++i, ++n)
                        fish->AddSection(parts[0]);
                }
                if (asAdded) {
                    // While printing as added, the list must never hold more than two entries,
                    // however many sections were added.
                    EXPECT_TRUE(fish->PrintList().size() <= 2) << c.name;
                    fish->EndPrint();
                } else {
                    fish->Print(*writer, &ops);
                }
            }
            drawn.push_back(std::move(ops));
        }
        ASSERT_EQ(drawn[1].size(), drawn[0].size()) << c.name;
        for (size_t i = 0; i < drawn[0].size(); ++i)
            EXPECT_EQ(drawn[1][i].toLine(), drawn[0][i].toLine()) << c.name << " op " << i;
    }
}

// A text too long for its line breaks where the font's own measure of each
// prefix says: after the last blank before the first character that does not
// fit (or at that character when no blank comes before it), also with
// ligatures, kerning pairs, several fonts and sizes.
TEST(printLayout, LongTextsBreakWhereTheFontMeasuresThePrefixes)
{
    const QString texts[] = {
        QStringLiteral("ИП Иванов Иван Иванович, получатель платежа по договору № 17/2024"),
        QStringLiteral("Office of fluffy AVATAR To Wa Ty LT affluent fiords «ООО Вектор»"),
        QStringLiteral("ОПЛАТАПОСЧЕТУБЕЗПРОБЕЛОВДОКОНЦАСТРОКИИДАЛЬШЕЕЩЕСИМВОЛЫ"),
    };
    QTemporaryDir dir;
    auto writer = a4Writer(dir.filePath(QStringLiteral("m.pdf")));
    for (const char *face : {"Arial", "Times New Roman"})
        for (const int size : {8, 11}) {
            QFont font(QString::fromLatin1(face));
            font.setPointSize(size);
            const QFontMetrics fm(font, writer.get());
            for (const QString &text : texts) {
                // The lines as the rule gives them, measured prefix by prefix.
                const int room = writer->width() - X(1000 + 15000);
                QStringList expected;
                // Reference breaking. stop ends as the length of the shortest prefix that no
                // longer fits, or size+1 when the whole rest fits. The line ends after the last
                // blank within those stop characters, otherwise just before the character that
                // overflows. Example: if 10 characters fit and the 11th does not, stop is 11, and
                // a blank at index 6 gives a 7-character line ending with it.
                for (QString rest = text; !rest.isEmpty();) {
                    int stop = 1;
                    while (stop <= rest.size() && fm.horizontalAdvance(rest, stop) <= room)
                        ++stop;
                    if (stop > rest.size()) {
                        expected << rest;
                        break;
                    }
                    const int blank = int(rest.left(stop).lastIndexOf(u' ')) + 1;
                    // At least one character per line, so a single character wider than the room
                    // still makes progress, as in the Narrow section.
                    const int k = std::max(blank > 0 ? blank : stop - 1, 1);
                    expected << rest.left(k);
                    rest = rest.mid(k);
                }
                const QByteArray json = QStringLiteral(R"({"fonts": [{"face": "%1", "size": %2}],
                      "sections": [{"name": "P", "objects": [{"paragraph": {"left": 1000,
                      "right": 15000, "runs": [{"field": "T"}]}}]}]})")
                                            .arg(QString::fromLatin1(face))
                                            .arg(size)
                                            .toUtf8();
                auto fish = load(json.constData());
                fish->OnReturnField = mapHandler({{QStringLiteral("T"), text}});
                fish->AddSection(QStringLiteral("P"));
                const PrintRun run = printToPdf(*fish);
                // At these fonts and sizes, each text is expected to need at least two lines, so
                // every case really breaks.
                EXPECT_GE(expected.size(), 2) << face << size;
                EXPECT_EQ(textsOf(run), expected)
                    << face << " " << size << " " << text.toStdString();
            }
        }
}

} // namespace
