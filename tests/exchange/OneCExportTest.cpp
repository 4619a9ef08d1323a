// Export of documents into the 1C exchange file and the INI document file,
// and the way back into another installation.
#include "SourceDir.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"

#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/ExchangeFileText.h"
#include "exchange/IniDocuments.h"
#include "exchange/OneCExport.h"
#include "exchange/OneCImport.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Serves both as the account designation and as every payment's payer account, so an import can
// find the account again from the payer account.
const QString kAccount = QStringLiteral("40702810900000000001");

// The installation's message templates, "1C.EXPORT" among them.
void loadTemplates()
{
    // Loads the template files of the source tree's seed folder into the current database.
    LoadTemplateFolder(Database::current(),
                       QStringLiteral(TALIRON_SOURCE_DIR "/db/seed/templates"));
}

qint64 addAccount(const QString &designation)
{
    // Templates are loaded only when the table is empty, so each installation gets them once,
    // before its first account.
    if (ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Templates")) == 0)
        loadTemplates();
    TableRecord account(QStringLiteral("Accounts"));
    account.setValue(QStringLiteral("Designation"), designation);
    return account.insert();
}

qint64 addPayment(qint64 accountId, int number, double amount, const QString &details)
{
    // Each row gets the same fixed date and values with quotes, '+', '|' and a CR LF in the bank
    // name. The document number is put into the beneficiary so the three rows differ.
    TableRecord row(QStringLiteral("Documents"));
    row.setValue(QStringLiteral("AccountID"), accountId);
    row.setValue(QStringLiteral("DocClass"), 101);
    row.setValue(QStringLiteral("Status"), QStringLiteral("Новый"));
    row.setValue(QStringLiteral("DocNumber"), number);
    row.setValue(QStringLiteral("TheDate"), QDate(2024, 3, 5));
    row.setValue(QStringLiteral("Amount"), amount);
    row.setValue(QStringLiteral("OperType"), 1);
    row.setValue(QStringLiteral("Queue"), 5);
    row.setValue(QStringLiteral("Originator"), QStringLiteral("ООО \"Ромашка+Лютик\""));
    row.setValue(QStringLiteral("OriginatorINN"), QStringLiteral("7701234567"));
    row.setValue(QStringLiteral("OriginatorKPP"), QStringLiteral("770101001"));
    row.setValue(QStringLiteral("OriginatorAccount"), kAccount);
    row.setValue(QStringLiteral("OriginatorBank"), QStringLiteral("ПАО \"БАНК\"\r\nг. Москва"));
    row.setValue(QStringLiteral("OriginatorBankBIC"), QStringLiteral("044525999"));
    row.setValue(QStringLiteral("OriginatorBankCA"), QStringLiteral("30101810400000000999"));
    row.setValue(QStringLiteral("Beneficiary"),
                 QStringLiteral("ИП Петров | склад № %1").arg(number));
    row.setValue(QStringLiteral("BeneficiaryINN"), QStringLiteral("290123456789"));
    row.setValue(QStringLiteral("BeneficiaryKPP"), QStringLiteral("290101001"));
    row.setValue(QStringLiteral("BeneficiaryAccount"), QStringLiteral("40802810600000000077"));
    row.setValue(QStringLiteral("BeneficiaryBank"), QStringLiteral("АО Север"));
    row.setValue(QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("041117001"));
    row.setValue(QStringLiteral("BeneficiaryBankCA"), QStringLiteral("30101810100000000601"));
    row.setValue(QStringLiteral("Details"), details);
    row.setValue(QStringLiteral("Stp"), QStringLiteral("01"));
    row.setValue(QStringLiteral("F104"), QStringLiteral("18210102010011000110"));
    row.setValue(QStringLiteral("F105"), QStringLiteral("45381000"));
    row.setValue(QStringLiteral("F106"), QStringLiteral("ТП"));
    row.setValue(QStringLiteral("F107"), QStringLiteral("МС.02.2024"));
    row.setValue(QStringLiteral("F108"), QStringLiteral("0"));
    row.setValue(QStringLiteral("F109"), QStringLiteral("05.03.2024"));
    row.setValue(QStringLiteral("Uin"), QStringLiteral("0"));
    return row.insert();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unopenable file reads as empty. Where emptiness matters, the tests check QFile::exists
    // separately.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The named columns of every document, ordered by id.
QList<QMap<QString, QString>> documents(const QStringList &columns)
{
    // Values are read back as strings, so rows from two installations compare as exact text.
    // Ordering by ID keeps the export order and the import order lined up.
    QList<QMap<QString, QString>> rows;
    Query q(QStringLiteral("SELECT * FROM [Documents] ORDER BY [ID]"));
    q.open();
    for (; !q.eof(); q.next()) {
        QMap<QString, QString> row;
        for (int i = 0; i < q.fieldCount(); ++i)
            if (columns.isEmpty() || columns.contains(q.fieldDef(i).name))
                row.insert(q.fieldDef(i).name, q.field(i).asString());
        rows.append(row);
    }
    return rows;
}

// The columns a 1C file carries.
const QStringList kOneCColumns{
    QStringLiteral("DocNumber"),
    QStringLiteral("TheDate"),
    QStringLiteral("Amount"),
    QStringLiteral("OperType"),
    QStringLiteral("Queue"),
    QStringLiteral("Originator"),
    QStringLiteral("OriginatorINN"),
    QStringLiteral("OriginatorKPP"),
    QStringLiteral("OriginatorAccount"),
    QStringLiteral("OriginatorBank"),
    QStringLiteral("OriginatorBankBIC"),
    QStringLiteral("OriginatorBankCA"),
    QStringLiteral("Beneficiary"),
    QStringLiteral("BeneficiaryINN"),
    QStringLiteral("BeneficiaryKPP"),
    QStringLiteral("BeneficiaryAccount"),
    QStringLiteral("BeneficiaryBank"),
    QStringLiteral("BeneficiaryBankBIC"),
    QStringLiteral("BeneficiaryBankCA"),
    QStringLiteral("Details"),
    QStringLiteral("Stp"),
    QStringLiteral("F104"),
    QStringLiteral("F105"),
    QStringLiteral("F106"),
    QStringLiteral("F107"),
    QStringLiteral("F108"),
    QStringLiteral("F109"),
    QStringLiteral("Uin"),
    QStringLiteral("DocClass"),
};

} // namespace

// Three documents: one head, the body three times, one tail; Windows-1251
// with CR LF; values as they stand ("+" and "|" are not escaped).
TEST(OneCExport, OneBodyPerDocumentBetweenHeadAndTail)
{
    TestInstallation inst;
    QTemporaryDir dir;
    const qint64 accountId = addAccount(kAccount);
    const QList<qint64> ids{
        addPayment(accountId, 11, 1500.5, QStringLiteral("Тел. +7 495 123-45-67")),
        addPayment(accountId, 12, 100000, QStringLiteral("Счет 1|2")),
        addPayment(accountId, 13, 0.07, QStringLiteral("Прочее"))};
    const QString path = dir.filePath(QStringLiteral("kl_to_1c.txt"));
    ExportOneCFile(path, accountId, ids);
    const QByteArray bytes = readAll(path);
    // Encoding the decoded text back must give the same bytes, so every character was
    // representable in Windows-1251.
    const QString text = fromCp1251(bytes);
    EXPECT_EQ(toCp1251(text), bytes);
    // Equal counts of CR LF and LF mean that every line break in the file is CR LF.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка=Windows\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nРасчСчет=40702810900000000001\r\n")));
    EXPECT_EQ(text.count(QStringLiteral("СекцияДокумент=Платежное поручение")), 3);
    EXPECT_EQ(text.count(QStringLiteral("КонецДокумента")), 3);
    EXPECT_EQ(text.count(QStringLiteral("КонецФайла")), 1);
    EXPECT_EQ(text.count(QStringLiteral("1CClientBankExchange")), 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("КонецДокумента\r\nКонецФайла\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nНазначениеПлатежа=Тел. +7 495 123-45-67\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nНазначениеПлатежа=Счет 1|2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nПлательщик1=ООО \"Ромашка+Лютик\"\r\n")));
    // The name lines carry the name alone, as 1C writes them: an inline
    // value is followed by the next one without a blank, so "ИНН <INN>
    // <name>" would run the number into the name.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nПлательщик=ООО \"Ромашка+Лютик\"\r\n")));
    EXPECT_FALSE(text.contains(QLatin1Char('\\')));
    // The documents appear in the order of the ids passed in: number 11 is written before 13.
    EXPECT_EQ(text.indexOf(QStringLiteral("Номер=11")) < text.indexOf(QStringLiteral("Номер=13")),
              true);
}

TEST(OneCExport, TemplateWithoutAMarkerGivesAnEmptyFileAndUnknownDocumentsFail)
{
    TestInstallation inst;
    QTemporaryDir dir;
    const qint64 accountId = addAccount(kAccount);
    const qint64 id = addPayment(accountId, 1, 1, QStringLiteral("x"));
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    // Id 999 has no document. The export throws ExchangeFileError and leaves no file behind, not
    // even a partial one.
    EXPECT_THROW(ExportOneCFile(path, accountId, {id, 999}), ExchangeFileError);
    EXPECT_FALSE(QFile::exists(path));
    // The template is reduced to its first line, so no document section is there to repeat. The
    // export then still creates the file, but it is empty.
    ExecSQL(QStringLiteral(
        "UPDATE [Templates] SET [Template]='1CClientBankExchange' WHERE [SID]='1C.EXPORT'"));
    ExportOneCFile(path, accountId, {id});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(readAll(path).isEmpty());
}

// Export three documents and import the file into a second installation:
// every field the file carries comes back equal, as a payment order.
TEST(OneCExport, RoundTripIntoAnotherInstallation)
{
    // The directory outlives both installations. The first one lives in the inner block and is
    // gone before the second is made.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kl_to_1c.txt"));
    QList<QMap<QString, QString>> sent;
    {
        TestInstallation first;
        const qint64 accountId = addAccount(kAccount);
        const QList<qint64> ids{
            addPayment(accountId, 7, 1234.56, QStringLiteral("Оплата по счету № 5 +НДС")),
            addPayment(accountId, 8, 0.01, QStringLiteral("Налог")),
            addPayment(accountId, 9, 99999999.99, QStringLiteral("Прочее | разное"))};
        ExportOneCFile(path, accountId, ids);
        sent = documents(kOneCColumns);
    }
    TestInstallation second;
    // Another account is added first, so kAccount gets ID 2 here. The count below proves that each
    // imported document was matched to kAccount by its payer account rather than by the old ID.
    addAccount(QStringLiteral("40702810000000000999"));
    addAccount(kAccount);
    const OneCImportResult result = ImportOneCFile(path);
    EXPECT_EQ(result.stored, 3);
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(documents(kOneCColumns), sent);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE AccountID=2")), 3);
}

// The INI file keeps every non-empty column but ID; AccountID is found again
// from the payer account; a text of several lines comes back as it was.
TEST(IniDocuments, RoundTripKeepsEveryColumn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("docs.ini"));
    QList<QMap<QString, QString>> sent;
    {
        TestInstallation first;
        const qint64 accountId = addAccount(kAccount);
        const QList<qint64> ids{
            addPayment(accountId, 1, 10.5, QStringLiteral("Строка 1\r\nСтрока 2")),
            addPayment(accountId, 2, 20, QStringLiteral("Одна строка"))};
        // ReadOnly and Color are set on the second document so that columns outside the 1C list
        // must survive the INI file too.
        ExecSQL(QStringLiteral("UPDATE Documents SET ReadOnly=1, Color=255 WHERE ID=2"));
        // Leftovers of an earlier export are erased.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The file already holds a "[DOC77]" section. The export must replace it rather than
        // append to it.
        old.write("[DOC77]\r\nAmount=1\r\n");
        old.close();
        ExportIniDocuments(path, ids);
        sent = documents({});
    }
    const QString text = fromCp1251(readAll(path));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[DOC1]\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n[DOC2]\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("DOC77")));
    // A CR LF inside a value is written as the two characters backslash and 'n'. The import turns
    // them back into CR LF.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDetails=Строка 1\\nСтрока 2\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("\r\nID=")));
    EXPECT_FALSE(text.contains(QStringLiteral("AccountID=")));
    // No line ends right after '=', so empty columns are not written.
    EXPECT_FALSE(text.contains(QStringLiteral("=\r\n")));

    TestInstallation second;
    addAccount(QStringLiteral("40702810000000000999"));
    addAccount(kAccount);
    const IniImportResult result = ImportIniDocuments(path);
    EXPECT_EQ(result.added, 2);
    EXPECT_FALSE(result.stopped());
    QList<QMap<QString, QString>> back = documents({});
    ASSERT_EQ(back.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QMap<QString, QString> expected = sent[i];
        expected.remove(QStringLiteral("ID"));
        back[i].remove(QStringLiteral("ID"));
        // On import, AccountID is found from the payer account, so it becomes 2, the ID of
        // kAccount in the second installation.
        expected[QStringLiteral("AccountID")] = QStringLiteral("2");
        EXPECT_EQ(back[i].keys(), expected.keys());
        for (const QString &column : expected.keys())
            EXPECT_EQ(back[i].value(column), expected.value(column)) << column.toStdString();
    }
    // Each added document gets one event by Admin with status "Новый".
    EXPECT_EQ(ScalarInt(QStringLiteral(
                  "SELECT COUNT(*) FROM DocEvents WHERE AUser='Admin' AND Status='Новый'")),
              2);
}

TEST(IniDocuments, BadValueStopsTheFileKeepingRowsBefore)
{
    TestInstallation inst;
    addAccount(kAccount);
    // DOC1 uses a decimal comma and a date in day.month.year form. DOC2 has no payer account and
    // "True" for ReadOnly. DOC3 has a word for its amount, and DOC4 comes after it.
    const QByteArray bytes = toCp1251(QStringLiteral(
        "[DOC1]\r\nAmount=1,5\r\nTheDate=05.03.2024\r\nOriginatorAccount=40702810900000000001\r\n"
        "[DOC2]\r\nAmount=12\r\nReadOnly=True\r\n"
        "[DOC3]\r\nAmount=двенадцать\r\n"
        "[DOC4]\r\nAmount=4\r\n"));
    const IniImportResult result = ImportIniDocumentBytes(bytes, QStringLiteral("docs.ini"));
    // DOC1 and DOC2 stay in the database. The import stops at DOC3, so DOC4 is never added, and
    // the message names the file, the section, the field and the value.
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.error,
              QStringLiteral("Файл docs.ini, раздел [DOC3], поле Amount: значение "
                             "«двенадцать» не подходит к типу поля. Импорт файла прерван."));
    const auto rows =
        documents({QStringLiteral("Amount"), QStringLiteral("AccountID"), QStringLiteral("TheDate"),
                   QStringLiteral("ReadOnly"), QStringLiteral("DocClass")});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("Amount")), QStringLiteral("1.5"));
    EXPECT_EQ(rows[0].value(QStringLiteral("AccountID")), QStringLiteral("1"));
    EXPECT_EQ(rows[0].value(QStringLiteral("TheDate")), QStringLiteral("2024-03-05 00:00:00"));
    // Without a payer account AccountID is 0, and DocClass is 0 when the section does not give it.
    EXPECT_EQ(rows[1].value(QStringLiteral("AccountID")), QStringLiteral("0"));
    EXPECT_EQ(rows[1].value(QStringLiteral("ReadOnly")), QStringLiteral("True"));
    EXPECT_EQ(rows[1].value(QStringLiteral("DocClass")), QStringLiteral("0"));
}

// A document file enters as a typed document does: one form of blank and of
// line break, and a character the bank cannot be sent stops the file there.
TEST(IniDocuments, TextsEnterAsTypedOnesDo)
{
    TestInstallation inst;
    addAccount(kAccount);
    // These bytes are UTF-8, not Windows-1251. DOC1 holds a no-break space and an escaped line
    // break. DOC2 holds U+200B in the beneficiary. DOC3 comes after the stop and is never read.
    const QByteArray bytes =
        QStringLiteral("[DOC1]\r\nBeneficiary=ООО\u00a0Бета\r\nDetails=Оплата\\nза март\r\n"
                       "[DOC2]\r\nBeneficiary=ООО Бета BeneficiaryAccount\u200b: 1\r\n"
                       "[DOC3]\r\nAmount=4\r\n")
            .toUtf8();
    const IniImportResult result = ImportIniDocumentBytes(bytes, QStringLiteral("docs.ini"));
    EXPECT_EQ(result.added, 1);
    // The message names the field by its label, «Получатель», and gives the character's code
    // point.
    EXPECT_TRUE(result.error.startsWith(
        QStringLiteral("Файл docs.ini, раздел [DOC2]: Поле «Получатель» содержит знак U+200B")))
        << result.error.toStdString();
    const auto rows = documents({QStringLiteral("Beneficiary"), QStringLiteral("Details")});
    ASSERT_EQ(rows.size(), 1);
    // The no-break space is stored as a plain blank, and the escaped "\n" as CR LF.
    EXPECT_EQ(rows[0].value(QStringLiteral("Beneficiary")), QStringLiteral("ООО Бета"));
    EXPECT_EQ(rows[0].value(QStringLiteral("Details")), QStringLiteral("Оплата\r\nза март"));
}
