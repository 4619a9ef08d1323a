// A statement's columns read the same whether the whole result is read at
// once (Query) or row by row on a connection of its own (QueryCursor, the grid).
#include "common/TestInstallation.h"
#include "data/Query.h"

#include <gtest/gtest.h>

namespace {

TEST(QueryAndCursor, ReadEveryKindOfColumnAlike)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral(
        "INSERT INTO [Documents] ([AccountID],[DocClass],[DocNumber],[TheDate],[ReadOnly],"
        "[Amount],[IconName]) VALUES (7,101,1,#03/01/2024 10:30:00#,True,100.5,NULL),"
        "(7,101,2,NULL,0,NULL,'OK')"));
    // Declared types (date text, Boolean, money, text), NULLs, and computed
    // columns whose kind comes from their first value.
    const QString sql = QStringLiteral(
        "SELECT [TheDate],[ReadOnly],[Amount],[IconName],[DocNumber] * 2 AS [Twice],"
        "[Amount] / 2 AS [Half],'N' & [DocNumber] AS [Label] FROM [Documents] ORDER BY [ID]");

    const auto query = OpenQuery(sql);
    auto reader = Database::open(installation.path());
    QueryCursor cursor(*reader, sql);
    QList<QVariant> row;
    int rows = 0;
    for (; !query->eof(); query->next(), ++rows) {
        ASSERT_TRUE(cursor.next(row));
        ASSERT_EQ(row.size(), query->fieldCount());
        for (int c = 0; c < query->fieldCount(); ++c) {
            EXPECT_EQ(cursor.fields()[c].name, query->fieldDef(c).name);
            EXPECT_EQ(cursor.fields()[c].kind, query->fieldDef(c).kind) << c;
            EXPECT_EQ(row[c], query->value(c)) << rows << ":" << c;
        }
    }
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(cursor.next(row));
    EXPECT_TRUE(cursor.atEnd());

    query->first();
    EXPECT_EQ(query->field(QStringLiteral("TheDate")).asDateTime(),
              QDateTime(QDate(2024, 3, 1), QTime(10, 30)));
    EXPECT_TRUE(query->field(QStringLiteral("ReadOnly")).asBoolean());
    EXPECT_DOUBLE_EQ(query->field(QStringLiteral("Amount")).asFloat(), 100.5);
    EXPECT_TRUE(query->field(QStringLiteral("IconName")).isNull());
    EXPECT_EQ(query->fieldDef(4).kind, FieldKind::Integer);
    EXPECT_EQ(query->fieldDef(5).kind, FieldKind::Double);
    EXPECT_EQ(query->field(QStringLiteral("Label")).asString(), QStringLiteral("N1"));
    query->next();
    EXPECT_TRUE(query->field(QStringLiteral("TheDate")).isNull());
    EXPECT_FALSE(query->field(QStringLiteral("ReadOnly")).asBoolean());

    // Errors read alike: the engine's message and the statement.
    const QString bad = QStringLiteral("SELECT [NoSuchColumn] FROM [Documents]");
    EXPECT_THROW(OpenQuery(bad), DbError);
    EXPECT_THROW(QueryCursor(*reader, bad), DbError);
    // The failure leaves nothing behind on the connection: the next list runs.
    QueryCursor again(*reader, sql, 1);
    ASSERT_TRUE(again.next(row));
    EXPECT_EQ(row[4], QVariant(qint64(2)));
    ASSERT_TRUE(again.next(row));
    EXPECT_FALSE(again.next(row));
}

// A statement of our own outside the Jet dialect: text both engines read
// alike gives the same rows on either; text that a Jet rule would rewrite is
// run by SQLite as SQLite reads it and refused on PostgreSQL, never read
// there as Jet (a quoted column name as a string, "%" as a literal).
TEST(QueryOutsideJet, ReadsAlikeOnBothEnginesOrIsRefused)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO [Documents] ([AccountID],[DocClass],[DocNumber],"
                           "[IconName]) VALUES (7,101,1,'OK'),(7,101,2,'ERR')"));
    const auto firstValue = [](const QString &sql) {
        Query query(sql);
        query.setJetDialect(false);
        query.bind(QStringLiteral("account"), 7);
        query.open();
        return query.eof() ? QVariant() : query.value(0);
    };

    EXPECT_EQ(firstValue(QStringLiteral("SELECT [DocNumber] FROM [Documents] WHERE "
                                        "AccountID = :account AND IconName = 'ERR'")),
              QVariant(qint64(2)));

    const struct
    {
        const char *sql;
        QVariant onSqlite; // invalid: SQLite refuses it as well
    } jetPieces[] = {
        {"SELECT \"DocNumber\" FROM Documents WHERE AccountID = :account ORDER BY ID",
         QVariant(qint64(1))},
        {"SELECT COUNT(*) FROM Documents WHERE AccountID = :account AND IconName LIKE 'E%'",
         QVariant(qint64(1))},
        {"SELECT DocNumber & 2 FROM Documents WHERE AccountID = :account ORDER BY ID",
         QVariant(qint64(0))},
        {"SELECT COUNT(*) FROM Documents WHERE AccountID = :account AND TheDate < #01/01/2030#",
         QVariant()},
        {"SELECT TOP 1 DocNumber FROM Documents WHERE AccountID = :account", QVariant()},
    };
    for (const auto &c : jetPieces) {
        const QString sql = QString::fromUtf8(c.sql);
        if (installation.isPostgres() || !c.onSqlite.isValid())
            EXPECT_THROW(firstValue(sql), DbError) << c.sql;
        else
            EXPECT_EQ(firstValue(sql), c.onSqlite) << c.sql;
    }
}

// A statement kept compiled between runs writes each run's own values, also
// after a run that failed, and reads rows again after a write; a new text
// compiles anew.
TEST(QueryKeptPrepared, EveryRunTakesItsOwnValues)
{
    TestInstallation installation;
    Query insert(QStringLiteral("INSERT INTO BNKSEEK (VKEY,BIC,NAME) VALUES (:vkey,:bic,:name)"));
    insert.setJetDialect(false);
    insert.setKeepPrepared(true);
    for (int i = 1; i <= 3; ++i) {
        insert.bind(QStringLiteral("vkey"), QString::number(i));
        insert.bind(QStringLiteral("bic"), QStringLiteral("04452500%1").arg(i));
        insert.bind(QStringLiteral("name"),
                    i == 2 ? QVariant() : QVariant(QStringLiteral("Банк %1").arg(i)));
        EXPECT_EQ(insert.exec(), 1);
    }
    // A run whose value the engine refuses, then the next run as usual.
    RefuseWrites(QStringLiteral("BNKSEEK"), QStringLiteral("INSERT"), QStringLiteral("отказ"),
                 QStringLiteral("new.VKEY='4'"));
    insert.bind(QStringLiteral("vkey"), QStringLiteral("4"));
    EXPECT_THROW(insert.exec(), DbError);
    insert.bind(QStringLiteral("vkey"), QStringLiteral("5"));
    EXPECT_EQ(insert.exec(), 1);
    AllowWrites(QStringLiteral("BNKSEEK"));

    Query select(
        QStringLiteral("SELECT VKEY,BIC,NAME FROM BNKSEEK WHERE VKEY>=:from ORDER BY VKEY"));
    select.setJetDialect(false);
    select.setKeepPrepared(true);
    for (const auto &[from, rows] : {std::pair{QStringLiteral("1"), 4}, {QStringLiteral("3"), 2}}) {
        select.bind(QStringLiteral("from"), from);
        select.open();
        EXPECT_EQ(select.recordCount(), rows) << from.toStdString();
    }
    select.first();
    EXPECT_EQ(select.value(1).toString(), QStringLiteral("044525003"));
    EXPECT_EQ(select.value(2).toString(), QStringLiteral("Банк 3"));
    select.next();
    EXPECT_EQ(select.value(1).toString(), QStringLiteral("044525003"));
    EXPECT_EQ(select.value(0).toString(), QStringLiteral("5"));

    insert.setSql(QStringLiteral("DELETE FROM BNKSEEK WHERE NAME IS NULL"));
    EXPECT_EQ(insert.exec(), 1);
    select.bind(QStringLiteral("from"), QStringLiteral("1"));
    select.open();
    EXPECT_EQ(select.recordCount(), 3);
}

} // namespace

// The same statement run again and again (the connection keeps it prepared)
// reads what is there at each run: new values, a column added meanwhile, and
// (on SQLite, where a computed column has no type) a computed column's kind
// decided by each run's own first row.
TEST(QueryRunAgain, ReadsTheDatabaseAsItIsNow)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('40702810900000000001')"));
    const qint64 id = ScalarInt(QStringLiteral("SELECT MAX([ID]) FROM [Accounts]"));
    const auto read = [&](const QString &sql, qint64 key) {
        auto query = std::make_unique<Query>(sql);
        query->bind(QStringLiteral("id"), key);
        query->open();
        return query;
    };
    const QString sql = QStringLiteral("SELECT * FROM [Accounts] WHERE [ID]=:id");

    auto first = read(sql, id);
    ASSERT_FALSE(first->eof());
    EXPECT_FALSE(first->hasField(QStringLiteral("Extra")));

    ExecSQL(QStringLiteral("UPDATE [Accounts] SET [Designation]='50702810900000000001'"));
    ExecSQL(QStringLiteral("ALTER TABLE [Accounts] ADD [Extra] TEXT"));
    ExecSQL(QStringLiteral("UPDATE [Accounts] SET [Extra]='new'"));
    auto second = read(sql, id);
    ASSERT_FALSE(second->eof());
    EXPECT_EQ(second->field(QStringLiteral("Designation")).asString(),
              QStringLiteral("50702810900000000001"));
    ASSERT_TRUE(second->hasField(QStringLiteral("Extra")));
    EXPECT_EQ(second->field(QStringLiteral("Extra")).asString(), QStringLiteral("new"));
    EXPECT_EQ(second->fieldCount(), first->fieldCount() + 1);
    auto none = read(sql, id + 1);
    EXPECT_TRUE(none->eof());
    EXPECT_EQ(none->fieldCount(), second->fieldCount());

    if (Database::current().engineName() == u"PostgreSQL")
        return;
    const QString computed = QStringLiteral(
        "SELECT CASE WHEN [ID]=:id THEN 1.5 ELSE 'text' END AS [Computed] FROM [Accounts]");
    EXPECT_EQ(read(computed, id)->fieldDef(0).kind, FieldKind::Double);
    EXPECT_EQ(read(computed, id + 1)->fieldDef(0).kind, FieldKind::Text);
    EXPECT_EQ(read(computed, id)->fieldDef(0).kind, FieldKind::Double);
}

// A column found by its name in any case of its letters, Latin or Cyrillic;
// characters that only look alike in another case are not letters.
TEST(QueryFieldIndex, NamesInAnyCase)
{
    TestInstallation installation;
    Query query(QStringLiteral(
        "SELECT 1 AS [Amount], 2 AS [AmountBC], 3 AS [Сумма], 4 AS [A_b], 5 AS [a@], 6 AS [Z9]"));
    query.open();
    const struct
    {
        const char16_t *name;
        int index;
    } cases[] = {
        {u"Amount", 0}, {u"aMOUNT", 0}, {u"AMOUNTBC", 1}, {u"сУММА", 2}, {u"a_B", 3},
        {u"A@", 4},     {u"A`", -1},    {u"z9", 5},       {u"Z", -1},    {u"Amoun", -1},
        {u"Amounts", -1}, {u"", -1},    {u"A\u007fb", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(query.fieldIndex(QString::fromUtf16(c.name)), c.index)
            << QString::fromUtf16(c.name).toStdString();
}
