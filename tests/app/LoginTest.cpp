// Checking a workstation user against the Users table.
#include "app/MainData.h"
#include "common/TestInstallation.h"
#include "data/Query.h"
#include "data/DataPool.h"
#include "data/ProgramConfig.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "data/TextUtils.h"

#include <gtest/gtest.h>

namespace {

// Inserts a Users row directly. The digest is stored exactly as given, so a test can store one in
// any case. Names go through QuotedStr and rights through BoolToSQL.
void addUser(const QString &name, const QString &digest, bool post, bool settings)
{
    ExecSQL(
        QStringLiteral("INSERT INTO [Users] ([Name],[Password],[acPost],[acSettings]) VALUES (") +
        QuotedStr(name) + QLatin1Char(',') + QuotedStr(digest) + QLatin1Char(',') +
        BoolToSQL(post) + QLatin1Char(',') + BoolToSQL(settings) + QLatin1Char(')'));
}

TEST(PasswordDigest, IsRipemd128InUpperCaseHex)
{
    // Published RIPEMD-128 test vectors.
    EXPECT_EQ(PasswordDigest(QString()), QStringLiteral("CDF53BD866AD048E19CEF0F16B949BD5"));
    EXPECT_EQ(PasswordDigest(QStringLiteral("abc")),
              QStringLiteral("C14A12199C66E4BA84636B0F69144C77"));
    // A Cyrillic password is hashed in its Windows-1251 bytes.
    EXPECT_NE(PasswordDigest(QStringLiteral("пароль")), PasswordDigest(QStringLiteral("ПАРОЛЬ")));
    // A RIPEMD-128 digest is 16 bytes, which is 32 hex characters, and Cyrillic input still gives
    // a digest of that length.
    EXPECT_EQ(PasswordDigest(QStringLiteral("пароль")).size(), 32);
}

// The members are built before SetUp runs, so each test gets a fresh installation. The tests rely
// on it having the user Admin with the password "secret".
class CheckUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three users for the edge cases: a Cyrillic password with no rights, a digest stored in
        // lower case with both rights, and the digest of an empty password.
        addUser(QStringLiteral("clerk"), PasswordDigest(QStringLiteral("Пароль1")), false, false);
        addUser(QStringLiteral("poster"), PasswordDigest(QStringLiteral("x")).toLower(), true,
                true);
        addUser(QStringLiteral("nopass"), PasswordDigest(QString()), true, false);
        // TData is one shared instance, so the login state is reset to stop rights and CurrentUser
        // from one test leaking into the next.
        m_data.login() = LoginState{};
    }
    TestInstallation m_installation;
    TData &m_data = TData::instance();
};

TEST_F(CheckUserTest, AcceptsTheRightPasswordAndSetsRights)
{
    EXPECT_TRUE(m_data.CheckUser(QStringLiteral("Admin"), QStringLiteral("secret")));
    EXPECT_TRUE(m_data.login().acPost);
    EXPECT_TRUE(m_data.login().acSettings);
    EXPECT_TRUE(m_data.CheckUser(QStringLiteral("clerk"), QStringLiteral("Пароль1")));
    EXPECT_FALSE(m_data.login().acPost);
    EXPECT_FALSE(m_data.login().acSettings);
    EXPECT_TRUE(m_data.CheckUser(QStringLiteral("nopass"), QString()));
}

// A row that is found gives its rights even when the password is wrong. Callers must therefore go
// by the return value, not by the rights.
TEST_F(CheckUserTest, WrongPasswordStillSetsTheRowsRights)
{
    EXPECT_FALSE(m_data.CheckUser(QStringLiteral("Admin"), QStringLiteral("Secret")));
    EXPECT_TRUE(m_data.login().acPost);
    EXPECT_TRUE(m_data.login().acSettings);
}

// Digests are compared with case, so a stored lower-case digest never matches the upper-case one
// that is computed.
TEST_F(CheckUserTest, LowerCaseDigestIsNotAccepted)
{
    EXPECT_FALSE(m_data.CheckUser(QStringLiteral("poster"), QStringLiteral("x")));
    EXPECT_TRUE(m_data.login().acPost);
}

// User names are matched without case, Cyrillic included, and on success CurrentUser takes the
// spelling stored in the row.
TEST_F(CheckUserTest, NamesIgnoreCaseAsJetDoes)
{
    addUser(QStringLiteral("Бухгалтер"), PasswordDigest(QStringLiteral("пароль")), true, false);
    m_data.login().CurrentUser = QStringLiteral("бухгалтер");
    EXPECT_TRUE(m_data.CheckUser(QStringLiteral("бухгалтер"), QStringLiteral("пароль")));
    EXPECT_TRUE(m_data.login().acPost);
    EXPECT_EQ(m_data.login().CurrentUser, QStringLiteral("Бухгалтер"));
    EXPECT_TRUE(m_data.CheckUser(QStringLiteral("БУХГАЛТЕР"), QStringLiteral("пароль")));
    EXPECT_TRUE(m_data.CheckUser(QStringLiteral("ADMIN"), QStringLiteral("secret")));
    // The password itself keeps its case.
    EXPECT_FALSE(m_data.CheckUser(QStringLiteral("бухгалтер"), QStringLiteral("ПАРОЛЬ")));
}

// A password with characters outside the code page is refused even when it is exactly the one
// whose digest was stored.
TEST_F(CheckUserTest, PasswordsOutsideTheCodePageAreNeverAccepted)
{
    EXPECT_TRUE(IsPasswordEncodable(QStringLiteral("Пароль №1 «x»")));
    EXPECT_FALSE(IsPasswordEncodable(QString::fromUtf16(u"中文字")));
    // Both would hash to "???" plus the euro sign: neither may log in.
    addUser(QStringLiteral("asia"), PasswordDigest(QString::fromUtf16(u"日本語€")), true, true);
    EXPECT_FALSE(m_data.CheckUser(QStringLiteral("asia"), QString::fromUtf16(u"中文字€")));
    EXPECT_FALSE(m_data.CheckUser(QStringLiteral("asia"), QString::fromUtf16(u"日本語€")));
}

// A failed lookup changes no rights. A name containing quotes is looked up as an ordinary name
// that does not exist.
TEST_F(CheckUserTest, UnknownNameLeavesRightsAlone)
{
    m_data.login().acPost = true;
    EXPECT_FALSE(m_data.CheckUser(QStringLiteral("nobody"), QStringLiteral("secret")));
    EXPECT_FALSE(m_data.CheckUser(QString(), QString()));
    EXPECT_FALSE(m_data.CheckUser(QStringLiteral("x' OR '1'='1"), QStringLiteral("secret")));
    EXPECT_TRUE(m_data.login().acPost);
    EXPECT_FALSE(m_data.login().acSettings);
}

} // namespace

namespace {

// LoadSettingsPool leaves exactly one pool, named Settings, even when another pool was pushed
// first. Keys are looked up without case, so CLIENT.NAME is found as client.name. A secret is
// stored scrambled, can still be read through GetSetting, and is absent from the pool. The pool
// also carries the values UserName, Version and system.computer.
TEST(SettingsPool, HoldsEverySettingButTheSecretsInClearAndTheSystemValues)
{
    TestInstallation installation;
    ExecSQL(
        QStringLiteral("INSERT INTO [Settings] ([Key],[Value]) VALUES ('CLIENT.NAME','ООО А')"));
    SetSetting(QStringLiteral("netpass"), ScrambleSettingValue(QStringLiteral("pw")));
    DataPools().Push(std::make_unique<TDataPool>(QStringLiteral("leftover")));
    LoadSettingsPool();
    ASSERT_EQ(DataPools().Count(), 1);
    EXPECT_EQ(DataPools().Top()->Name(), QStringLiteral("Settings"));
    EXPECT_EQ(DataPools().LookupText(QStringLiteral("client.name")), QStringLiteral("ООО А"));
    // Secrets are kept out of the pool every template and print can read.
    EXPECT_EQ(DataPools().LookupText(QStringLiteral("NetPass")), QString());
    EXPECT_EQ(GetSetting(QStringLiteral("netpass")), QStringLiteral("pw"));
    // "passport" starts with "pass" but is not secret, so the rule is not a simple prefix test.
    for (const char *key : {"netpass", "NETPASS", "k.sec", "proxy.password", "api.secret"})
        EXPECT_TRUE(IsSecretSettingKey(QLatin1String(key))) << key;
    for (const char *key : {"netuid", "k.pub_bank", "client.name", "passport"})
        EXPECT_FALSE(IsSecretSettingKey(QLatin1String(key))) << key;
    EXPECT_EQ(DataPools().LookupText(QStringLiteral("UserName")), QStringLiteral("Admin"));
    EXPECT_EQ(DataPools().LookupText(QStringLiteral("Version")), ProgramVersionText());
    EXPECT_FALSE(DataPools().LookupText(QStringLiteral("system.computer")).isEmpty());
}

} // namespace
