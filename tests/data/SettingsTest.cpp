// The settings store and the lookups shared by many windows.
#include "common/TestInstallation.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/Settings.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh TestInstallation, built before the test and destroyed after it.
class SettingsTest : public ::testing::Test
{
protected:
    TestInstallation m_installation;
};

// A key given in another case overwrites the same single row, which is stored in upper case.
// GetSetting and DeleteSetting also match in any case, and once the key is deleted the default
// comes back.
TEST_F(SettingsTest, KeysAreFoundInAnyCaseAndStoredOnce)
{
    SetSetting(QStringLiteral("Nds.Rate"), QStringLiteral("20"));
    SetSetting(QStringLiteral("nds.rate"), QStringLiteral("10"));
    EXPECT_EQ(GetSetting(QStringLiteral("NDS.RATE"), QStringLiteral("18")), QStringLiteral("10"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Settings]")), 1);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Key] FROM [Settings]")),
              QStringLiteral("NDS.RATE"));
    DeleteSetting(QStringLiteral("nds.RATE"));
    EXPECT_EQ(GetSetting(QStringLiteral("Nds.Rate"), QStringLiteral("18")), QStringLiteral("18"));
}

// GetSetting returns a stored empty value rather than the default; GetSettingNonEmpty gives the
// default both for empty and for absent keys.
TEST_F(SettingsTest, EmptyValuesAndTypedReaders)
{
    SetSetting(QStringLiteral("empty"), QString());
    EXPECT_EQ(GetSetting(QStringLiteral("empty"), QStringLiteral("dflt")), QString());
    EXPECT_EQ(GetSettingNonEmpty(QStringLiteral("empty"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(GetSettingNonEmpty(QStringLiteral("absent"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));

    struct BoolCase
    {
        const char16_t *stored;
        bool expected;
    };
    // Each case passes the opposite of the expected value as default, so falling back to the
    // default fails. Only "false" in any case and "0" read as false; empty text and "no" read as
    // true.
    for (const BoolCase &c : {BoolCase{u"", true}, BoolCase{u"FaLsE", false}, BoolCase{u"0", false},
                              BoolCase{u"no", true}, BoolCase{u"True", true}}) {
        SetSetting(QStringLiteral("flag"), QString::fromUtf16(c.stored));
        EXPECT_EQ(GetSettingBool(QStringLiteral("flag"), !c.expected), c.expected)
            << QString::fromUtf16(c.stored).toStdString();
    }
    EXPECT_TRUE(GetSettingBool(QStringLiteral("absent.flag"), true));
    EXPECT_FALSE(GetSettingBool(QStringLiteral("absent.flag"), false));

    SetSetting(QStringLiteral("n"), QStringLiteral("abc"));
    // A non-numeric value reads as 0; the default is used only when the key is absent.
    EXPECT_EQ(GetSettingInt(QStringLiteral("n"), 5), 0);
    EXPECT_EQ(GetSettingInt(QStringLiteral("absent.n"), 5), 5);
    SetSettingInt(QStringLiteral("n"), -12);
    EXPECT_EQ(GetSettingInt(QStringLiteral("n"), 5), -12);

    // Dates are read as eight digits or as day.month.year with dots; an unpadded form with dashes
    // gives an invalid date.
    SetSetting(QStringLiteral("d"), QStringLiteral("20240305"));
    EXPECT_EQ(GetSettingDate(QStringLiteral("d")), QDate(2024, 3, 5));
    SetSetting(QStringLiteral("d"), QStringLiteral("05.03.2024"));
    EXPECT_EQ(GetSettingDate(QStringLiteral("d")), QDate(2024, 3, 5));
    SetSetting(QStringLiteral("d"), QStringLiteral("2024-3-5"));
    EXPECT_FALSE(GetSettingDate(QStringLiteral("d")).isValid());
}

// Both scrambled forms, with and without the second argument, come back in clear from GetSetting
// and GetSettingNonEmpty.
TEST_F(SettingsTest, ScrambledValuesAreReadInClear)
{
    SetSetting(QStringLiteral("netpass"), ScrambleSettingValue(QStringLiteral("Пароль-1")));
    EXPECT_EQ(GetSetting(QStringLiteral("netpass")), QStringLiteral("Пароль-1"));
    SetSetting(QStringLiteral("netpass"),
               ScrambleSettingValue(QStringLiteral("p2"), QStringLiteral("8salt8ch")));
    EXPECT_EQ(GetSettingNonEmpty(QStringLiteral("netpass")), QStringLiteral("p2"));
}

// Single and double quotes survive a store and read unchanged.
TEST_F(SettingsTest, ValuesWithQuotesAreStoredAsGiven)
{
    const QString value = QStringLiteral("ООО \"Ромашка\" 'и' Ко");
    SetSetting(QStringLiteral("client.name"), value);
    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), value);
}

// The two accounts get IDs 1 and 2 in insert order. Account 1 is not a rouble account, 2 is, and
// the unknown ID 99 is not. FirstRoubleAccountID finds 2.
TEST_F(SettingsTest, AccountLookups)
{
    ExecSQL(
        QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('40702840900000002851')"));
    ExecSQL(
        QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('40702810900000002851')"));
    ExecSQL(QStringLiteral("INSERT INTO [Currency] ([Num],[Chr]) VALUES ('840','USD')"));
    EXPECT_FALSE(IsRoubleAccount(1));
    EXPECT_TRUE(IsRoubleAccount(2));
    EXPECT_FALSE(IsRoubleAccount(99));
    EXPECT_EQ(FirstRoubleAccountID(), 2);
    EXPECT_EQ(AccountIDByDesignation(QStringLiteral("40702810900000002851")), 2);
    // A designation holding quotes and SQL matches no account and gives 0.
    EXPECT_EQ(AccountIDByDesignation(QStringLiteral("x' OR '1'='1")), 0);
    EXPECT_EQ(AccountDesignation(1), QStringLiteral("40702840900000002851"));
    EXPECT_EQ(CurrencyLetterCode(QStringLiteral("840")), QStringLiteral("USD"));
    // An unknown currency code gives empty text.
    EXPECT_EQ(CurrencyLetterCode(QStringLiteral("999")), QString());
}

// Two template rows share the name {PP}. The lookup matches the name in any case and returns the
// data of one of the two; the test accepts either.
TEST_F(SettingsTest, PrintTemplateLookupTakesOneOfEqualNames)
{
    TableRecord first(QStringLiteral("Fishes"));
    first.setValue(QStringLiteral("Name"), QStringLiteral("{PP}"));
    first.setValue(QStringLiteral("DATA"), QByteArray("QRVT-old"));
    first.insert();
    TableRecord second(QStringLiteral("Fishes"));
    second.setValue(QStringLiteral("Name"), QStringLiteral("{PP}"));
    second.setValue(QStringLiteral("DATA"), QByteArray("QRVT-new"));
    second.insert();
    EXPECT_TRUE(LoadPrintTemplate(QStringLiteral("{pp}")).startsWith("QRVT-"));
    EXPECT_TRUE(LoadPrintTemplate(QStringLiteral("{none}")).isEmpty());
}

// ClientDisplayName takes the name from the "Settings" data pool and the address from settings.
// For type 0 the name comes back as is. Type 1 moves the abbreviation ИП, or its spelled-out form,
// from the front of the name into "(ИП)" after it, then adds the address between "//" marks. Type
// 2 adds the address without that mark, and type 7 gives empty text.
TEST_F(SettingsTest, ClientDisplayNameByClientType)
{
    SetSetting(QStringLiteral("client.address"), QStringLiteral("г. Тверь"));
    auto display = [](int type, const QString &name) {
        SetSettingInt(QStringLiteral("client.type"), type);
        // Clearing first means a pool pushed by an earlier call cannot answer the lookup.
        DataPools().Clear();
        auto pool = std::make_unique<TDataPool>(QStringLiteral("Settings"));
        pool->SetValue(QStringLiteral("CLIENT.NAME"), name);
        DataPools().Push(std::move(pool));
        return ClientDisplayName();
    };
    EXPECT_EQ(display(0, QStringLiteral("ООО Ромашка")), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(display(1, QStringLiteral("ИП Филипов Иван")),
              QStringLiteral("Филипов Иван (ИП)//г. Тверь//"));
    EXPECT_EQ(display(1, QStringLiteral("индивидуальный предприниматель Типов А.")),
              QStringLiteral("Типов А. (ИП)//г. Тверь//"));
    // Letters of the abbreviation inside a name are part of the name.
    EXPECT_EQ(display(1, QStringLiteral("Филип Стип")),
              QStringLiteral("Филип Стип (ИП)//г. Тверь//"));
    EXPECT_EQ(display(2, QStringLiteral("Петров П.П.")), QStringLiteral("Петров П.П.//г. Тверь//"));
    EXPECT_EQ(display(7, QStringLiteral("x")), QString());
}

// A window rectangle is kept per screen size. A size with nothing saved gives back the rectangle
// passed in, and an integer read of a value that was never written gives its default, 17.
TEST(WindowPositions, KeptPerScreenResolution)
{
    const QString form = QStringLiteral("TApplicationMenu");
    SaveWindowPosition(form, QRect(10, 20, 300, 400), QSize(1920, 1080));
    SaveWindowPosition(form, QRect(1, 2, 30, 40), QSize(1024, 768));
    EXPECT_EQ(LoadWindowPosition(form, QRect(), QSize(1920, 1080)), QRect(10, 20, 300, 400));
    EXPECT_EQ(LoadWindowPosition(form, QRect(), QSize(1024, 768)), QRect(1, 2, 30, 40));
    const QRect current(5, 6, 70, 80);
    EXPECT_EQ(LoadWindowPosition(form, current, QSize(800, 600)), current);
    EXPECT_EQ(ReadIntegerDef(FormsKey(form) + QStringLiteral("/FORM/1024x768"),
                             QStringLiteral("Nothing"), 17),
              17);
}

} // namespace
