// The reference tables and pictures an installation is created with.
#include "ContentSupport.h"
#include "common/TestInstallation.h"

#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Forwards to ScalarText, which reads the text of a one-value query. Every lookup below that
// expects a single string goes through here.
QString text(const QString &sql)
{
    return ScalarText(sql);
}

// gtest builds a new fixture for each TEST_F, so each test gets its own TestInstallation made from
// the content seed folders. The queries below read the tables of that installation.
struct ReferenceData : ::testing::Test
{
    TestInstallation inst{contentSeedFolders()};
};

} // namespace

TEST_F(ReferenceData, CurrenciesByNumericCodeWithRussianNames)
{
    // The name column pins the exact Russian name where it is given. An empty name, as for CNY,
    // leaves only the check that the name contains some Cyrillic letter.
    const struct
    {
        const char16_t *num;
        const char16_t *chr;
        const char16_t *name;
    } cases[] = {
        {u"643", u"RUB", u"Российский рубль"},
        {u"810", u"RUR", u"Российский рубль"},
        {u"840", u"USD", u"Доллар США"},
        {u"978", u"EUR", u"Евро"},
        {u"156", u"CNY", u""},
    };
    for (const auto &c : cases) {
        // The 643 and 810 rows must give different letter codes but the same Russian name.
        const QString num = QString::fromUtf16(c.num);
        // The program's own lookup of an account's currency.
        EXPECT_EQ(CurrencyLetterCode(num), QString::fromUtf16(c.chr)) << num.toStdString();
        const QString name =
            text(QStringLiteral("SELECT [Name] FROM [Currency] WHERE [Num]='%1'").arg(num));
        // The empty name of the CNY row reads as false here, so only the exact-name check is
        // skipped for it.
        if (*c.name) {
            EXPECT_EQ(name, QString::fromUtf16(c.name));
        }
        EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
            << name.toStdString();
    }
    // Every row: a three-digit code, once, and a three-letter code.
    const auto rows = OpenQuery(QStringLiteral("SELECT [Num], [Chr] FROM [Currency]"));
    // Holds the numeric codes seen so far, so a repeated code fails the test on its second row.
    // The final size must be over 150, which guards against a table that was only partly seeded.
    QSet<QString> seen;
    for (; !rows->eof(); rows->next()) {
        const QString num = rows->value(0).toString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{3}$")).match(num).hasMatch())
            << num.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{3}$"))
                        .match(rows->value(1).toString())
                        .hasMatch());
        EXPECT_FALSE(seen.contains(num)) << num.toStdString();
        seen.insert(num);
    }
    EXPECT_GT(seen.size(), 150);
}

TEST_F(ReferenceData, CountriesWithRussianShortNames)
{
    // The codes are text compared in quotes, so the leading zero of 068 is part of the key.
    const struct
    {
        const char16_t *code;
        const char16_t *name;
        const char16_t *alpha3;
    } cases[] = {
        {u"643", u"Россия", u"RUS"},   {u"840", u"Соединенные Штаты", u"USA"},
        {u"276", u"Германия", u"DEU"}, {u"112", u"Беларусь", u"BLR"},
        {u"068", u"Боливия", u"BOL"}, // the short name, not the official one
    };
    for (const auto &c : cases) {
        const auto row =
            OpenQuery(QStringLiteral("SELECT [Name], [Alpha3] FROM [OK025] WHERE [ICode]='%1'")
                          .arg(QString::fromUtf16(c.code)));
        // This ASSERT ends the test at a missing country, so the value reads below never run on an
        // empty result.
        ASSERT_FALSE(row->eof()) << u8(c.code);
        EXPECT_EQ(row->value(0).toString(), QString::fromUtf16(c.name));
        EXPECT_EQ(row->value(1).toString(), QString::fromUtf16(c.alpha3));
    }
    EXPECT_GT(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [OK025]")), 240);
    const auto names = OpenQuery(QStringLiteral("SELECT [Name] FROM [OK025]"));
    for (; !names->eof(); names->next()) {
        const QString name = names->value(0).toString();
        EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
            << name.toStdString();
    }
}

TEST_F(ReferenceData, TaxFieldCodesHaveDescriptions)
{
    // F106 and F110 use Cyrillic letter codes, and F106 also has a bare 0. All of them are matched
    // as text.
    const struct
    {
        const char16_t *table;
        const char16_t *code;
    } cases[] = {
        {u"F101", u"01"}, {u"F101", u"02"}, {u"F101", u"08"}, {u"F101", u"13"},
        {u"F106", u"ТП"}, {u"F106", u"ЗД"}, {u"F106", u"0"},  {u"F110", u"ПЕ"},
    };
    for (const auto &c : cases) {
        const QString description =
            text(QStringLiteral("SELECT [Description] FROM [%1] WHERE [Code]='%2'")
                     .arg(QString::fromUtf16(c.table), QString::fromUtf16(c.code)));
        // Trimming first makes a description of spaces alone fail just as an empty one does.
        EXPECT_FALSE(description.trimmed().isEmpty()) << u8(c.table) << " " << u8(c.code);
    }
    for (const char16_t *table : {u"F101", u"F106", u"F110"}) {
        // Beyond the sampled codes, no row in any of the three tables may have a NULL or empty
        // description.
        EXPECT_EQ(
            ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [Description] IS NULL OR "
                                     "[Description]=''")
                          .arg(QString::fromUtf16(table))),
            0);
        // Codes are unique: the tax dialog looks them up by code.
        EXPECT_EQ(
            ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(QString::fromUtf16(table))),
            ScalarInt(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT [Code] FROM [%1])")
                          .arg(QString::fromUtf16(table))));
    }
}

TEST_F(ReferenceData, BudgetCodesFormATreeUnderTheirAdministrators)
{
    // The owner comes from the V_F104 view. The code is read separately from F104 by the same ID,
    // one query per node.
    struct Node
    {
        qint64 owner;
        QString code;
        QString description;
    };
    QHash<qint64, Node> nodes;
    const auto tree =
        OpenQuery(QStringLiteral("SELECT [ID], [OwnerID], [Description] FROM [V_F104]"));
    for (; !tree->eof(); tree->next()) {
        const qint64 id = tree->value(0).toLongLong();
        nodes.insert(id, {tree->value(1).toLongLong(),
                          text(QStringLiteral("SELECT [CODE] FROM [F104] WHERE [ID]=%1").arg(id)),
                          tree->value(2).toString()});
    }
    ASSERT_FALSE(nodes.isEmpty());

    QSet<qint64> parents;
    QSet<QString> codes;
    int roots = 0;
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        const Node &node = it.value();
        // An owner of 0 marks a top-level node.
        if (node.owner == 0) {
            ++roots;
            EXPECT_TRUE(node.code.isEmpty()) << "a top-level node groups, it is no code";
            continue;
        }
        // This must be an ASSERT. The next line calls operator[] on the non-const hash, which
        // would insert a default node for a missing owner while the loop is still iterating the
        // hash.
        ASSERT_TRUE(nodes.contains(node.owner)) << "node " << it.key() << " has no parent";
        EXPECT_TRUE(nodes[node.owner].code.isEmpty())
            << "node " << it.key() << " hangs under a code";
        parents.insert(node.owner);
        // Every node reaches a root; no cycles.
        qint64 up = node.owner;
        int depth = 0;
        while (up != 0 && depth < 10) {
            up = nodes.value(up).owner;
            ++depth;
        }
        EXPECT_EQ(up, 0) << "node " << it.key();
        if (!node.code.isEmpty()) {
            // A code is exactly twenty digits and appears only once, as in the sampled
            // 18210102010011000110.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{20}$")).match(node.code).hasMatch())
                << node.code.toStdString();
            EXPECT_FALSE(codes.contains(node.code)) << node.code.toStdString();
            codes.insert(node.code);
            // The picker shows the code in front of its description.
            EXPECT_TRUE(node.description.startsWith(node.code + QLatin1Char(' ')));
        }
    }
    // At least two top-level groups are required.
    EXPECT_GE(roots, 2);
    // A group without children would be an empty folder in the picker.
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        // Every node without a code, top-level ones included, must be the owner of some other
        // node.
        if (it.value().code.isEmpty()) {
            EXPECT_TRUE(parents.contains(it.key())) << "empty group " << it.key();
        }
    }
    // The picker finds the node of a code the way the tax dialog asks.
    for (const char16_t *code :
         {u"18210102010011000110", u"18201061201010000510", u"18210201000011000160"}) {
        EXPECT_GT(ScalarInt(QStringLiteral("SELECT ID FROM [F104] WHERE [CODE]='%1'")
                                .arg(QString::fromUtf16(code))),
                  0)
            << u8(code);
    }
}

TEST_F(ReferenceData, EveryPictureTheProgramUsesLoads)
{
    // The names the main window, the start menu, the statuses and the
    // status panes ask the gallery for.
    const char16_t *const names[] = {
        u"EMPTY",      u"DATABASE",      u"USER",        u"ACCOUNT",     u"DOCUMENTS",
        u"STATEMENTS", u"CLOSED FOLDER", u"DOCS FOLDER", u"OPEN FOLDER", u"INBOX",
        u"OUTBOX",     u"MAIL",          u"OK",          u"SENT",        u"EMAIL",
        u"INPROGRESS", u"KALEIDOSCOPE",  u"CLEAR",
    };
    for (const char16_t *name : names) {
        const QString upper = QString::fromUtf16(name);
        // Looked up as the main window does, also in another letter case.
        const auto row = OpenQuery(QStringLiteral("SELECT [DATA] FROM [Gallery] WHERE [Name]=") +
                                   QuotedStr(upper.toLower()));
        ASSERT_FALSE(row->eof()) << u8(name);
        QPixmap picture;
        // loadFromData picks the image format from the bytes, so any format Qt can read will pass.
        ASSERT_TRUE(picture.loadFromData(row->value(0).toByteArray())) << u8(name);
        EXPECT_EQ(picture.size(), QSize(16, 16)) << u8(name);
        // The blank pictures clear a pane; every other one shows something.
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        bool anyVisible = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                anyVisible = anyVisible || qAlpha(image.pixel(x, y)) > 0;
        // EMPTY and CLEAR must be fully transparent. Every other name needs at least one pixel
        // with nonzero alpha.
        const bool blank = upper == QStringLiteral("EMPTY") || upper == QStringLiteral("CLEAR");
        EXPECT_EQ(anyVisible, !blank) << u8(name);
    }
    EXPECT_EQ(
        ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Gallery] WHERE [Name] <> upper([Name])")),
        0);
}
