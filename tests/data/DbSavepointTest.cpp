// A part of a transaction that fails alone, and an index made on demand, on
// either engine.
#include "common/TestInstallation.h"

#include "data/Database.h"
#include "data/DbSavepoint.h"
#include "data/Query.h"

#include <gtest/gtest.h>

namespace {

// The designation is placed into the SQL as a quoted literal. The callers here pass only digits.
void addAccount(const QString &designation)
{
    ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('%1')").arg(designation));
}

// RefuseWrites makes every insert into Statements fail with "no room". The failing insert sits
// inside a savepoint nested in an open transaction.
TEST(DbSavepoint, AFailedPartIsTakenBackAndTheTransactionGoesOn)
{
    TestInstallation inst;
    RefuseWrites(QStringLiteral("Statements"), QStringLiteral("INSERT"), QStringLiteral("no room"));
    {
        DbTransaction transaction;
        addAccount(QStringLiteral("40702810600000000001"));
        try {
            // Leaving this block by the exception, without release(), rolls back to the savepoint.
            // That removes account …002 but keeps …001, which was added before the savepoint.
            DbSavepoint part;
            addAccount(QStringLiteral("40702810600000000002"));
            ExecSQL(QStringLiteral("INSERT INTO [Statements] ([AccountID]) VALUES (1)"));
            part.release();
            FAIL() << "the insert was refused";
        } catch (const DbError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("no room")));
        }
        {
            // A released savepoint keeps its work, so …003 survives the commit.
            DbSavepoint kept;
            addAccount(QStringLiteral("40702810600000000003"));
            kept.release();
        }
        transaction.commit();
    }
    // Of the three accounts inserted, only …001 and …003 remain, and …001 has the lowest ID.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Designation] FROM [Accounts] ORDER BY [ID]")),
              QStringLiteral("40702810600000000001"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts] WHERE [Designation] IN "
                                       "('40702810600000000001','40702810600000000003')")),
              2);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]")), 2);
    // Outside a transaction there is nothing to take back to.
    DbSavepoint alone;
    EXPECT_FALSE(Database::current().inTransaction());
}

// ensureIndex creates the index only when it is absent. The existence query reads the catalog of
// whichever engine the installation uses; on Postgres it looks for the name in lower case.
TEST(DbSavepoint, AnIndexIsMadeOnceOnDemand)
{
    TestInstallation inst;
    Database &database = Database::current();
    const QString exists =
        inst.isPostgres()
            ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'inbox_postid'")
            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'InBox_PostID'");
    Query count(exists);
    count.setJetDialect(false);
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 0);
    // The first call creates the index. The call inside the transaction below must be a no-op that
    // leaves the transaction usable for the insert and the commit.
    database.ensureIndex(QStringLiteral("InBox_PostID"), QStringLiteral("InBox"),
                         QStringLiteral("PostID"));
    {
        // Made already: nothing happens, also inside a transaction.
        DbTransaction transaction;
        database.ensureIndex(QStringLiteral("InBox_PostID"), QStringLiteral("InBox"),
                             QStringLiteral("PostID"));
        addAccount(QStringLiteral("40702810600000000001"));
        transaction.commit();
    }
    // Closing and reopening runs the count again, so it reads the catalog as it is after the index
    // was made.
    count.close();
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 1);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]")), 1);
}

} // namespace
