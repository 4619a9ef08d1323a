// The accounts list's writes on a real installation.
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "documents/Accounts.h"

#include <gtest/gtest.h>

namespace {

// The number is stored exactly as typed, a quote included, and a rename
// touches only its own row.
TEST(Accounts, AddAndRenameKeepTheNumberAsTyped)
{
    TestInstallation installation;
    const qint64 before = ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]"));
    AddAccount(QStringLiteral("40702810900000000001"));
    AddAccount(QStringLiteral("40702810'00000000002"));
    const qint64 quoted = AccountIDByDesignation(QStringLiteral("40702810'00000000002"));
    ASSERT_NE(quoted, 0);
    RenameAccount(quoted, QStringLiteral("40702810500000000003"));
    EXPECT_EQ(AccountDesignation(quoted), QStringLiteral("40702810500000000003"));
    EXPECT_NE(AccountIDByDesignation(QStringLiteral("40702810900000000001")), 0);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]")), before + 2);
}

} // namespace
