// The demo installation: what it holds, that each of its documents can be
// sent and printed, and that its client is a client of the demo bank.
#include "ContentSupport.h"
#include "common/TestDatabasePath.h"
#include "common/TestInstallation.h"
#include "exchange/BankSimProcess.h"

#include "app/Demo.h"
#include "app/MainData.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/PaymentOrder.h"
#include "exchange/MessageBuilders.h"
#include "exchange/MetaParser.h"
#include "exchange/TransportService.h"
#include "print/PdfOutput.h"
#include "print/PrintDocument.h"

#include <QLocale>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// One row of Documents as these tests need it. icon is the IconName column, which the tests read
// as the document's state: empty for new, then OUTBOX, INPROGRESS or OK.
struct DemoDocument
{
    qint64 id = 0;
    qint64 accountId = 0;
    int docClass = 0;
    QString number;
    QString icon;
};

// where is pasted between the table name and ORDER BY as it stands, so it must be empty or a whole
// clause such as "WHERE [DocClass] > 1"; rows come back in ID order.
QList<DemoDocument> demoDocuments(const QString &where = {})
{
    QList<DemoDocument> list;
    const auto query = OpenQuery(QStringLiteral("SELECT * FROM [Documents] ") + where +
                                 QStringLiteral(" ORDER BY [ID]"));
    for (query->first(); !query->eof(); query->next()) {
        list.append({query->field(QStringLiteral("ID")).asInteger(),
                     query->field(QStringLiteral("AccountID")).asInteger(),
                     int(query->field(QStringLiteral("DocClass")).asInteger()),
                     query->field(QStringLiteral("DocNumber")).asString(),
                     query->field(QStringLiteral("IconName")).asString()});
    }
    return list;
}

// Each test gets its own demo installation and bank simulator configuration (banksim.ini) in a
// fresh temporary folder, opened as the program's connection and logged in as Admin with both
// rights.
class Demo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database path lives in an optional so it can be made here rather than with the
        // fixture. It is declared after m_dir, so it is destroyed first and a server database is
        // dropped before the folder goes.
        m_database.emplace(m_dir.path(), QStringLiteral("taliron.db"));
        m_path = m_database->path();
        m_config = m_dir.filePath(QStringLiteral("banksim.ini"));
        CreateDemoInstallation(m_path, QStringLiteral("Admin"), QStringLiteral("secret"),
                               contentSeedFolders(), m_config);
        TData &data = TData::instance();
        data.OpenDatabase(m_path);
        data.login() = LoginState{};
        data.login().CurrentUser = QStringLiteral("Admin");
        data.login().acPost = true;
        data.login().acSettings = true;
        LoadSettingsPool();
    }
    void TearDown() override
    {
        // Closing and clearing the pools keeps the singleton empty for the next test, whose
        // fixture opens a different database.
        TData::instance().CloseDatabase();
        DataPools().Clear();
    }

    QTemporaryDir m_dir;
    std::optional<TestDatabasePath> m_database;
    QString m_path;
    QString m_config;
};

// The demo made by a user whose system speaks English.
class DemoInEnglish : public Demo
{
protected:
    void SetUp() override
    {
        // The default locale is switched before Demo::SetUp, so the demo is built as it would be
        // on an English-speaking system.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Demo::SetUp();
    }
    void TearDown() override
    {
        Demo::TearDown();
        // m_saved was default-constructed with the fixture, before SetUp ran, so it holds the
        // default locale that was in force before this test.
        QLocale::setDefault(m_saved);
    }
    QLocale m_saved;
};

} // namespace

TEST_F(DemoInEnglish, OutBoxTitlesWriteDatesAsQueueDoes)
{
    const auto rows = OpenQuery(QStringLiteral("SELECT [Title] FROM [OutBox] WHERE "
                                               "[Title] LIKE 'Платеж No.*'"));
    ASSERT_FALSE(rows->isEmpty());
    // Each title must give the number, the date as day, month and four-digit year joined by dots
    // whatever the locale, then a 20-digit account and an arrow.
    static const QRegularExpression dated(
        QStringLiteral("^Платеж No\\.\\d+ от \\d\\d\\.\\d\\d\\.\\d{4} \\d{20} -> "));
    for (rows->first(); !rows->eof(); rows->next())
        EXPECT_TRUE(dated.match(rows->field(0).asString()).hasMatch())
            << rows->field(0).asString().toStdString();
}

TEST_F(Demo, HoldsEveryDocumentClassInEveryStateWithItsTraces)
{
    // new (no icon), queued, sent and answered, executed
    const QStringList states{QString(), QStringLiteral("OUTBOX"), QStringLiteral("INPROGRESS"),
                             QStringLiteral("OK")};
    QSet<QString> seen;
    for (const DemoDocument &d : demoDocuments())
        seen.insert(QStringLiteral("%1/%2").arg(d.docClass).arg(d.icon));
    // Every one of the five document classes must appear in each of the four states, 20
    // combinations in all.
    for (const int docClass : {101, 201, 202, 203, 204})
        for (const QString &state : states)
            EXPECT_TRUE(seen.contains(QStringLiteral("%1/%2").arg(docClass).arg(state)))
                << docClass << " " << state.toStdString();

    for (const DemoDocument &d : demoDocuments(QStringLiteral("WHERE [DocClass] > 1"))) {
        const QString reference = FindReference(d.id, RefTabDocuments);
        const QString history = QStringLiteral("select * from docevents where documentID=") +
                                IntToText(d.id) + QStringLiteral(" order by id");
        // A new document has never been sent, so it must have no reference.
        if (d.icon.isEmpty()) {
            EXPECT_TRUE(reference.isEmpty()) << d.id;
            continue;
        }
        // A queued document waits in the out-box under its reference, to be
        // confirmed by a code; the others were accepted by the bank.
        ASSERT_FALSE(reference.isEmpty()) << d.id;
        EXPECT_EQ(ReferenceDataID(reference), d.id);
        const auto outbox =
            OpenQuery(QStringLiteral("select * from outbox where documentID=") + IntToText(d.id));
        // An out-box row exists exactly when the document is queued.
        EXPECT_EQ(outbox->isEmpty(), d.icon != u"OUTBOX") << d.id;
        if (!outbox->isEmpty()) {
            EXPECT_EQ(outbox->field(QStringLiteral("ReferenceID")).asString(), reference);
            EXPECT_EQ(outbox->field(QStringLiteral("Bpay")).asInteger(), 1);
            EXPECT_EQ(outbox->field(QStringLiteral("MsgType")).asString(),
                      MessageTypeForDocClass(d.docClass, IsRoubleAccount(d.accountId)));
        } else {
            // A document no longer in the out-box must have its reference in the accepted state.
            EXPECT_EQ(ScalarInt(QStringLiteral("select p from refs where referenceID=") +
                                QuotedStr(reference)),
                      RefStateAccepted);
        }
        // The history ends in the document's state; the bank's execution
        // carries the time of its reply, the user's steps the user.
        const auto events = OpenQuery(history);
        ASSERT_FALSE(events->isEmpty()) << d.id;
        // recordCount() - 1 moves to the last event, which must match the state. A document in
        // progress ends on an EMAIL event instead of its own icon.
        events->moveTo(events->recordCount() - 1);
        EXPECT_EQ(events->field(QStringLiteral("IconName")).asString(),
                  d.icon == u"INPROGRESS" ? QStringLiteral("EMAIL") : d.icon);
        if (d.icon == u"OK") {
            EXPECT_TRUE(events->field(QStringLiteral("MessageDate")).asDateTime().isValid());
            EXPECT_TRUE(events->field(QStringLiteral("Status"))
                            .asString()
                            .startsWith(QStringLiteral("Проведен ")));
        }
        // The first event of every sent document was made by the user the demo was created for.
        events->first();
        EXPECT_EQ(events->field(QStringLiteral("AUser")).asString(), QStringLiteral("Admin"));
    }
    // The out-box holds the queued documents' messages and nothing else.
    EXPECT_EQ(ScalarInt(QStringLiteral("select count(*) from outbox")),
              ScalarInt(QStringLiteral("select count(*) from documents where iconname='OUTBOX'")));
}

TEST_F(Demo, StatementsTemplatesDirectoryAndClientSettings)
{
    // Each account has a statement whose closing balance is the account's.
    const auto accounts = OpenQuery(QStringLiteral("SELECT * FROM [Accounts]"));
    // The demo holds exactly two accounts, and each of them needs a statement.
    ASSERT_EQ(accounts->recordCount(), 2);
    for (accounts->first(); !accounts->eof(); accounts->next()) {
        const qint64 id = accounts->field(QStringLiteral("ID")).asInteger();
        const auto statement = OpenQuery(
            QStringLiteral("SELECT * FROM [Statements] WHERE [AccountID]=") + IntToText(id));
        ASSERT_FALSE(statement->isEmpty());
        const TMetaParser bank =
            TMetaParser::fromText(statement->field(QStringLiteral("Statement")).asString());
        EXPECT_EQ(bank.EnvelopeSubject(), QStringLiteral("STATEMENT OF ACCOUNT"));
        EXPECT_EQ(bank.KeyValue(QStringLiteral("ACCOUNT:")),
                  accounts->field(QStringLiteral("Designation")).asString());
        const QString closing = bank.KeyValue(QStringLiteral("Исходящий остаток на"));
        // The value after the colon must equal the balance with two decimals; a balance of 1500.5
        // must read "1500.50".
        EXPECT_EQ(closing.section(QLatin1Char(':'), 1).trimmed(),
                  QString::number(accounts->field(QStringLiteral("Balance")).asFloat(), 'f', 2));
        EXPECT_EQ(statement->field(QStringLiteral("TheDate")).asDateTime(),
                  accounts->field(QStringLiteral("BalanceDate")).asDateTime());
    }

    EXPECT_GE(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [DocTemplates]")), 2);
    // The directory: every entry of the excerpt with a BIC, the demo's own
    // bank and the treasury office of the tax template.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [BNKSEEK]")), 19);
    // Every template's bank is in the directory and its account passes the
    // key check, as the order made from it will be checked.
    const auto templates = OpenQuery(QStringLiteral("SELECT * FROM [DocTemplates]"));
    for (templates->first(); !templates->eof(); templates->next()) {
        const QString bic = templates->field(QStringLiteral("BeneficiaryBankBIC")).asString();
        const QString account = templates->field(QStringLiteral("BeneficiaryAccount")).asString();
        EXPECT_TRUE(LookupBank(bic).usable()) << bic.toStdString();
        // The account must pass the key check against its bank's BIC, as it will when the order
        // window checks an order made from the template.
        EXPECT_TRUE(BeneficiaryAccountKeyAgrees(account, bic))
            << account.toStdString() << " " << bic.toStdString();
    }
    EXPECT_TRUE(LookupBank(GetSetting(QStringLiteral("bank.bic"))).usable());
    EXPECT_EQ(
        ScalarText(QStringLiteral("SELECT [CORRACC] FROM [v_bnkseek] WHERE [BIC]='044525225'")),
        QStringLiteral("30101810400000000225"));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [CITY] FROM [v_bnkseek] WHERE [BIC]='045402704'")),
              QStringLiteral("ОРЁЛ"));

    EXPECT_EQ(GetSetting(QStringLiteral("client.name")), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(GetSetting(QStringLiteral("bank.bic")), QStringLiteral("044525999"));
    // The transport password is the demo's own and is stored scrambled.
    EXPECT_GE(GetSetting(QStringLiteral("netpass")).size(), 12);
    // Only the stored prefix is checked, so a scrambled value is told apart from one in clear.
    EXPECT_TRUE(ScalarText(QStringLiteral("SELECT [Value] FROM [Settings] WHERE [Key]='NETPASS'"))
                    .startsWith(QStringLiteral("KOS")));
}

TEST_F(Demo, EveryOutgoingDocumentFillsItsMessage)
{
    const QList<DemoDocument> documents = demoDocuments(QStringLiteral("WHERE [DocClass] > 1"));
    // At least 20 documents, one for each class and state combination checked above.
    ASSERT_GE(documents.size(), 20);
    for (const DemoDocument &d : documents) {
        const bool rouble = IsRoubleAccount(d.accountId);
        QString message;
        ASSERT_TRUE(BuildDocumentMessage(d.id, TemplateSidForDocClass(d.docClass, rouble), message))
            << d.id;
        // No marker is left unfilled, and the bank finds what it reads.
        EXPECT_FALSE(message.contains(QRegularExpression(QStringLiteral("<[A-Za-z.]+>"))))
            << message.toStdString();
        const TMetaParser bank = TMetaParser::fromText(message);
        EXPECT_EQ(bank.EnvelopeSubject(), MessageTypeForDocClass(d.docClass, rouble)) << d.id;
        EXPECT_EQ(bank.KeyValue(QStringLiteral("DocumentID:")), QString::number(d.id));
        // Documents of class 204 are not checked for a DocNumber key.
        if (d.docClass != 204) {
            EXPECT_EQ(bank.KeyValue(QStringLiteral("DocNumber:")), d.number) << d.id;
        }
    }
}

TEST_F(Demo, EveryDocumentPrints)
{
    for (const DemoDocument &d : demoDocuments()) {
        const QString pdf = m_dir.filePath(QStringLiteral("doc-%1.pdf").arg(d.id));
        {
            // The printer lives only in this block, so the file is opened only after the printer
            // is gone.
            auto printer = CreatePdfPrinter(pdf, QStringLiteral("demo"));
            ASSERT_NO_THROW(PrintDocument(d.id, *printer)) << d.id << " class " << d.docClass;
        }
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << d.id;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF")) << d.id;
        // The size floor rules out a PDF that is valid but has next to nothing on its page.
        EXPECT_GT(bytes.size(), 2000) << d.id;
    }
}

TEST_F(Demo, ClientIsKnownToTheBankOfItsConfiguration)
{
    banksim::SimOptions options;
    options.configFile = m_config;
    banksim::BankSimProcess bank(options);
    // A port of zero means the simulator did not start, and nothing after that could be checked.
    ASSERT_NE(bank.port(), 0);
    // The client is pointed at the simulator's address before the service proxy is made from the
    // settings.
    SetSetting(QStringLiteral("taliron.server"), bank.base());

    auto service = CreateServiceProxy(false, ServiceEndpoint());
    EXPECT_FALSE(service->Ver().isEmpty());
    // The client's own login and password are accepted, another is not.
    const QString netuid = GetSetting(QStringLiteral("netuid"));
    const QString netpass = GetSetting(QStringLiteral("netpass"));
    // readcount returns a negative number when the login is refused and zero or more when it is
    // accepted.
    EXPECT_GE(service->taliron750_readcount(netuid, netpass), 0);
    EXPECT_LT(service->taliron750_readcount(netuid, netpass + QStringLiteral("x")), 0);

    // The bank knows the client by the number the demo has.
    QSettings bankConfig(m_config, QSettings::IniFormat);
    EXPECT_EQ(bankConfig.value(QStringLiteral("client_1/number")).toString(),
              GetSetting(QStringLiteral("client.number")));

    // The bank starts from the balances of the demo's statements.
    const auto accounts = OpenQuery(QStringLiteral("SELECT * FROM [Accounts]"));
    for (accounts->first(); !accounts->eof(); accounts->next()) {
        EXPECT_DOUBLE_EQ(bank.balance(accounts->field(QStringLiteral("Designation")).asString()),
                         accounts->field(QStringLiteral("Balance")).asFloat());
    }
}

// A second CreateDemoInstallation on a database that already holds the demo must throw DbError.
// The bank's configuration must stay byte for byte the same, and the user count must not change.
TEST_F(Demo, ASecondDemoOnTheSameDatabaseIsRefusedAndKeepsTheBanksConfiguration)
{
    QFile config(m_config);
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray before = config.readAll();
    config.close();
    const qint64 users = ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users]"));
    EXPECT_THROW(CreateDemoInstallation(m_path, QStringLiteral("Other"), QStringLiteral("pw"),
                                        contentSeedFolders(), m_config),
                 DbError);
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), before);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Users]")), users);
}

TEST(DemoCli, InitDbDemoShowsAGeneratedPasswordOnceAndItLogsIn)
{
    QTemporaryDir dir;
    const TestDatabasePath target(dir.path(), QStringLiteral("demo.db"));
    const QString db = target.path();
    // Beside a database file; for a server database in the current folder.
    const QString config = dir.filePath(QStringLiteral("banksim.ini"));
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both seed folders are passed in one variable, joined by the platform's list separator.
    environment.insert(QStringLiteral("TALIRON_SEED_DIR"),
                       contentSeedFolders().join(QDir::listSeparator()));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
              {QStringLiteral("init-db"), db, QStringLiteral("--demo")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("user Admin, password (\\S+) ")).match(out);
    ASSERT_TRUE(shown.hasMatch()) << out.toStdString();
    const QString password = shown.captured(1);
    EXPECT_GE(password.size(), 12);
    // The password must appear exactly once in the output, so it is shown once and never repeated.
    EXPECT_EQ(out.count(password), 1);
    EXPECT_TRUE(out.contains(config)) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(config));
    // The configuration must be unreadable by group and others, since it holds the client's
    // transport login.
    EXPECT_EQ(QFileInfo(config).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    TData &data = TData::instance();
    data.OpenDatabase(db);
    EXPECT_TRUE(data.CheckUser(QStringLiteral("Admin"), password));
    EXPECT_FALSE(data.CheckUser(QStringLiteral("Admin"), password + QStringLiteral("x")));
    // Nothing on disk holds the password in clear.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Settings] WHERE [Value] LIKE ") +
                        QuotedStr(QStringLiteral("*") + password + QStringLiteral("*"))),
              0);
    // The database is closed here because this test has no fixture to close it.
    data.CloseDatabase();
}
