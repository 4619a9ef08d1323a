// The module tree, the list query and the lazily read rows.
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "modules/ModuleSql.h"
#include "modules/ModuleTree.h"
#include "modules/RowModel.h"

#include <QColor>
#include <QFont>
#include <gtest/gtest.h>

namespace {

// Flattens the tree into lines of the form caption|picture|code, indented two spaces per level of
// depth. The node passed in is never printed itself, only its descendants; a child of a top-level
// node, for example, starts with two spaces.
QStringList outline(const ModuleNode &node, int depth = 0)
{
    QStringList lines;
    for (const ModuleNode &child : node.children) {
        lines.append(QString(depth * 2, QLatin1Char(' ')) + child.caption + QLatin1Char('|') +
                     child.picture + QLatin1Char('|') + QString::number(child.code));
        lines += outline(child, depth + 1);
    }
    return lines;
}

TEST(ModuleTree, WithoutAccountsAndWithoutTheExchangeRight)
{
    TestInstallation installation;
    SetSetting(QStringLiteral("client.name"), QStringLiteral("ООО Ромашка"));
    // The client name from the setting heads the tree with code 1; folders carry code 0 and their
    // leaves carry the module codes.
    const QStringList expected = {
        QStringLiteral("ООО Ромашка|USER|1"),
        QStringLiteral("Шаблоны|CLOSED FOLDER|0"),
        QStringLiteral("  Шаблоны сообщений|DOCS FOLDER|92"),
        QStringLiteral("Валютный контроль 181-и|CLOSED FOLDER|0"),
        QStringLiteral("  Сведения о вал операциях|DOCUMENTS|41"),
        QStringLiteral("  Справки о подтв документах|DOCUMENTS|42"),
        QStringLiteral("Входящие сообщения|INBOX|21"),
        QStringLiteral("Отправка|OUTBOX|20"),
        QStringLiteral("Сообщения банка|MAIL|22")};
    // The flag changes only the Отправка line: with false, every other line stays and keeps its
    // order.
    EXPECT_EQ(outline(BuildModuleTree(true)), expected);
    QStringList withoutPost = expected;
    withoutPost.removeAll(QStringLiteral("Отправка|OUTBOX|20"));
    EXPECT_EQ(outline(BuildModuleTree(false)), withoutPost);
}

TEST(ModuleTree, AccountsWithTheirDocumentsAndStatements)
{
    TestInstallation installation;
    // With a currency row present, one of the two accounts gains the (USD) suffix seen below.
    ExecSQL(QStringLiteral("INSERT INTO [Currency] ([Num],[Chr]) VALUES ('840','USD')"));
    ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES "
                           "('40702840900000002851'),('40702810900000002851')"));
    // The vireline setting adds a Vireline node with code 185 beside the accounts.
    SetSetting(QStringLiteral("vireline"), QStringLiteral("1"));
    const QStringList lines = outline(BuildModuleTree(false));
    // The account inserted second comes first, so the accounts are not listed in insertion order;
    // each account has a Документы child (10) and a Выписки child (11).
    EXPECT_EQ(lines.mid(1, 6),
              (QStringList{QStringLiteral("  40702810900000002851|ACCOUNT|0"),
                           QStringLiteral("    Документы|DOCUMENTS|10"),
                           QStringLiteral("    Выписки|STATEMENTS|11"),
                           QStringLiteral("  40702840900000002851 (USD)|ACCOUNT|0"),
                           QStringLiteral("    Документы|DOCUMENTS|10"),
                           QStringLiteral("    Выписки|STATEMENTS|11")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Vireline|ACCOUNT|185")));
    // The currency suffix is stripped from the caption to give back the bare designation.
    EXPECT_EQ(AccountOfNodeCaption(QStringLiteral("40702840900000002851 (USD)")),
              QStringLiteral("40702840900000002851"));
}

TEST(ModuleSql, BuiltLineByLine)
{
    ModuleSqlBuilder builder(QStringLiteral("v_Documents"));
    builder.addPeriod(PeriodConditionText(QStringLiteral("TheDate"), true, QDate(2024, 3, 1),
                                          QDate(2024, 3, 31)));
    // The period and the filter each get their own line under WHERE, and ORDER BY follows last.
    builder.addFilter(builder.AndPrefix() + QStringLiteral("[#AccountID]=7"));
    builder.setOrder(QStringLiteral("[TheDate] DESC"));
    EXPECT_EQ(builder.sql(), QStringLiteral("SELECT * FROM [v_Documents]\n"
                                            " WHERE [TheDate] BETWEEN #03/01/2024# AND #03/31/2024#\n"
                                            " AND ([#AccountID]=7)\n"
                                            "ORDER BY [TheDate] DESC"));
    // With the flag false, only the end date is used, as an equality.
    EXPECT_EQ(PeriodConditionText(QStringLiteral("TheDate"), false, QDate(2024, 3, 1), QDate(2024, 3, 31)),
              QStringLiteral("[TheDate]=#03/31/2024#"));
    // The whole-days form spans the end date from its start to 23:59:59, and the invalid start
    // date plays no part because the flag is false.
    EXPECT_EQ(PeriodConditionWholeDaysText(QStringLiteral("thedate"), false, QDate(), QDate(2024, 3, 31)),
              QStringLiteral("[thedate] BETWEEN #03/31/2024# AND #03/31/2024 23:59:59#"));
    // An empty field name gives no condition at all, even with the flag true.
    EXPECT_EQ(PeriodConditionText(QString(), true, QDate(2024, 3, 1), QDate(2024, 3, 31)), QString());
    // A builder with no clauses gives the bare SELECT, with no trailing newline.
    EXPECT_EQ(ModuleSqlBuilder(QStringLiteral("v_OutBox")).sql(), QStringLiteral("SELECT * FROM [v_OutBox]"));
}

class RowModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view gives four columns names in the [#...] form; the model reads these as row
        // styling and hides them, so only DocNumber and Amount remain as columns.
        ExecSQL(QStringLiteral(
            "CREATE VIEW v_Colours AS SELECT d.ID AS [#ID], d.DocNumber AS [DocNumber], "
            "d.Amount AS [Amount], d.Color AS [#(FontColor)], d.Queue AS [#(Background)], "
            "d.OperType AS [#(FontStyle)] FROM Documents d"));
        DbTransaction transaction;
        // 450 rows are inserted in one transaction. Row 1 has Color 0x0000FF and OperType 3, row 2
        // has a negative amount, and row 3 has Queue 0x00FF00; every other row keeps 0 in all
        // three.
        for (int i = 1; i <= 450; ++i) {
            ExecSQL(QStringLiteral("INSERT INTO [Documents] ([DocNumber],[Amount],[Color],[Queue],"
                                   "[OperType]) VALUES (%1,%2,%3,%4,%5)")
                        .arg(i)
                        .arg(i == 2 ? -5 : i * 10)
                        .arg(i == 1 ? 0x0000FF : 0)
                        .arg(i == 3 ? 0x00FF00 : 0)
                        .arg(i == 1 ? 3 : 0));
        }
        transaction.commit();
    }
    TestInstallation m_installation;
};

TEST_F(RowModelTest, TechnicalColumnsColourRowsAndAreNotColumns)
{
    RowModel model;
    model.load(QStringLiteral("SELECT * FROM [v_Colours] ORDER BY [DocNumber]"));
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("DocNumber"));
    const QModelIndex first = model.index(0, 1);
    // A stored 0x0000FF reads as QColor(255, 0, 0), so the lowest byte of the stored value becomes
    // red.
    EXPECT_EQ(model.data(first, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // An OperType of 3 in the FontStyle column gives both bold and italic.
    const QFont font = model.data(first, Qt::FontRole).value<QFont>();
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(model.data(first, Qt::BackgroundRole).isValid()); // a background of 0 is normal
    // Row 2 has Color 0 but turns red anyway because its amount is negative, and the amount is
    // shown with two decimals.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("-5.00"));
    // Row 3's background also applies to column 0, so the background covers the whole row;
    // 0x00FF00 keeps its middle byte as green.
    EXPECT_EQ(model.data(model.index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
}

TEST_F(RowModelTest, RowsAreReadInPagesAndWritesCommitMeanwhile)
{
    RowModel model;
    model.load(QStringLiteral("SELECT * FROM [v_Colours] WHERE [DocNumber]>10 ORDER BY [DocNumber] DESC"));
    // Rows 11 to 450 match, which is 440 rows, but load reads only the first page, so more remain
    // to be fetched.
    ASSERT_EQ(model.rowCount(), RowModel::PageSize);
    EXPECT_TRUE(model.canFetchMore());
    EXPECT_EQ(model.value(0, QStringLiteral("DocNumber")).toInt(), 450);

    // The list is half read; a write of the program is committed at once,
    // as another program sees.
    ExecSQL(QStringLiteral("DELETE FROM [Documents] WHERE [DocNumber]=12"));
    {
        // A second connection to the same file sees the delete at once (449 rows), while the
        // model's read is still open.
        auto other = Database::open(m_installation.path());
        Query count(*other, QStringLiteral("SELECT COUNT(*) FROM [Documents]"));
        count.open();
        EXPECT_EQ(count.field(0).asInteger(), 449);
    }

    model.fetchAll();
    EXPECT_FALSE(model.canFetchMore());
    // Row 12, deleted while the read was open, is still in the list, so 440 rows remain, and the
    // descending order ends at 11.
    ASSERT_EQ(model.rowCount(), 440); // the list keeps the rows it started with
    EXPECT_EQ(model.value(439, QStringLiteral("DocNumber")).toInt(), 11);
    // Past the last row, value returns an invalid variant. The totals below are read afresh:
    // DocNumbers 11 to 450 sum to 101420, times 10 gives 1014200, minus row 12's 120; an unknown
    // column totals 0.
    EXPECT_FALSE(model.value(440, QStringLiteral("DocNumber")).isValid());
    // Totals are read now, without the deleted row.
    EXPECT_EQ(model.totals({QStringLiteral("Amount"), QStringLiteral("Nothing")}),
              (QList<double>{(11 + 450) * 440 / 2 * 10.0 - 120.0, 0.0}));
}

TEST_F(RowModelTest, ABadStatementLeavesTheModelEmpty)
{
    RowModel model;
    model.load(QStringLiteral("SELECT [DocNumber] FROM [Documents] WHERE [DocNumber]<=3"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(model.canFetchMore());
    // A statement that fails throws DbError and clears both the rows and the columns.
    EXPECT_THROW(model.load(QStringLiteral("SELECT * FROM [x]")), DbError);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    // The failure leaves the model's connection fit for the next statement.
    model.load(QStringLiteral("SELECT [DocNumber] FROM [Documents] WHERE [DocNumber]<=2"));
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace
