// Data pools: named values for templates, searched from the top of the stack.
#include "common/TestInstallation.h"
#include "data/DataPool.h"
#include "data/Query.h"

#include <gtest/gtest.h>

namespace {

// Builds a one-entry pool and hands ownership back in a unique_ptr, which is the form
// TDataPoolStack::Push takes.
std::unique_ptr<TDataPool> pool(const QString &name, const QString &entry, const DataValue &value)
{
    auto p = std::make_unique<TDataPool>(name);
    p->SetValue(entry, value);
    return p;
}

// Names made of Latin letters match in any case, but Cyrillic names match only as written. So
// "СУММА" misses the entry "Сумма".
TEST(DataPool, LatinNamesIgnoreCaseCyrillicNamesDoNot)
{
    TDataPool p(QStringLiteral("P"));
    p.SetValue(QStringLiteral("Amount"), DataValue::money(12.5));
    p.SetValue(QStringLiteral("Сумма"), QStringLiteral("x"));
    EXPECT_TRUE(p.Contains(QStringLiteral("AMOUNT")));
    EXPECT_EQ(p.GetValue(QStringLiteral("amount")).kind(), DataValue::Kind::Money);
    EXPECT_TRUE(p.Contains(QStringLiteral("Сумма")));
    EXPECT_FALSE(p.Contains(QStringLiteral("СУММА")));
    // The upper-case spelling replaces the "Amount" entry rather than adding a third. Count stays
    // 2, and the money value becomes the integer 3, which reads back as "3".
    p.SetValue(QStringLiteral("AMOUNT"), DataValue::integer(3));
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.GetValue(QStringLiteral("Amount")).toText(), QStringLiteral("3"));
    // An unknown name gives an empty value, not an exception.
    EXPECT_TRUE(p.GetValue(QStringLiteral("missing")).isEmpty());
}

// The stack is searched from the last pool pushed down to the first. A name missing from the upper
// pools is answered by Settings at the bottom.
TEST(DataPool, StackSearchesFromTheTopAndSettingsAnswersTheRest)
{
    TDataPoolStack stack;
    EXPECT_EQ(stack.Top(), nullptr);
    // Pop on an empty stack must be harmless, because callers may pop without checking Count.
    stack.Pop(); // nothing happens on an empty stack
    stack.Push(
        pool(QStringLiteral("Settings"), QStringLiteral("client.name"), QStringLiteral("ООО А")));
    // Settings also gets an "Amount", so that the DOCUMENT pool pushed next can be seen shadowing
    // it.
    stack.Top()->SetValue(QStringLiteral("Amount"), QStringLiteral("settings amount"));
    stack.Push(pool(QStringLiteral("DOCUMENT"), QStringLiteral("Amount"), DataValue::money(100)));
    // DOCUMENT is on top, so its money 100 answers "amount" as "100" before Settings is reached.
    EXPECT_EQ(stack.LookupText(QStringLiteral("amount")), QStringLiteral("100"));
    // DOCUMENT has no client.name, so the lookup falls through to Settings. The Latin name still
    // matches regardless of case.
    EXPECT_EQ(stack.LookupText(QStringLiteral("CLIENT.NAME")), QStringLiteral("ООО А"));
    EXPECT_TRUE(stack.Lookup(QStringLiteral("nowhere")).isEmpty());
    // Item(0) is the bottom of the stack, the first pool pushed. Pool names, unlike entry names,
    // must match exactly.
    EXPECT_EQ(stack.FindPool(QStringLiteral("Settings")), stack.Item(0));
    EXPECT_EQ(stack.FindPool(QStringLiteral("settings")), nullptr); // pool names are exact
    // SetTop writes into DOCUMENT, the current top. Boolean true reads back as "True".
    stack.SetTop(QStringLiteral("Extra"), DataValue::boolean(true));
    EXPECT_EQ(stack.LookupText(QStringLiteral("extra")), QStringLiteral("True"));
    // Once DOCUMENT is popped, its Amount and Extra are gone, and the Settings Amount answers
    // again.
    stack.Pop();
    EXPECT_EQ(stack.LookupText(QStringLiteral("amount")), QStringLiteral("settings amount"));
}

// ScopedPool pushes its pool when constructed and pops it when destroyed. Stack unwinding from an
// exception must therefore restore the stack.
TEST(DataPool, ScopedPoolLeavesTheStackAsFoundWhenAnOperationFails)
{
    TDataPoolStack stack;
    stack.Push(std::make_unique<TDataPool>(QStringLiteral("Settings")));
    try {
        ScopedPool scoped(stack, std::make_unique<TDataPool>(QStringLiteral("v_DocumentsData")));
        EXPECT_EQ(stack.Count(), 2);
        // Leaving the block by throwing runs ScopedPool's destructor before the catch clause.
        throw std::runtime_error("template failed");
    } catch (const std::runtime_error &) {
    }
    // Only Settings is left: the pool pushed by ScopedPool is gone even though the block never
    // finished normally.
    ASSERT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.Top()->Name(), QStringLiteral("Settings"));
}

// Dates read as dd.MM.yyyy and add " HH:mm:ss" when they carry a time. Reals drop trailing zeros,
// and booleans read "True"/"False".
TEST(DataPool, ValuesAsText)
{
    EXPECT_EQ(DataValue::date(QDate(2024, 3, 5)).toText(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(DataValue::date(QDateTime(QDate(2024, 3, 5), QTime(9, 5))).toText(),
              QStringLiteral("05.03.2024 09:05:00"));
    EXPECT_EQ(DataValue::real(1234.5).toText(), QStringLiteral("1234.5"));
    EXPECT_EQ(DataValue::integer(-7).toText(), QStringLiteral("-7"));
    EXPECT_EQ(DataValue::boolean(false).toText(), QStringLiteral("False"));
}

// m_installation is a member, so it is built before SetUp runs and the inserts go into its fresh
// database. Each test gets its own copy.
class PoolFromDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first row gets ID 1 and carries every column the row test reads. The Jet date
        // literal #03/05/2024# is month first, so it is read as 5 March 2024.
        ExecSQL(QStringLiteral(
            "INSERT INTO [Documents] ([AccountID],[DocClass],[DocNumber],[TheDate],[Amount],"
            "[Beneficiary],[ReadOnly]) VALUES (1,101,15,#03/05/2024#,2345678.91,'ООО Б',False)"));
        // The second row, ID 2, has a NULL Amount and no other data besides the account and class.
        ExecSQL(QStringLiteral("INSERT INTO [Documents] ([AccountID],[DocClass],[Amount]) "
                               "VALUES (1,101,NULL)"));
    }
    TestInstallation m_installation;
};

// PoolFromQuery names the pool after the table or view in FROM and gives each column a typed
// value. Money columns also get a ".Sp" entry with the amount in words: 2345678.91 gives the
// rubles spelled out and "91 копейка". AmountBC equals Amount in this row, so both spellings
// match.
TEST_F(PoolFromDatabase, RowBecomesTypedValuesWithAmountsInWords)
{
    const auto p =
        PoolFromQuery(QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [Documents.ID]=1"));
    EXPECT_EQ(p->Name(), QStringLiteral("v_DocumentsData"));
    EXPECT_EQ(p->GetValue(QStringLiteral("DocNumber")).kind(), DataValue::Kind::Integer);
    EXPECT_EQ(p->GetValue(QStringLiteral("TheDate")).kind(), DataValue::Kind::Date);
    EXPECT_EQ(p->GetValue(QStringLiteral("ReadOnly")).kind(), DataValue::Kind::Boolean);
    EXPECT_EQ(p->GetValue(QStringLiteral("Beneficiary")).toText(), QStringLiteral("ООО Б"));
    // Details was never set, so the NULL column gets no entry at all rather than an empty one.
    EXPECT_FALSE(p->Contains(QStringLiteral("Details"))); // NULL columns are left out
    EXPECT_EQ(p->GetValue(QStringLiteral("Amount.Sp")).toText(),
              QStringLiteral("Два миллиона триста сорок пять тысяч шестьсот семьдесят восемь "
                             "рублей 91 копейка"));
    EXPECT_EQ(p->GetValue(QStringLiteral("AmountBC.Sp")).toText(),
              p->GetValue(QStringLiteral("Amount.Sp")).toText());
    // Column names as the view exposes them, such as "@ID", are kept as pool entry names.
    EXPECT_EQ(p->GetValue(QStringLiteral("@ID")).toInteger(), 1);
}

// The pool name keeps the table name as the query spells it, "documents". A query with no table
// falls back to "DATASET".
TEST_F(PoolFromDatabase, NullAmountGivesNeitherAmountNorWords)
{
    // Row 2's NULL Amount produces neither the value nor either words entry, because the words are
    // only made from a present amount.
    const auto p = PoolFromQuery(QStringLiteral("select * from documents where id=2"));
    EXPECT_EQ(p->Name(), QStringLiteral("documents"));
    EXPECT_FALSE(p->Contains(QStringLiteral("Amount")));
    EXPECT_FALSE(p->Contains(QStringLiteral("Amount.Sp")));
    EXPECT_FALSE(p->Contains(QStringLiteral("AmountBC.Sp")));
    EXPECT_EQ(PoolFromQuery(QStringLiteral("SELECT 1 AS [X]"))->Name(), QStringLiteral("DATASET"));
}

// Rows of queries with other columns, one after the other: each pool gets
// its own query's names and amounts, whatever the query read before it.
TEST_F(PoolFromDatabase, EachRowTakesItsOwnColumns)
{
    // Each case gives the query, a name to look up, the text expected under it, and the expected
    // amount in words, or nullptr when the query has no amount column.
    const struct
    {
        const char16_t *sql;
        const char16_t *name;
        const char16_t *text;
        const char16_t *words;
    } cases[] = {
        {u"SELECT 7 AS [Kod], 'а' AS [Name], 1.5 AS [Amount]", u"Name", u"а",
         u"Один рубль 50 копеек"},
        {u"SELECT 'б' AS [Name], 7 AS [Kod], 2 AS [AMOUNT]", u"Name", u"б", u"Два рубля "},
        {u"SELECT 'в' AS [Kod], 3 AS [Amount], 'г' AS [Name]", u"kod", u"в", u"Три рубля "},
        {u"SELECT 'д' AS [Kod], 'е' AS [Name]", u"NAME", u"е", nullptr},
        {u"SELECT 7 AS [Kod], 'ж' AS [Name], 4 AS [Amount]", u"Name", u"ж", u"Четыре рубля "},
    };
    // The queries change column order and name case from one to the next. A pool must resolve
    // names by its own query's columns, not by a layout left over from an earlier query.
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.sql).toStdString());
        const auto p = PoolFromQuery(QString::fromUtf16(c.sql));
        // A case with an amount has 4 entries (Kod, Name, Amount, Amount.Sp); a case without one
        // has only Kod and Name. Whole amounts spell no kopecks, for example 2 gives "Два рубля "
        // with its trailing space.
        EXPECT_EQ(p->Count(), c.words ? 4 : 2);
        EXPECT_EQ(p->GetValue(QString::fromUtf16(c.name)).toText(), QString::fromUtf16(c.text));
        // When there is no amount, Amount.Sp is missing and reads as an empty text.
        EXPECT_EQ(p->GetValue(QStringLiteral("Amount.Sp")).toText(),
                  c.words ? QString::fromUtf16(c.words) : QString());
    }
}

} // namespace
