// The 1C export layout read back as an accounting program reads it, and how
// an installation takes in its seed folders and template files.
#include "ContentSupport.h"
#include "common/TestDatabasePath.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "data/Codepage.h"
#include "data/DataPool.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "exchange/OneCExport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small reader of the exchange file: the header keys and the sections.
struct ExchangeFile
{
    QString firstLine;
    QMap<QString, QString> header;
    QList<QMap<QString, QString>> documents;
    bool ended = false;
    QString error;
};

ExchangeFile readExchange(const QByteArray &bytes)
{
    ExchangeFile file;
    // Decodes as Windows-1251 and splits on CR LF only, so a bare LF stays inside its line. A file
    // that ends in CR LF gives one last empty element, which the first check in the loop skips.
    const QStringList lines = fromCp1251(bytes).split(QStringLiteral("\r\n"));
    file.firstLine = lines.value(0);
    // Points into file.documents while a section is open and is cleared at КонецДокумента. It is
    // taken again right after each append, because append may move the list's elements.
    QMap<QString, QString> *section = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i];
        // For "A\r\nB\r\n" the split gives "A", "B" and "", and only that final "" is dropped. A
        // blank line anywhere else reaches the no-'=' branch and is recorded as an error.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        // Checked before the line is parsed, so anything after the end is reported, even a
        // well-formed key.
        if (file.ended) {
            file.error = QStringLiteral("text after КонецФайла");
            break;
        }
        // Only the first '=' splits the line, so a value may itself contain '='. Key and value are
        // both trimmed.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // A line without '=' uses the whole trimmed line as its key, so the three markers match
        // whether or not they carry "=".
        if (key == QStringLiteral("КонецФайла")) {
            if (section)
                file.error = QStringLiteral("open section at the end");
            file.ended = true;
        } else if (key == QStringLiteral("СекцияДокумент")) {
            // A nested opening is only noted as an error; a new document is still started and
            // becomes the open one.
            if (section)
                file.error = QStringLiteral("section inside a section");
            // Each section map starts with its own opening key and value, so
            // doc.value("СекцияДокумент") gives the document kind.
            file.documents.append({{key, value}});
            section = &file.documents.last();
        } else if (key == QStringLiteral("КонецДокумента")) {
            // A stray closing line is noted, and the reader carries on with header keys.
            if (!section)
                file.error = QStringLiteral("КонецДокумента without a section");
            section = nullptr;
        } else if (eq < 0) {
            // Any other line without '=' is malformed. The error is overwritten by later ones, so
            // only the last problem survives.
            file.error = QStringLiteral("line without a key: ") + line;
        } else {
            (section ? *section : file.header).insert(key, value);
        }
    }
    // Reading stops early only for text after КонецФайла. Every other fault is recorded and the
    // rest of the file is still read.
    return file;
}

// Inserts a Documents row with fixed payer, payee-bank and tax values and returns the new row id;
// only number, amount and payee vary. The multi-line bank and details values show how line breaks
// reach the export.
qint64 addPayment(qint64 accountId, int number, double amount, const QString &payee)
{
    TableRecord row(QStringLiteral("Documents"));
    row.setValue(QStringLiteral("AccountID"), accountId);
    row.setValue(QStringLiteral("DocClass"), 101);
    row.setValue(QStringLiteral("DocNumber"), number);
    row.setValue(QStringLiteral("TheDate"), QDate(2024, 3, 5));
    row.setValue(QStringLiteral("Amount"), amount);
    row.setValue(QStringLiteral("OperType"), 1);
    row.setValue(QStringLiteral("Queue"), 5);
    row.setValue(QStringLiteral("Originator"), QStringLiteral("ООО \"Ромашка\""));
    row.setValue(QStringLiteral("OriginatorINN"), QStringLiteral("7701234567"));
    row.setValue(QStringLiteral("OriginatorKPP"), QStringLiteral("770101001"));
    row.setValue(QStringLiteral("OriginatorAccount"), QStringLiteral("40702810900000000001"));
    // The test expects this CR LF to split the bank into ПлательщикБанк1 and ПлательщикБанк2.
    row.setValue(QStringLiteral("OriginatorBank"), QStringLiteral("ПАО \"БАНК\"\r\nг. Москва"));
    row.setValue(QStringLiteral("OriginatorBankBIC"), QStringLiteral("044525999"));
    row.setValue(QStringLiteral("Beneficiary"), payee);
    row.setValue(QStringLiteral("BeneficiaryINN"), QStringLiteral("2901234567"));
    row.setValue(QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810600000000077"));
    row.setValue(QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("041117001"));
    // The test expects this CR LF to become one space in НазначениеПлатежа.
    row.setValue(QStringLiteral("Details"),
                 QStringLiteral("Оплата по счету 17\r\nНДС не облагается"));
    row.setValue(QStringLiteral("F104"), QStringLiteral("18210102010011000110"));
    return row.insert();
}

// Creates the parent folders first, so nested paths such as first/templates/MSG.txt can be
// written. ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
// after a failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(OneCExport, ReadsBackAsAnExchangeFileWithOneSectionPerDocument)
{
    TestInstallation inst{contentSeedFolders()};
    TableRecord account(QStringLiteral("Accounts"));
    account.setValue(QStringLiteral("Designation"), QStringLiteral("40702810900000000001"));
    const qint64 accountId = account.insert();
    // A Settings pool is pushed onto the pool stack before the export is built.
    DataPools().Push(std::make_unique<TDataPool>(QStringLiteral("Settings")));
    const QList<qint64> ids{
        addPayment(accountId, 11, 1500.5, QStringLiteral("ИП Петров Петр Петрович")),
        addPayment(accountId, 12, 100000, QStringLiteral("АО «Север»")),
        addPayment(accountId, 13, 0.07, QStringLiteral("ООО Юг"))};

    // The export is asked for by the account's designation, not its row id, plus the ids in the
    // order they should appear.
    const QString text = BuildOneCExport(QStringLiteral("40702810900000000001"), ids);
    const QByteArray bytes = toCp1251(text);
    // Everything the file says survives the code page.
    EXPECT_EQ(fromCp1251(bytes), text);
    // The round trip through a real file makes the reader see exactly the bytes an accounting
    // program would get.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kl_to_1c.txt"));
    writeFile(path, bytes);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const ExchangeFile file = readExchange(saved.readAll());

    // The error goes into the failure message, so a broken layout says which rule it broke.
    EXPECT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    EXPECT_EQ(file.firstLine, QStringLiteral("1CClientBankExchange"));
    EXPECT_EQ(file.header.value(QStringLiteral("ВерсияФормата")), QStringLiteral("1.03"));
    EXPECT_EQ(file.header.value(QStringLiteral("Кодировка")), QStringLiteral("Windows"));
    EXPECT_EQ(file.header.value(QStringLiteral("РасчСчет")),
              QStringLiteral("40702810900000000001"));
    // The creation date is today's, so the expected value is built from the clock, not fixed.
    EXPECT_EQ(file.header.value(QStringLiteral("ДатаСоздания")),
              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(file.ended);
    ASSERT_EQ(file.documents.size(), 3);

    // Amounts carry two decimals with a point. For example, 1500.5 becomes "1500.50", 100000
    // becomes "100000.00" and 0.07 stays "0.07".
    const struct
    {
        const char16_t *number;
        const char16_t *amount;
        const char16_t *payee;
    } expected[] = {{u"11", u"1500.50", u"ИП Петров Петр Петрович"},
                    {u"12", u"100000.00", u"АО «Север»"},
                    {u"13", u"0.07", u"ООО Юг"}};
    for (int i = 0; i < 3; ++i) {
        const auto &doc = file.documents[i];
        EXPECT_EQ(doc.value(QStringLiteral("СекцияДокумент")),
                  QStringLiteral("Платежное поручение"));
        EXPECT_EQ(doc.value(QStringLiteral("Номер")), QString::fromUtf16(expected[i].number));
        EXPECT_EQ(doc.value(QStringLiteral("Сумма")), QString::fromUtf16(expected[i].amount));
        EXPECT_EQ(doc.value(QStringLiteral("Получатель1")), QString::fromUtf16(expected[i].payee));
        EXPECT_EQ(doc.value(QStringLiteral("Дата")), QStringLiteral("05.03.2024"));
        EXPECT_EQ(doc.value(QStringLiteral("ПлательщикСчет")),
                  QStringLiteral("40702810900000000001"));
        EXPECT_EQ(doc.value(QStringLiteral("ПлательщикИНН")), QStringLiteral("7701234567"));
        EXPECT_EQ(doc.value(QStringLiteral("ПлательщикКПП")), QStringLiteral("770101001"));
        EXPECT_EQ(doc.value(QStringLiteral("ПлательщикБанк1")), QStringLiteral("ПАО \"БАНК\""));
        EXPECT_EQ(doc.value(QStringLiteral("ПлательщикБанк2")), QStringLiteral("г. Москва"));
        EXPECT_EQ(doc.value(QStringLiteral("ПолучательИНН")), QStringLiteral("2901234567"));
        EXPECT_EQ(doc.value(QStringLiteral("ПолучательБИК")), QStringLiteral("041117001"));
        // OperType 1 in the row is expected as the two-digit "01".
        EXPECT_EQ(doc.value(QStringLiteral("ВидОплаты")), QStringLiteral("01"));
        EXPECT_EQ(doc.value(QStringLiteral("Очередность")), QStringLiteral("5"));
        EXPECT_EQ(doc.value(QStringLiteral("ПоказательКБК")),
                  QStringLiteral("18210102010011000110"));
        EXPECT_EQ(doc.value(QStringLiteral("НазначениеПлатежа")),
                  QStringLiteral("Оплата по счету 17 НДС не облагается"));
    }
}

// 20-update.sql sits in the first folder and 10-insert.sql in the second. The update only finds
// its row if the insert ran first, so the final "после" shows that scripts of all folders run
// together, ordered by file name, not folder by folder.
TEST(SeedFolders, ScriptsRunInFileNameOrderAcrossFoldersAndTemplatesLoad)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    // The update of the first folder needs the row of the second one.
    writeFile(first + QStringLiteral("/20-update.sql"),
              "UPDATE Currency SET Name = 'после' WHERE Num = '999';");
    writeFile(second + QStringLiteral("/10-insert.sql"),
              "INSERT INTO Currency (Num, Chr, Name) VALUES ('999', 'XXX', 'до');");
    // Template files: UTF-8 and Windows-1251 text, LF line ends, a layout
    // template, and a name the second folder gives again.
    writeFile(first + QStringLiteral("/templates/rurpay.txt"),
              QStringLiteral("YZYZ\nСУММА <Amount>\n").toUtf8());
    writeFile(first + QStringLiteral("/templates/MSG.txt"),
              toCp1251(QStringLiteral("Письмо\r\n<Message>")));
    writeFile(first + QStringLiteral("/templates/V138.xml"), "<t><text>x</text><fields/></t>");
    writeFile(second + QStringLiteral("/templates/MSG.txt"),
              QStringLiteral("Второе письмо").toUtf8());

    const TestDatabasePath target(dir.path(), QStringLiteral("t.db"));
    const QString db = target.path();
    // A folder that does not exist sits between the two real ones; installation is expected to go
    // on past it.
    CreateInstallation(db, QStringLiteral("Admin"), QStringLiteral("pw"),
                       {first, dir.filePath(QStringLiteral("missing")), second});
    auto database = Database::open(db);
    // Runs SQL with the Jet dialect off and returns the first column of the first row. It gives an
    // invalid QVariant when no row matches, so a missing template compares as an empty string.
    auto scalar = [&database](const QString &sql) {
        Query query(*database, sql);
        query.setJetDialect(false);
        query.open();
        return query.eof() ? QVariant() : query.value(0);
    };
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Currency WHERE Num = '999'")).toString(),
              QStringLiteral("после"));
    // rurpay.txt is expected under the upper-case SID RURPAY, with LF turned into CR LF and the
    // final line end dropped. The second folder's UTF-8 MSG replaces the first's Windows-1251 one.
    // The .xml layout is stored with type 2 and the text files with type 1.
    const struct
    {
        const char16_t *sid;
        const char16_t *text;
        int type;
    } templates[] = {
        {u"RURPAY", u"YZYZ\r\nСУММА <Amount>", 1},
        {u"MSG", u"Второе письмо", 1},
        {u"V138", u"<t><text>x</text><fields/></t>", 2},
    };
    for (const auto &t : templates) {
        const QString sid = QString::fromUtf16(t.sid);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Template FROM Templates WHERE SID = '%1'").arg(sid))
                      .toString(),
                  QString::fromUtf16(t.text))
            << u8(t.sid);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT type FROM Templates WHERE SID = '%1'").arg(sid)).toInt(),
            t.type);
        // A count of one shows that a name given again replaces the stored template rather than
        // adding a row.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Templates WHERE SID = '%1'").arg(sid))
                      .toInt(),
                  1);
    }
    // A file under the templates folder is no script.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Templates")).toInt(), 3);
}

// Runs the command-line binary's init-db the way a user would, with no seed folder given, and
// expects every listed table to be filled.
TEST(SeedFolders, InitDbLoadsTheWholeSeedByDefault)
{
    QTemporaryDir dir;
    // The password is read from a file whose line ends in a newline.
    writeFile(dir.filePath(QStringLiteral("pw")), "s3cret\n");
    const TestDatabasePath target(dir.path(), QStringLiteral("taliron.db"));
    const QString db = target.path();
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so the child finds its seed by its default rule, whatever the developer's shell has
    // set.
    environment.remove(QStringLiteral("TALIRON_SEED_DIR"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
              {QStringLiteral("init-db"), db, QStringLiteral("--admin"), QStringLiteral("Admin"),
               QStringLiteral("--password-file"), dir.filePath(QStringLiteral("pw"))});
    // A hung child fails here after 60 seconds instead of blocking the run.
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    auto database = Database::open(db);
    // Each table must have at least one row after the default seed.
    for (const char *table :
         {"Currency", "OK025", "Gallery", "Templates", "F101", "F104", "F106", "F110"}) {
        Query count(*database,
                    QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
        count.setJetDialect(false);
        count.open();
        EXPECT_GT(count.value(0).toInt(), 0) << table;
    }
}
