// The Jet statements the program writes, run on a real installation file.
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/SqlDialect.h"
#include "data/TextUtils.h"

#include <gtest/gtest.h>

namespace {

void exec(const QString &sql)
{
    ExecSQL(sql);
}

class SqlDialectDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three documents of account 7 and one of account 8.
        exec(QStringLiteral(
            "INSERT INTO [Documents] ([AccountID],[DocClass],[Direction],[Sign],[DocNumber],"
            "[TheDate],[Beneficiary],[Amount],[IconName]) VALUES "
            "(7,101,0,-1,1,#03/01/2024#,\"ООО Ромашка\",100.5,'OK'),"
            "(7,101,0,-1,2,#03/31/2024#,'Иванов И.И.',200,NULL),"
            "(7,101,1,1,3,#04/01/2024 10:30:00#,'ПАО \"Банк\"',1000,'OK'),"
            "(8,201,0,-1,4,#03/15/2024#,'John''s Ltd',50,NULL)"));
    }

    QStringList column(const QString &sql, int index = 0)
    {
        QStringList values;
        const auto query = OpenQuery(sql);
        for (; !query->eof(); query->next())
            values.append(query->field(index).asString());
        return values;
    }

    TestInstallation m_installation;
};

TEST_F(SqlDialectDb, StatementsOfTheJetDialectGiveTheRowsJetWould)
{
    struct Case
    {
        const char16_t *sql;
        QStringList expected; // first column of every row
    };
    const Case cases[] = {
        // A period as the list modules write it, line by line.
        {u"SELECT * FROM [v_Documents]\n WHERE [TheDate] BETWEEN #03/01/2024# AND #03/31/2024#\n"
         u" AND ([#AccountID]=7)\nORDER BY [TheDate] DESC",
         {QStringLiteral("2"), QStringLiteral("1")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [TheDate]>=#04/01/2024 10:30:00#",
         {QStringLiteral("3")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [TheDate]<#2024-03-15#",
         {QStringLiteral("1")}},
        // TOP, also with ORDER BY and in a subquery.
        {u"SELECT TOP 1 [DocNumber] FROM [Documents] ORDER BY [DocNumber] DESC",
         {QStringLiteral("4")}},
        {u"SELECT TOP 8 [DocNumber] FROM [Documents] WHERE [AccountID]=7  AND [DocClass]=101  "
         u"AND [Direction]=0   AND [TheDate] BETWEEN #01/01/2024# AND #12/31/2024# ORDER BY [ID] "
         u"DESC ",
         {QStringLiteral("2"), QStringLiteral("1")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [ID] IN (SELECT TOP 2 [ID] FROM [Documents] "
         u"ORDER BY [Amount] DESC) ORDER BY [DocNumber]",
         {QStringLiteral("2"), QStringLiteral("3")}},
        // LIKE with * and ?, Cyrillic in either case, double-quoted patterns.
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary] LIKE 'ооо*'",
         {QStringLiteral("1")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary] LIKE \"*ИВАНОВ?И*\"",
         {QStringLiteral("2")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary] NOT LIKE '*а*' ORDER BY 1",
         {QStringLiteral("4")}},
        // Literal % and _ in a Jet pattern are ordinary characters.
        {u"SELECT COUNT(*) FROM [Documents] WHERE [Beneficiary] LIKE '%*'", {QStringLiteral("0")}},
        // Double-quoted literals, with quotes of either kind inside.
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary]=\"ПАО \"\"Банк\"\"\"",
         {QStringLiteral("3")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary]=\"John's Ltd\"",
         {QStringLiteral("4")}},
        // True/False, bracketed names with dots and #, aggregates, IN, GROUP BY, aliases.
        {u"SELECT COUNT(*) FROM [Documents] WHERE [ReadOnly]=False", {QStringLiteral("4")}},
        {u"SELECT [Documents.ID] FROM [v_DocumentsData] WHERE [@ID]=3", {QStringLiteral("3")}},
        {u"SELECT SUM([Amount]*[Sign]) AS [V] FROM [Documents] WHERE [AccountID]=7",
         {QStringLiteral("699.5")}},
        {u"SELECT [AccountID], COUNT(*) AS [N] FROM [Documents] WHERE [DocClass] IN (101,0) "
         u"GROUP BY [AccountID]",
         {QStringLiteral("7")}},
        // A NULL icon compares as unknown, as in Jet: no row qualifies.
        {u"SELECT MAX([DocNumber]) FROM [Documents] WHERE [TheDate] BETWEEN #01/01/2024# AND "
         u"#12/31/2024# AND [IconName]<>'OK'",
         {QString()}},
        {u"SELECT [Sign] FROM [v_Documents] WHERE [#ID]=3", {QStringLiteral("Приход")}},
        {u"SELECT [Beneficiary] & ' / ' & [DocNumber] FROM [Documents] WHERE [ID]=4",
         {QStringLiteral("John's Ltd / 4")}},
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        EXPECT_EQ(column(sql), c.expected)
            << sql.toStdString() << "\n=> " << SqlDialect::translate(sql).toStdString();
    }
}

TEST_F(SqlDialectDb, UpperAndLowerFoldCyrillic)
{
    EXPECT_EQ(
        ScalarText(QStringLiteral("SELECT upper([Beneficiary]) FROM [Documents] WHERE [ID]=1")),
        QStringLiteral("ООО РОМАШКА"));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT lower('ПАО Ёлка')")), QStringLiteral("пао ёлка"));
}

TEST_F(SqlDialectDb, ActionStatementsReportTheRowsTheyChanged)
{
    EXPECT_EQ(ExecSQL(QStringLiteral("UPDATE [Documents] SET [ReadOnly]=True WHERE [TheDate] "
                                     "BETWEEN #03/01/2024# AND #03/31/2024 23:59:59#")),
              3);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE [ReadOnly]=True")),
              3);
    EXPECT_EQ(ExecSQL(QStringLiteral("DELETE FROM [Documents] WHERE [Beneficiary] LIKE 'J*'")), 1);
}

TEST_F(SqlDialectDb, MalformedStatementsGiveTheEnginesMessage)
{
    const QString bad[] = {
        QStringLiteral("SELEC * FROM [Documents]"),
        QStringLiteral("SELECT * FROM [NoSuchTable]"),
        QStringLiteral("SELECT * FROM [Documents] WHERE [Beneficiary]='unterminated"),
        QStringLiteral("SELECT * FROM [Documents] WHERE [TheDate]=#02/30/2024#"),
        QStringLiteral("SELECT \"x\" FROM [Documents] WHERE :missing=1"),
    };
    for (const QString &sql : bad) {
        try {
            OpenQuery(sql);
            ADD_FAILURE() << "accepted: " << sql.toStdString();
        } catch (const DbError &e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_EQ(e.statement(), sql);
        }
    }
}

TEST_F(SqlDialectDb, JetMeaningsSQLiteLacks)
{
    struct Case
    {
        const char16_t *sql;
        QStringList expected;
    };
    const Case cases[] = {
        // Character classes, also negated and as ranges, Cyrillic in any case.
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary] LIKE '[ИО]*' ORDER BY 1",
         {QStringLiteral("1"), QStringLiteral("2")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary] LIKE '[!а-я]*' ORDER BY 1",
         {QStringLiteral("4")}},
        {u"SELECT [DocNumber] FROM [Documents] WHERE [Beneficiary] LIKE '*[\"]*' ORDER BY 1",
         {QStringLiteral("3")}},
        // A share of the rows, rounded up: 4 rows, 50 and 30 percent.
        {u"SELECT TOP 50 PERCENT [DocNumber] FROM [Documents] ORDER BY [DocNumber]",
         {QStringLiteral("1"), QStringLiteral("2")}},
        {u"SELECT TOP 30 PERCENT [DocNumber] FROM [Documents] ORDER BY [DocNumber] DESC",
         {QStringLiteral("4"), QStringLiteral("3")}},
        // & writes NULL as empty text and binds looser than +.
        {u"SELECT [IconName] & '/' & [DocNumber] FROM [Documents] ORDER BY [ID]",
         {QStringLiteral("OK/1"), QStringLiteral("/2"), QStringLiteral("OK/3"),
          QStringLiteral("/4")}},
        {u"SELECT 'N' & [DocNumber] + 10 FROM [Documents] WHERE [ID]=1", {QStringLiteral("N11")}},
        {u"SELECT upper([Beneficiary] & '') FROM [Documents] WHERE [ID]=(1 + 1)",
         {QStringLiteral("ИВАНОВ И.И.")}},
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        EXPECT_EQ(column(sql), c.expected)
            << sql.toStdString() << "\n=> " << SqlDialect::translate(sql).toStdString();
    }
    // True is -1 in Jet: on a Boolean column = -1 and = True find every true
    // value, also a -1 an update script stored; SET still assigns.
    exec(QStringLiteral("UPDATE [Documents] SET [ReadOnly]=True WHERE [ID]=1"));
    exec(QStringLiteral("UPDATE [Documents] SET [ReadOnly]=-1 WHERE [ID]=2"));
    for (const char *condition : {"[ReadOnly]=-1", "[ReadOnly] = True", "Documents.ReadOnly=- 1",
                                  "readonly=true"}) {
        EXPECT_EQ(column(QStringLiteral("SELECT [DocNumber] FROM [Documents] WHERE ") +
                         QLatin1String(condition) + QStringLiteral(" ORDER BY 1")),
                  (QStringList{QStringLiteral("1"), QStringLiteral("2")}))
            << condition;
    }
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE [ReadOnly]<>True")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM [Documents] WHERE [Sign]=-1")),
              QStringList{QStringLiteral("3")});

    // Statements the dialect cannot run as Jet would are refused, never
    // answered with other rows.
    const QString refused[] = {
        QStringLiteral("SELECT TOP 1 [ID] FROM [Documents] UNION SELECT [ID] FROM [Documents]"),
        QStringLiteral("SELECT [ID] FROM [Documents] UNION SELECT TOP 1 [ID] FROM [Documents]"),
        QStringLiteral("SELECT 1; DELETE FROM [Documents]"),
        QStringLiteral("CREATE TRIGGER t1 BEFORE DELETE ON [Documents] BEGIN SELECT 1; END; "
                       "DELETE FROM [Documents]"),
        QStringLiteral("CREATE TRIGGER t1 BEFORE DELETE ON [Documents] BEGIN SELECT CASE WHEN 1 "
                       "THEN 2 END; END; DELETE FROM [Documents]"),
    };
    for (const QString &sql : refused)
        EXPECT_THROW(OpenQuery(sql), DbError) << sql.toStdString();
    // A trigger's body is one statement, its own ";" included (SQLite's
    // form of a trigger).
    if (!PgTestServer::wanted()) {
        EXPECT_NO_THROW(ExecSQL(QStringLiteral("CREATE TRIGGER t2 BEFORE DELETE ON [Documents] "
                                               "BEGIN SELECT 1; SELECT 2; END;")));
        EXPECT_NO_THROW(ExecSQL(QStringLiteral("CREATE TRIGGER t3 BEFORE DELETE ON [Documents] "
                                               "BEGIN SELECT CASE WHEN 1 THEN 2 END; SELECT 2; "
                                               "END;")));
    }
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Documents];  ")), 4);
    // A TOP inside its own subquery of a UNION is fine.
    EXPECT_EQ(column(QStringLiteral("SELECT [ID] FROM (SELECT TOP 1 [ID] FROM [Documents] ORDER BY "
                                    "[ID]) UNION SELECT [ID] FROM [Documents] WHERE [ID]=4")),
              (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
}

TEST_F(SqlDialectDb, NestedSelectsAndGroupsKeepTheirMeaning)
{
    // & inside groups inside groups, each level rewritten once.
    EXPECT_EQ(column(QStringLiteral("SELECT ('<' & ([IconName] & ('-' & ([DocNumber] + 1)))) "
                                    "FROM [Documents] WHERE [ID]=2")),
              QStringList{QStringLiteral("<-3")});
    // Each TOP n PERCENT repeats its select with the ones inside it, so the
    // text doubles per level: three levels run (4 rows, 2, 1, 1), a fourth,
    // which the engine's parser could not take either, is refused.
    QString select = QStringLiteral("SELECT [ID] FROM [Documents] ORDER BY [ID]");
    for (int level = 1; level <= 4; ++level) {
        select = QStringLiteral("SELECT TOP 50 PERCENT [ID] FROM (%1) ORDER BY [ID]").arg(select);
        if (level == 1)
            EXPECT_EQ(column(select), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        else if (level < 4)
            EXPECT_EQ(column(select), QStringList{QStringLiteral("1")}) << level;
        else
            EXPECT_THROW(SqlDialect::translate(select), DbError);
    }
}

TEST(SqlDialect, TranslationLeavesNamesAndLiteralsAlone)
{
    struct Case
    {
        const char16_t *jet;
        const char16_t *sqlite;
    };
    const Case cases[] = {
        {u"SELECT [#ID],[Documents.ID] FROM [v] WHERE [x]='#01/02/2024#'",
         u"SELECT [#ID],[Documents.ID] FROM [v] WHERE [x]='#01/02/2024#'"},
        {u"SELECT TOP 1 * FROM [Fishes] WHERE [Name]='a' ORDER BY [Name] DESC",
         u"SELECT  * FROM [Fishes] WHERE [Name]='a' ORDER BY [Name] DESC LIMIT 1"},
        {u"select distinct top 3 id from t\n", u"select distinct  id from t LIMIT 3\n"},
        {u"SELECT DISTINCTROW a FROM t", u"SELECT DISTINCT a FROM t"},
        {u"[a] like \"40?0?810*\"", u"[a] like '40_0_810%'"},
        {u"[a] LIKE '5[*]_*'", u"[a] LIKE '5*\\_%' ESCAPE '\\'"},
        {u"[d]=#3/5/2024 1:02:03 PM#", u"[d]='2024-03-05 13:02:03'"},
        {u"[s]=\"it's\"", u"[s]='it''s'"},
        {u"WHERE [p]=True AND [q]=:ID", u"WHERE [p]=True AND [q]=:ID"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlDialect::translate(QString::fromUtf16(c.jet)), QString::fromUtf16(c.sqlite));
}

// Where a piece of the text reads on past its own end or turns out to be no
// piece at all, the translation goes on exactly behind what it read.
TEST(SqlDialect, TranslationGoesOnBehindEachPiece)
{
    using SqlDialect::Engine;
    struct Case
    {
        Engine engine;
        const char16_t *jet;
        const char16_t *expected;
    };
    const Case cases[] = {
        // A "#" that begins no date is a character; a date may follow it.
        {Engine::SQLite, u"a # b #01/02/2024#", u"a # b '2024-01-02 00:00:00'"},
        {Engine::SQLite, u"x=#1/2/99#+#12/31/29 11:59 pm#",
         u"x='1999-01-02 00:00:00'+'2029-12-31 23:59:00'"},
        // "= True" after a Boolean column is read with it; the word or name
        // after goes on as usual; an assignment after SET is left alone.
        {Engine::SQLite,
         u"UPDATE [t] SET [Processed]=True, [x]=1 WHERE [ReadOnly]=True AND [acPost]<>-1",
         u"UPDATE [t] SET [Processed]=True, [x]=1 WHERE [ReadOnly]<> 0 AND [acPost]= 0"},
        {Engine::SQLite, u"WHERE EcpOK = true OR [n] LIKE \"*a\"",
         u"WHERE EcpOK <> 0 OR [n] LIKE '%a'"},
        // TOP takes a count of digits only; the spaces it reads are dropped.
        {Engine::SQLite, u"SELECT TOP 5x FROM t", u"SELECT TOP 5x FROM t"},
        {Engine::SQLite, u"SELECT TOP  2   PERCENT a FROM t",
         u"SELECT  a FROM t LIMIT (SELECT (COUNT(*) * 2 + 99) / 100 FROM (SELECT  a FROM t))"},
        // An unclosed name or literal is left to the engine to report.
        {Engine::SQLite, u"SELECT [a FROM t", u"SELECT [a FROM t"},
        {Engine::SQLite, u"SELECT 'it''s", u"SELECT 'it''s"},
        {Engine::PostgreSQL, u"SELECT \"a\", [b", u"SELECT 'a', [b"},
        // A parameter is a ":" with a word; a cast "::" is none.
        {Engine::PostgreSQL, u"SELECT a::text, :p1, :P1 FROM t WHERE b = :p2 OR c = ':p3'",
         u"SELECT a::text, $1, $1 FROM t WHERE b = $2 OR c = ':p3'"},
        // A subquery in FROM gets a name, one in a condition none.
        {Engine::PostgreSQL, u"SELECT * FROM (SELECT 1) WHERE x IN (SELECT 2)",
         u"SELECT * FROM (SELECT 1) AS jet_subquery1 WHERE x IN (SELECT 2)"},
    };
    for (const Case &c : cases) {
        const QString jet = QString::fromUtf16(c.jet);
        EXPECT_EQ(SqlDialect::translate(jet, c.engine).sql, QString::fromUtf16(c.expected))
            << jet.toStdString();
    }
}

} // namespace
