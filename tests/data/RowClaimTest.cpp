// Claims on out-box rows between connections of one installation: on a
// SQLite file as on a server, one connection at a time holds a row, and a
// claim goes with its holder.
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/RowClaim.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(RowClaim, ARowClaimedByOneConnectionIsLeftByTheOtherUntilReleased)
{
    TestInstallation installation;
    // Two connections stand for two processes: the claim belongs to its
    // holder, never to the process, so they exclude each other here too.
    auto other = Database::open(installation.path());
    {
        const RowClaim mine(Database::current(), QStringLiteral("OutBox"), 5);
        EXPECT_TRUE(mine.held());
        EXPECT_FALSE(RowClaim(*other, QStringLiteral("OutBox"), 5).held());
        EXPECT_TRUE(RowClaim(*other, QStringLiteral("OutBox"), 6).held());
        EXPECT_TRUE(RowClaim(*other, QStringLiteral("InBox"), 5).held());
    }
    EXPECT_TRUE(RowClaim(*other, QStringLiteral("OutBox"), 5).held());
}

TEST(RowClaim, ASqliteClaimLivesInAFileOfItsOwnOnlyTheUserReads)
{
    SKIP_ON_POSTGRES();
    TestInstallation installation;
    const QString claims = RowClaim::claimsFilePath(installation.path());
    {
        const RowClaim mine(Database::current(), QStringLiteral("OutBox"), 1);
        ASSERT_TRUE(mine.held());
    }
    const QFileInfo file(claims);
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(file.size(), 0);
}

} // namespace
