// The bank's configuration files loaded into an installation: taliron.ini,
// config-*.ini and the XML initial-data file.
#include "app/Configuration.h"
#include "app/IniFile.h"
#include "common/TestInstallation.h"
#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Scramble.h"
#include "data/Settings.h"
#include "data/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture gives each test a fresh installation with its own folder and database; the helpers
// write files into that folder and read or seed the tables that the loaders fill.
class Configuration : public ::testing::Test
{
protected:
    // Writes a file of the test's folder; INI texts in Windows-1251 as the
    // bank writes them.
    QString write(const QString &name, const QByteArray &bytes)
    {
        // WriteOnly truncates, so each call overwrites a file of the same name and a test can
        // reuse one name for several inputs.
        QFile file(m_installation.folder() + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString ini(const QString &text, const QString &name = QStringLiteral("taliron.ini"))
    {
        // Encoding as Windows-1251 matches how IniFile::parse reads bytes that have no byte-order
        // mark.
        return write(name, toCp1251(text));
    }
    QStringList accounts()
    {
        QStringList list;
        // Ordering by ID makes the list follow insertion order, so tests can compare exact
        // sequences.
        FillTextList(list, QStringLiteral("SELECT [Designation] FROM [Accounts] ORDER BY [ID]"));
        return list;
    }
    void bank(const char *bic, const QString &name, const char *corracc)
    {
        // Seeds one row of the bank directory table that the loader looks BICs up in.
        ExecSQL(QStringLiteral("INSERT INTO [BNKSEEK] ([BIC],[NAME],[CORRACC]) VALUES (%1,%2,%3)")
                    .arg(QuotedStr(QString::fromLatin1(bic)), QuotedStr(name),
                         QuotedStr(QString::fromLatin1(corracc))));
    }

    TestInstallation m_installation;
};

TEST(IniFileReading, CodePagesQuotesCommentsCaseAndOrder)
{
    const QString text =
        QStringLiteral("; комментарий\r\n[settings]\r\nclient.name = \"ООО \"Ромашка\"\" \r\n"
                       "zeta=последний ключ по алфавиту, первый в файле\r\nAlpha='в кавычках'\r\n"
                       "alpha=повтор\r\nno equals sign\r\n=no key\r\n[Accounts]\r\n2=B\r\n1=A\r\n"
                       "[SETTINGS]\r\nbeta=добавлен позже\r\n");
    // The same text is parsed twice, once as Windows-1251 bytes and once as UTF-8 behind a
    // byte-order mark, and both must give identical results.
    for (const QByteArray &bytes : {toCp1251(text), QByteArray("\xEF\xBB\xBF") + text.toUtf8()}) {
        const IniFile ini = IniFile::parse(bytes);
        // Section names match regardless of case.
        EXPECT_TRUE(ini.hasSection(QStringLiteral("Settings")));
        QStringList keys;
        for (const IniFile::Entry &entry : ini.entries(QStringLiteral("SETTINGS")))
            keys.append(entry.key + QLatin1Char('=') + entry.value);
        // Entries keep file order, not key order. A key repeated in another case keeps its first
        // value. Comment lines, lines with no equals sign and lines with no key are dropped.
        // Surrounding double or single quotes and spaces are stripped, while inner quotes stay.
        // The second [SETTINGS] header adds beta to the same section.
        EXPECT_EQ(keys,
                  (QStringList{QStringLiteral("client.name=ООО \"Ромашка\""),
                               QStringLiteral("zeta=последний ключ по алфавиту, первый в файле"),
                               QStringLiteral("Alpha=в кавычках"),
                               QStringLiteral("beta=добавлен позже")}));
        EXPECT_EQ(ini.value(QStringLiteral("accounts"), QStringLiteral("1")), QStringLiteral("A"));
        // A missing key yields the given default.
        EXPECT_EQ(ini.value(QStringLiteral("accounts"), QStringLiteral("3"), QStringLiteral("?")),
                  QStringLiteral("?"));
    }
    // Without a byte-order mark the bytes are Windows-1251, even when they
    // would be valid UTF-8.
    EXPECT_EQ(IniFile::parse(QByteArray("[s]\nk=\xD0\xAF"))
                  .value(QStringLiteral("s"), QStringLiteral("k")),
              QStringLiteral("РЇ"));
}

TEST_F(Configuration, LoadsSettingsAndAccountsAndSaysWhatItDid)
{
    // The password goes into the file scrambled, so the test can check that it is kept in that
    // form.
    const QString netpass =
        ScrambleSettingValue(QStringLiteral("пароль"), QStringLiteral("SALT1234"));
    const QString path =
        ini(QStringLiteral("[Settings]\r\nClient.Name=ООО Ромашка\r\nnetuid=romashka\r\n"
                           "netpass=%1\r\nbank.name=Банк\r\nbank.cab=30101\r\n"
                           "bank.bic=044525999\r\n[Accounts]\r\n"
                           "acc1=40702810600000000001\r\nacc2=40702840900000000001\r\n")
                .arg(netpass));
    // Records each stage name that the loader reports through the progress callback.
    struct Stages : ConfigurationProgress
    {
        QStringList lines;
        void stage(const QString &text) override { lines.append(text); }
    } stages;
    // The summary opens with the path and a blank line, then names the client and each account
    // added, with every line ending in CRLF.
    EXPECT_EQ(LoadConfiguration(path, &stages),
              QStringLiteral("Загрузка конфигурации ") + path +
                  QStringLiteral("\r\n\r\nООО Ромашка\r\nСчет 40702810600000000001\r\n"
                                 "Счет 40702840900000000001\r\n"));
    // Exactly two stages are reported, in this order.
    EXPECT_EQ(stages.lines, (QStringList{QStringLiteral("Загрузка"), QStringLiteral("Контроль")}));
    // Keys are read case-insensitively: Client.Name in the file is found as client.name.
    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("ООО Ромашка"));
    // The scrambled password is stored as given and read in clear.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Value] FROM [Settings] WHERE [Key]='NETPASS'")),
              netpass);
    EXPECT_EQ(GetSetting(QStringLiteral("netpass")), QStringLiteral("пароль"));
    EXPECT_EQ(accounts(), (QStringList{QStringLiteral("40702810600000000001"),
                                       QStringLiteral("40702840900000000001")}));

    // Loading the same file again adds no account and stops at none.
    EXPECT_TRUE(
        LoadConfiguration(path).endsWith(QStringLiteral("Счет 40702810600000000001 уже есть\r\n"
                                                        "Счет 40702840900000000001 уже есть\r\n")));
    EXPECT_EQ(accounts().size(), 2);
}

TEST_F(Configuration, BankDetailsFromTheDirectoryOnlyWhenOneIsMissing)
{
    // The directory row's name and correspondent account differ from the file's, so each case
    // shows which source won.
    bank("044525999", QStringLiteral("АО Банк Справочника"), "30101810400000000999");
    struct Case
    {
        const char *what;
        QString settings;
        QString name;
        QString cab;
    };
    const Case cases[] = {
        {"both in the file: the directory is not consulted",
         QStringLiteral("bank.bic=044525999\r\nbank.name=Банк из файла\r\nbank.cab=301"),
         QStringLiteral("Банк из файла"), QStringLiteral("301")},
        {"one missing: both come from the directory",
         QStringLiteral("bank.bic=044525999\r\nbank.name=\r\nbank.cab=301"),
         QStringLiteral("АО Банк Справочника"), QStringLiteral("30101810400000000999")},
        {"a BIC the directory lacks empties both",
         QStringLiteral("bank.bic=044525000\r\nbank.name=Банк из файла"), QString(), QString()},
    };
    for (const Case &c : cases) {
        // bank.cab is cleared between cases so that a value left by the previous case cannot
        // satisfy this one.
        SetSetting(QStringLiteral("bank.cab"), QString());
        LoadConfiguration(ini(QStringLiteral("[Settings]\r\n") + c.settings));
        EXPECT_EQ(GetSetting(QStringLiteral("bank.name")), c.name) << c.what;
        EXPECT_EQ(GetSetting(QStringLiteral("bank.cab")), c.cab) << c.what;
    }
}

TEST_F(Configuration, AFileWithoutTheSectionsLoadsNothingAndAnUnreadableOneIsAnError)
{
    const QString path = ini(QStringLiteral("[Other]\r\nclient.name=X\r\n"));
    // Only the header lines come back, because a file with neither a Settings nor an Accounts
    // section gives nothing to report.
    EXPECT_EQ(LoadConfiguration(path),
              QStringLiteral("Загрузка конфигурации ") + path + QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(GetSetting(QStringLiteral("client.name"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_TRUE(accounts().isEmpty());
    // A path that cannot be opened throws instead of returning a summary.
    EXPECT_THROW(LoadConfiguration(m_installation.folder() + QStringLiteral("/absent.ini")),
                 ConfigurationError);
}

TEST_F(Configuration, ReloadClearsAccountsWhenAskedAndTheKeyMaterialAlways)
{
    // An account and two key-material settings exist before any reload, to show which of them
    // survive.
    ExecSQL(
        QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('40702810000000000009')"));
    SetSetting(QStringLiteral("k.sec"), QStringLiteral("secret"));
    SetSetting(QStringLiteral("k.pub_bank"), QStringLiteral("public"));
    const QString path = ini(QStringLiteral("[Accounts]\r\n1=40702810600000000001\r\n"));

    // A file that cannot be read changes nothing.
    EXPECT_THROW(ReloadConfiguration(path + QStringLiteral(".absent"), true), ConfigurationError);
    EXPECT_EQ(accounts().size(), 1);
    EXPECT_EQ(GetSetting(QStringLiteral("k.sec")), QStringLiteral("secret"));

    // Without clearing, the file's account is added beside the old one, yet k.sec and k.pub_bank
    // read back empty rather than as the default "-".
    ReloadConfiguration(path, false);
    EXPECT_EQ(accounts().size(), 2);
    EXPECT_EQ(GetSetting(QStringLiteral("k.sec"), QStringLiteral("-")), QString());
    EXPECT_EQ(GetSetting(QStringLiteral("k.pub_bank"), QStringLiteral("-")), QString());
    // With clearing, only the file's account remains.
    ReloadConfiguration(path, true);
    EXPECT_EQ(accounts(), QStringList{QStringLiteral("40702810600000000001")});
}

// Whoever hands over the bank's files must not decide what code the
// workstation runs: where updates come from, the key that checks them, the
// VPN commands. Those keys are skipped, whatever their spelling, and the
// summary says so; the other keys of the file are stored.
TEST_F(Configuration, KeysThatDecideWhatCodeRunsAreNeverTakenFromTheBanksFiles)
{
    // The keys are spelled in mixed case to show that the refusal ignores case.
    const QStringList keys{QStringLiteral("Update.PublicKey"), QStringLiteral("UPDATE.LOCATION"),
                           QStringLiteral("vpn.cmdconnect"),
                           QStringLiteral("vpn.cmddisconnect"), QStringLiteral("vpn.openvpn.param"),
                           QStringLiteral("vpn.openvpn.wdir")};
    // These values are already in the database, and a refused key must leave them untouched.
    SetSetting(QStringLiteral("update.publickey"), QStringLiteral("the administrator's key"));
    SetSetting(QStringLiteral("update.location"), QStringLiteral("https://updates.example/"));
    QString settings = QStringLiteral("client.name=ООО Ромашка\r\n");
    for (const QString &key : keys)
        settings += key + QStringLiteral("=attacker\r\n");
    const QString path = ini(QStringLiteral("[Settings]\r\n") + settings);
    // Both a first load and a reload without clearing must refuse the same keys.
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        const QString summary = reload ? ReloadConfiguration(path, false) : LoadConfiguration(path);
        for (const QString &key : keys)
            EXPECT_TRUE(summary.contains(QStringLiteral("Настройка %1 не принята").arg(key.trimmed())))
                << summary.toStdString();
        // The file's other key is still stored despite the refusals.
        EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("ООО Ромашка"));
    }
    QStringList refused;
    // A config-*.ini file goes through Reconfigure, which must store t.pause yet refuse the same
    // six keys and list each of them in refused.
    EXPECT_EQ(Reconfigure(ini(QStringLiteral("[settings]\r\nt.pause=5\r\n") + settings,
                              QStringLiteral("config-1.ini")),
                          &refused),
              2);
    EXPECT_EQ(refused.size(), keys.size());
    EXPECT_EQ(GetSetting(QStringLiteral("T.PAUSE")), QStringLiteral("5"));
    // The administrator's values survive, and the vpn keys, which were never set, stay absent.
    EXPECT_EQ(GetSetting(QStringLiteral("update.publickey")), QStringLiteral("the administrator's key"));
    EXPECT_EQ(GetSetting(QStringLiteral("update.location")), QStringLiteral("https://updates.example/"));
    for (const char *key : {"vpn.cmdconnect", "vpn.cmddisconnect", "vpn.openvpn.param",
                            "vpn.openvpn.wdir"})
        EXPECT_EQ(GetSetting(QString::fromLatin1(key), QStringLiteral("-")), QStringLiteral("-"));
}

TEST_F(Configuration, ReconfigureStoresTheSettingsSectionInAnyCase)
{
    SetSetting(QStringLiteral("client.name"), QStringLiteral("Старое имя"));
    // A section name in mixed case still matches, and the stored keys read back in any case.
    EXPECT_EQ(
        Reconfigure(ini(QStringLiteral("[SeTtInGs]\r\nt.protokol=S_R\r\nclient.name=Новое\r\n"),
                        QStringLiteral("config-1.ini"))),
        2);
    EXPECT_EQ(GetSetting(QStringLiteral("T.PROTOKOL")), QStringLiteral("S_R"));
    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("Новое"));
    // A config file with only an Accounts section stores nothing: Reconfigure returns 0 and no
    // account is added.
    EXPECT_EQ(Reconfigure(ini(QStringLiteral("[Accounts]\r\n1=40702810600000000001\r\n"),
                              QStringLiteral("config-2.ini"))),
              0);
    EXPECT_TRUE(accounts().isEmpty());
}

TEST_F(Configuration, InitialDataFillsTablesAndABadRowLoadsNothing)
{
    // The bank writes the file in Windows-1251 and says so.
    const QString path =
        write(QStringLiteral("init.xml"),
              toCp1251(QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<init><other/><data>\n"
                  " <t tab=\"Acc.ounts\">\n"
                  "  <r Designation=\"40702810600000000001\" BalanceDate=\"20240305\" "
                  "Balance=\"1500.12345\" Colour=\"ignored\"/>\n"
                  "  <r designation=\"40702810600000000002\" balancedate=\"05.03.2024\"/>\n"
                  " </t>\n <t tab=\"Currency\"><r Num=\"810\" Chr=\"RUB\" Name=\"Рубль\"/></t>\n"
                  "</data></init>\n")));
    // The dot in the tab attribute is dropped to name the Accounts table. Attribute names match
    // columns in any case, unknown attributes such as Colour are ignored, elements outside data
    // are skipped, and both date forms give the same day.
    const QList<InitialDataBlock> blocks = LoadInitialData(path);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].table, QStringLiteral("Accounts"));
    EXPECT_EQ(blocks[0].rows, 2);
    EXPECT_EQ(blocks[1].table, QStringLiteral("Currency"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts] "
                                       "WHERE [BalanceDate]=#03/05/2024#")),
              2);
    // The balance is rounded to four decimals: 1500.12345 becomes 1500.1235.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Balance] FROM [Accounts] WHERE [ID]=1")),
              QStringLiteral("1500.1235"));
    // The Currency row can be read through the currency lookup, not only by SQL.
    EXPECT_EQ(CurrencyLetterCode(QStringLiteral("810")), QStringLiteral("RUB"));

    struct Bad
    {
        const char *xml;
        QString table;
        int row;
        QString column;
    };
    // Each bad file must report the table, the 1-based row within that table and, where a value
    // fails, the column; a table that does not exist reports row 1 and no column.
    const Bad bad[] = {
        {"<i><data><t tab='Accounts'><r Designation='A'/><r Designation='B'/></t>"
         "<t tab='NoSuchTable'><r x='1'/></t></data></i>",
         QStringLiteral("NoSuchTable"), 1, QString()},
        {"<i><data><t tab='Accounts'><r Designation='A'/><r Designation='B' "
         "BalanceDate='2024-13-05'/></t></data></i>",
         QStringLiteral("Accounts"), 2, QStringLiteral("BalanceDate")},
        {"<i><data><t tab='Accounts'><r Designation='A'/><r Designation='B' Balance='много'/>"
         "</t></data></i>",
         QStringLiteral("Accounts"), 2, QStringLiteral("Balance")},
        // A row the engine refuses (a key given twice).
        {"<i><data><t tab='Accounts'><r ID='7' Designation='A'/><r ID='7' Designation='B'/>"
         "</t></data></i>",
         QStringLiteral("Accounts"), 2, QString()},
    };
    for (const Bad &b : bad) {
        // Accounts is emptied first so that any row left behind by a failed load would show.
        ExecSQL(QStringLiteral("DELETE FROM [Accounts]"));
        try {
            LoadInitialData(write(QStringLiteral("bad.xml"), QByteArray(b.xml)));
            // Reaching this line means the bad file loaded without an exception.
            ADD_FAILURE() << b.xml;
        } catch (const InitialDataError &e) {
            EXPECT_EQ(e.table(), b.table) << b.xml;
            EXPECT_EQ(e.row(), b.row) << b.xml;
            EXPECT_EQ(e.column(), b.column) << b.xml;
            // The message must also name the table.
            EXPECT_TRUE(e.message().contains(b.table)) << e.message().toStdString();
        }
        // Nothing of the file stays.
        EXPECT_TRUE(accounts().isEmpty()) << b.xml;
    }

    // No "data" element: nothing happens; not XML at all: an error.
    EXPECT_TRUE(LoadInitialData(write(QStringLiteral("e.xml"), "<i><x/></i>")).isEmpty());
    // INI text is not XML, so loading it throws a ConfigurationError.
    EXPECT_THROW(LoadInitialData(write(QStringLiteral("e.xml"), "[Settings]\nx=1\n")),
                 ConfigurationError);
}

TEST_F(Configuration, InitialDataDatesInEveryForm)
{
    struct Case
    {
        const char *text;
        bool accepted;
    };
    // The accepted forms are yyyyMMdd, dd.MM.yyyy and yyyy-MM-dd, with surrounding spaces trimmed;
    // an impossible day, unpadded numbers and a time part are rejected.
    const Case cases[] = {{"20240305", true},    {"05.03.2024", true},  {"2024-03-05", true},
                          {" 2024-03-05 ", true}, {"2024-02-30", false}, {"2024-3-5", false},
                          {"2024-03-05T10:00", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ExecSQL(QStringLiteral("DELETE FROM [Accounts]"));
        // Each case builds a one-row file with the date placed in the BalanceDate attribute.
        const QByteArray xml = QByteArray("<i><data><t tab='Accounts'><r Designation='A' "
                                          "BalanceDate='") +
                               c.text + "'/></t></data></i>";
        if (c.accepted) {
            LoadInitialData(write(QStringLiteral("d.xml"), xml));
            EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts] "
                                               "WHERE [BalanceDate]=#03/05/2024#")),
                      1);
        } else {
            EXPECT_THROW(LoadInitialData(write(QStringLiteral("d.xml"), xml)), InitialDataError);
            // A rejected date leaves no row behind.
            EXPECT_TRUE(accounts().isEmpty());
        }
    }
}

// The file is read whole before anything is stored: broken anywhere, even
// after its data, it loads nothing.
TEST_F(Configuration, ABrokenInitialDataFileLoadsNothing)
{
    // The good prefix leaves its document element open, so each broken variant can end it
    // differently.
    const char *good = "<i><data><t tab='Accounts'><r Designation='A'/><r Designation='B'/></t>"
                       "<t tab='Currency'><r Num='998' Chr='XTS'/></t></data>";
    const QByteArray broken[] = {
        QByteArray(good) + "<after></i>",              // a tag never closed after the data
        QByteArray(good) + "</i><second/>",            // a second document element
        QByteArray(good) + "</i>garbage & more",       // text after the document
        QByteArray(good).left(60),                     // cut in the middle of the rows
        QByteArray(good).replace("<t tab='Currency'>", "<t tab='Currency' x='1' x='2'>") + "</i>",
    };
    // Each variant must throw and leave behind neither the two accounts nor the Currency row, even
    // though in most of them the data element itself is complete.
    for (const QByteArray &xml : broken) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_THROW(LoadInitialData(write(QStringLiteral("b.xml"), xml)), ConfigurationError);
        EXPECT_TRUE(accounts().isEmpty());
        EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Currency] WHERE [Num]='998'")), 0);
    }
    // The same prefix, closed properly, loads both blocks, which shows that the variants fail only
    // because of what follows the data or cuts it short.
    EXPECT_EQ(LoadInitialData(write(QStringLiteral("b.xml"), QByteArray(good) + "</i>\n")).size(),
              2);
    EXPECT_EQ(accounts().size(), 2);
}

} // namespace
