// Plain texts printed to real PDF files, checked with poppler's pdfinfo/pdftotext.
#include "print/PdfOutput.h"
#include "print/TextPrinter.h"

#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Results parsed from poppler's tools: pages stays -1 when pdfinfo prints no "Pages:" line (for
// example when the tool fails), so every page-count check then fails instead of passing by
// accident, and landscape stays false without a page size.
struct PdfFacts
{
    int pages = -1;
    bool landscape = false;
    QString text;
};

// Waits up to 30 seconds and returns whatever the program wrote to standard output as UTF-8; the
// exit code is not checked, so a failed or timed-out run shows up as empty or partial output.
QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page orientation comes from comparing the two sizes, e.g. "Page size: 842 x 595" gives landscape
// true; pdftotext writes to "-" (standard output) with -layout, and its pages come back separated
// by form feeds, which the tests split on.
PdfFacts facts(const QString &pdf)
{
    PdfFacts f;
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    if (pages.hasMatch())
        f.pages = pages.captured(1).toInt();
    if (size.hasMatch())
        f.landscape = size.captured(1).toDouble() > size.captured(2).toDouble();
    f.text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return f;
}

class TextPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only pdfinfo is looked for; pdftotext is taken to come with it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            GTEST_SKIP() << "poppler-utils is not installed";
    }

    PdfFacts print(const QStringList &lines, TPrintMatrixSettings settings, int *printed = nullptr)
    {
        // m_count numbers each output (out0.pdf, out1.pdf, ...) so several prints in one test
        // never overwrite each other.
        const QString path = m_dir.filePath(QStringLiteral("out%1.pdf").arg(m_count++));
        {
            // The inner block destroys the printer before pdfinfo reads the file, so the file is
            // only examined once the printer is gone.
            const auto printer = CreatePdfPrinter(path, settings.title);
            const int pages = PrintTextLines(lines, settings, *printer);
            if (printed)
                *printed = pages;
        }
        return facts(path);
    }

    int linesPerPage(const TPrintMatrixSettings &settings)
    {
        // A throwaway probe printer with an empty title measures the page, so the tests follow the
        // real layout instead of a fixed line count.
        const auto probe = CreatePdfPrinter(m_dir.filePath(QStringLiteral("probe.pdf")), {});
        return LinesPerPage(settings, *probe);
    }

    static QStringList numbered(int count)
    {
        QStringList lines;
        // Numbering starts at 1, so a page holding p lines ends with "Строка p".
        for (int i = 1; i <= count; ++i)
            lines.append(QStringLiteral("Строка %1").arg(i));
        return lines;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(TextPrinter, PagesHoldAsManyLinesAsFitBetweenTheMargins)
{
    const TPrintMatrixSettings settings = InitPrintSettings(QStringLiteral("TALIRON DOCUMENT"));
    const int p = linesPerPage(settings);
    ASSERT_GT(p, 20);

    int printed = 0;
    // Exactly p lines must fill one page, and PrintTextLines must report the same page count as
    // the file.
    PdfFacts exact = print(numbered(p), settings, &printed);
    EXPECT_EQ(exact.pages, 1);
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(exact.text.contains(QStringLiteral("Строка %1").arg(p)));

    // One line more than fits must open a second page.
    PdfFacts over = print(numbered(p + 1), settings);
    EXPECT_EQ(over.pages, 2);
    // The second page holds the one line left over.
    const QStringList pages = over.text.split(QLatin1Char('\f'));
    // Guards the pages[1] index below.
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages[1].trimmed(), QStringLiteral("Строка %1").arg(p + 1));

    EXPECT_EQ(print({}, settings).pages, 1); // an empty text is one blank page
}

TEST_F(TextPrinter, CopiesOfTheWholeTextOrOfEachPage)
{
    TPrintMatrixSettings settings = InitPrintSettings(QStringLiteral("copies"));
    const int p = linesPerPage(settings);
    settings.copies = 2;
    const PdfFacts whole = print(numbered(p + 1), settings);
    // Two copies of a two-page text make four pages, which also guards the indexing below.
    ASSERT_EQ(whole.pages, 4);
    QStringList pages = whole.text.split(QLatin1Char('\f'));
    // Whole copies run 1..p, p+1, 1..p, p+1, so the second page holds the leftover line and the
    // third starts over.
    EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("Строка %1").arg(p + 1)));
    EXPECT_TRUE(pages[2].trimmed().startsWith(QStringLiteral("Строка 1")));

    settings.pageByPageCopies = true;
    const PdfFacts byPage = print(numbered(p + 1), settings);
    ASSERT_EQ(byPage.pages, 4);
    pages = byPage.text.split(QLatin1Char('\f'));
    // Page-by-page copies run 1..p, 1..p, p+1, p+1, so the second page repeats the first and the
    // third is just the leftover line.
    EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("Строка 1")));
    EXPECT_EQ(pages[2].trimmed(), QStringLiteral("Строка %1").arg(p + 1));
}

TEST_F(TextPrinter, LongLinesTurnThePageToLandscape)
{
    // 118 x's padded with three spaces to 121 characters stay portrait while 119 x's turn
    // landscape: the limit lies between 118 and 119, and trailing spaces are not counted.
    const QStringList at118 = {QString(118, QLatin1Char('x')) + QStringLiteral("   ")};
    const QStringList at119 = {QString(119, QLatin1Char('x'))};
    EXPECT_FALSE(NeedsLandscape(at118));
    EXPECT_TRUE(NeedsLandscape(at119));

    TPrintMatrixSettings settings = InitPrintSettings(QStringLiteral("wide"));
    // Orientation 1 asks for landscape, as the page size that pdfinfo reports confirms.
    settings.orientation = NeedsLandscape(at119) ? 1 : 0;
    EXPECT_TRUE(print(at119, settings).landscape);
    settings.orientation = NeedsLandscape(at118) ? 1 : 0;
    EXPECT_FALSE(print(at118, settings).landscape);
}

TEST(TextLines, SplitAtAnyLineEnd)
{
    // CRLF, LF and a lone CR each end a line, and a line end at the very end adds no empty last
    // line.
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\nb\nc\rd\r\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")}));
    EXPECT_EQ(SplitTextLines(QString()), QStringList());
}

} // namespace

namespace {

TEST(TextLines, SavedAsBankTextsAre)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    // The empty string in the middle must still produce its own line end.
    SaveTextLines(path, {QStringLiteral("Выписка"), QString(), QStringLiteral("end")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Bytes are compared exactly: each line, the empty one and the last included, ends with CRLF.
    EXPECT_EQ(file.readAll(), QByteArray("\xC2\xFB\xEF\xE8\xF1\xEA\xE0\r\n\r\nend\r\n"));
    // A path whose folder does not exist makes the save throw rather than fail quietly.
    EXPECT_THROW(SaveTextLines(dir.filePath(QStringLiteral("no/such/dir/x.txt")), {}),
                 std::runtime_error);
}

} // namespace
