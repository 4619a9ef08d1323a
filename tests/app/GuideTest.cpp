// The user guide as the help window reads it: every link between chapters
// reaches a page and a heading, every picture is one the screenshot program
// writes, every chapter is in the contents, and every window's topic exists.
#include "app/HelpGuide.h"
#include "app/MainData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <gtest/gtest.h>

namespace {

// Everything one chapter offers and refers to: the heading anchors that links may point at, the
// link targets in page order, and the picture names.
struct Page
{
    QSet<QString> anchors;
    QStringList links;
    QStringList pictures;
};

// Parses one chapter as Markdown with QTextDocument and walks every block: a heading adds its
// anchor, and each fragment adds its picture name or its link target. If the file cannot be
// opened, the expectation fails but an empty Page is still returned, so the other chapters are
// still checked.
Page readPage(const QString &path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(file.readAll()));
    Page page;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0)
            page.anchors.insert(HeadingAnchor(block.text()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The image test comes first and the link test is an else-if, so a linked picture
            // records only its image name.
            if (format.isImageFormat())
                page.pictures.append(format.toImageFormat().name());
            else if (format.isAnchor() && !format.anchorHref().isEmpty())
                page.links.append(format.anchorHref());
        }
    }
    return page;
}

// The pictures the screenshot program writes: every "name.png" it names.
QSet<QString> screenshotNames()
{
    // If the source cannot be read, the text is empty and no names are found. The
    // payment-order.png assertion in the picture test then fails once, instead of every picture
    // failing.
    QFile source(QStringLiteral(TALIRON_TEST_DATA_DIR "/../screenshots/Screenshots.cpp"));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    // Matches a quoted name with an optional leading slash, built from lower-case letters, digits
    // and hyphens and ending in .png. Only the name is captured, so "/payment-order.png" in quotes
    // gives payment-order.png.
    static const QRegularExpression name(QStringLiteral("\"/?([a-z0-9-]+\\.png)\""));
    QSet<QString> names;
    for (auto it = name.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// "" when the link reaches its page and heading, else what is wrong.
QString linkProblem(const QString &from, const QString &link, QHash<QString, Page> &pages)
{
    // Splits at the first '#'. For example, "a.md#раздел" gives file "a.md" and anchor "раздел",
    // while "#раздел" gives an empty file, so the link points into the page it is on.
    const qsizetype hash = link.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? link : link.left(hash);
    const QString anchor = hash < 0 ? QString() : link.mid(hash + 1);
    const QString target = file.isEmpty() ? from : QFileInfo(file).fileName();
    // Only a bare .md file name can name a chapter. "../README.md" stops here because it contains
    // '/', and a same-page link skips this check.
    if (!file.isEmpty() && (file.contains(QLatin1Char('/')) || !file.endsWith(QStringLiteral(".md"))))
        return QStringLiteral("not a chapter of the guide");
    if (!pages.contains(target))
        return QStringLiteral("no such chapter");
    // pages[target] cannot insert an entry here, because contains was checked just above.
    if (!anchor.isEmpty() && !pages[target].anchors.contains(anchor))
        return QStringLiteral("no heading ") + anchor;
    return QString();
}

// Loads every *.md file in the guide folder into pages, keyed by bare file name, which is the form
// linkProblem expects a link to use.
class Guide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QDir folder(GuideFolder());
        for (const QString &name : folder.entryList({QStringLiteral("*.md")}, QDir::Files))
            pages.insert(name, readPage(folder.filePath(name)));
        // A fatal failure in SetUp skips the test body, so a wrong or empty folder cannot make
        // every loop pass with nothing to check.
        ASSERT_TRUE(pages.contains(QStringLiteral("README.md")));
        ASSERT_GE(pages.size(), 10);
    }
    QHash<QString, Page> pages;
};

} // namespace

// The cases show the rules. Text is lower-cased, spaces become single hyphens, colons, commas and
// guillemets are dropped, outer spaces are trimmed, and underscores and hyphens are kept.
TEST(HeadingAnchor, MadeAsTheMarkdownHostsMakeThem)
{
    const struct
    {
        const char16_t *heading;
        const char16_t *anchor;
    } cases[] = {
        {u"Код из SMS", u"код-из-sms"},
        {u"Окно «Настройки»", u"окно-настройки"},
        {u"Первый запуск: создание новой базы", u"первый-запуск-создание-новой-базы"},
        {u"Сумма, НДС и назначение", u"сумма-ндс-и-назначение"},
        {u"  Обмен с 1С ", u"обмен-с-1с"},
        {u"snake_case and-dash", u"snake_case-and-dash"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HeadingAnchor(QString::fromUtf16(c.heading)), QString::fromUtf16(c.anchor));
}

TEST_F(Guide, EveryLinkReachesAChapterAndHeading)
{
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        for (const QString &link : it->links) {
            // Only web links are exempt. Any other scheme reaches linkProblem and is reported as
            // not a chapter.
            if (link.startsWith(QStringLiteral("http://")) || link.startsWith(QStringLiteral("https://")))
                continue;
            EXPECT_EQ(linkProblem(it.key(), link, pages), QString())
                << qPrintable(it.key()) << ": " << qPrintable(link);
        }
    }
}

TEST_F(Guide, EveryPictureIsOneTheScreenshotProgramWrites)
{
    const QSet<QString> written = screenshotNames();
    ASSERT_TRUE(written.contains(QStringLiteral("payment-order.png")));
    int pictures = 0;
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        for (const QString &picture : it->pictures) {
            ++pictures;
            // mid(7) removes the 7 characters of "images/", so "images/payment-order.png" is
            // looked up as payment-order.png.
            EXPECT_TRUE(picture.startsWith(QStringLiteral("images/")))
                << qPrintable(it.key()) << ": " << qPrintable(picture);
            EXPECT_TRUE(written.contains(picture.mid(7)))
                << qPrintable(it.key()) << ": no picture " << qPrintable(picture);
        }
    }
    // Makes sure the guide shows at least one picture, so the loop above was not empty.
    EXPECT_GT(pictures, 0);
}

TEST_F(Guide, EveryChapterIsInTheContents)
{
    // The contents links are compared as whole strings, so a chapter counts as listed only when
    // README links to its bare file name with no "#anchor".
    const QStringList contents = pages[QStringLiteral("README.md")].links;
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        if (it.key() != u"README.md") {
            EXPECT_TRUE(contents.contains(it.key())) << qPrintable(it.key());
        }
    }
}

TEST_F(Guide, EveryWindowTopicExists)
{
    // The topics are checked with an empty from, so a topic written as "#anchor" alone has no
    // chapter to land in and is reported as no such chapter.
    for (const auto &[window, topic] : HelpTopics())
        EXPECT_EQ(linkProblem(QString(), topic, pages), QString())
            << qPrintable(window) << ": " << qPrintable(topic);
    EXPECT_EQ(HelpTopicFor(QStringLiteral("TpdPayment")), QStringLiteral("payment-order.md"));
    EXPECT_EQ(HelpTopicFor(QStringLiteral("NoSuchWindow")), QString());
}

// The guide names the program's boxes as the user sees them.
TEST_F(Guide, TheAccessErrorBoxIsNamedByItsTitle)
{
    const QDir folder(GuideFolder());
    int named = 0;
    // Each file's raw text is read here rather than through readPage, so the guillemet-quoted box
    // titles are counted exactly as written.
    for (const QString &name : folder.entryList({QStringLiteral("*.md")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_FALSE(text.contains(QStringLiteral("«Ошибка доступа»"))) << qPrintable(name);
        named += int(text.count(QStringLiteral("«") + QString::fromUtf16(kAccessErrorCaption) +
                                QStringLiteral("»")));
    }
    // The caption quoted in guillemets must appear at least twice across all chapters taken
    // together.
    EXPECT_GE(named, 2);
}

// Runs linkProblem against a one-chapter map built by hand, so each of its answers is checked
// without the real guide.
TEST(GuideTopics, ABrokenLinkAndAMissingHeadingAreFound)
{
    // The check itself: a page with a good link, a broken one and a bad anchor.
    QHash<QString, Page> pages;
    pages.insert(QStringLiteral("a.md"), Page{{QStringLiteral("раздел")}, {}, {}});
    EXPECT_EQ(linkProblem(QStringLiteral("a.md"), QStringLiteral("a.md#раздел"), pages), QString());
    EXPECT_EQ(linkProblem(QStringLiteral("a.md"), QStringLiteral("#раздел"), pages), QString());
    EXPECT_FALSE(linkProblem(QStringLiteral("a.md"), QStringLiteral("b.md"), pages).isEmpty());
    EXPECT_FALSE(linkProblem(QStringLiteral("a.md"), QStringLiteral("a.md#нет"), pages).isEmpty());
    EXPECT_FALSE(linkProblem(QStringLiteral("a.md"), QStringLiteral("../README.md"), pages).isEmpty());
}
