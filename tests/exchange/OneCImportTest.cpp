// Import of payment orders from 1C exchange files: real files as accounting
// programs and banks write them, and the reading rules case by case.
#include "common/TestInstallation.h"

#include "data/Codepage.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "documents/DocumentRules.h"
#include "exchange/ExchangeFileText.h"
#include "exchange/OneCImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Inserts an Accounts row with only its Designation and returns the new row's id, which later
// queries match against AccountID. An import keeps a payment order only when its payer account has
// been added this way.
qint64 addAccount(const QString &designation)
{
    TableRecord account(QStringLiteral("Accounts"));
    account.setValue(QStringLiteral("Designation"), designation);
    return account.insert();
}

// Returns the first column of the first row as an int, so it serves both for COUNT(*) queries and
// for reading one column of one row, such as DocClass below.
int count(const QString &sql)
{
    return int(ScalarInt(sql));
}

// Fixtures live in the "1c/" folder of the test data.
QString fixture(const QString &name)
{
    return testDataPath(QStringLiteral("1c/") + name);
}

// Writes text the way real exchange files are stored: Windows-1251 with CRLF line ends. The
// templates below use bare "\n", which is replaced before encoding. A failed open is recorded as a
// test failure, but the path is still returned.
QString writeText(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The copy is needed because QString::replace changes the string in place and text is a const
    // reference.
    file.write(toCp1251(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    return path;
}

// Every column of the documents, ordered by id, without the id.
QList<QStringList> documentRows()
{
    QList<QStringList> rows;
    // Ordering by ID makes rows from two imports comparable position by position, since both
    // insert in file order.
    Query q(QStringLiteral("SELECT * FROM [Documents] ORDER BY [ID]"));
    q.open();
    for (; !q.eof(); q.next()) {
        QStringList row;
        // Each cell becomes "name=value", so a failing comparison shows which column differs.
        for (int i = 0; i < q.fieldCount(); ++i)
            if (q.fieldDef(i).name != u"ID")
                row.append(q.fieldDef(i).name + QLatin1Char('=') + q.field(i).asString());
        rows.append(row);
    }
    return rows;
}

} // namespace

// Each real file stores its payment orders of the installation's account
// and nothing else: statements' bank orders and other kinds are skipped, a
// payment order of another payer is dropped with the warning.
TEST(OneCImport, RealFilesStoreThePaymentOrdersOfKnownAccounts)
{
    // stored is the number of payment orders the file must store, dropped is the number of
    // warnings, one per payment order of another payer, and notes is the number of skipped
    // sections.
    const struct
    {
        const char *file;
        const char16_t *account;
        int stored;
        int dropped;
        int notes;
    } cases[] = {
        {"xini1_sample5_1c_to_bank_tax_utf8.txt", u"40702810800030005413", 6, 0, 0},
        {"DERIVED_xini1_sample5_converted_cp1251_crlf.txt", u"40702810800030005413", 6, 0, 0},
        {"xini1_sample3_1c_to_bank_status08_utf8.txt", u"40702810942020002415", 1, 0, 0},
        {"andrey9129_kl_to_1c_statement_tax_cp1251.txt", u"40702810400000004583", 8, 0, 0},
        {"kilylabs_one_day_cp1251_crlf.txt", u"12312312312312312", 7, 0, 0},
        {"dronm_kl_to_1c_cp1251_crlf.txt", u"40702810000000074935", 1, 1, 0},
        {"condo_1CClientBankExchange_paytreb_utf8.txt", u"40702810801500116391", 1, 2, 0},
        {"dronm_to_bank_malformed_mixed_enc.txt", u"12345678901234567890", 0, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh installation per case keeps documents and accounts from earlier files out of the
        // counts.
        TestInstallation inst;
        const qint64 accountId = addAccount(QString::fromUtf16(c.account));
        const OneCImportResult result = ImportOneCFile(fixture(QString::fromLatin1(c.file)));
        EXPECT_FALSE(result.stopped()) << result.error.toStdString();
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_EQ(result.warnings.size(), c.dropped);
        EXPECT_EQ(result.notes.size(), c.notes) << result.notes.join(u'\n').toStdString();
        // Since this count must equal result.stored, every stored document carries the account's
        // id, class 101, the 1C status, sign -1 and the payment-order caption.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE AccountID=") +
                        IntToText(accountId) +
                        QStringLiteral(" AND DocClass=101 AND Status='Новый (1c)' AND Sign=-1 "
                                       "AND Caption='ПЛАТЕЖНОЕ ПОРУЧЕНИЕ'")),
                  c.stored);
        // Every stored document has its history row.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents d WHERE NOT EXISTS "
                                       "(SELECT 1 FROM DocEvents e WHERE e.DocumentID=d.ID "
                                       "AND e.AUser='Admin' AND e.Status='Новый (1c)')")),
                  0);
    }
}

TEST(OneCImport, UnknownPayerAccountIsNamedInTheWarning)
{
    TestInstallation inst;
    // Only the file's own account is registered, so the single other payer account in the fixture
    // is reported.
    addAccount(QStringLiteral("40702810000000074935"));
    const OneCImportResult result =
        ImportOneCFile(fixture(QStringLiteral("dronm_kl_to_1c_cp1251_crlf.txt")));
    ASSERT_EQ(result.warnings.size(), 1);
    // The warning names the account number from the file, and a lone carriage return, not CRLF,
    // separates its two parts.
    EXPECT_EQ(
        result.warnings.first(),
        QStringLiteral("Лицевой счет 40702810000000077777\rне входит в список счетов TALIRON."));
}

// The tax fields of a budget payment land in Stp and F104 to F109; F110
// stays empty; the whole purpose survives an empty "НазначениеПлатежа1".
TEST(OneCImport, TaxFieldsLandInTheirColumns)
{
    TestInstallation inst;
    addAccount(QStringLiteral("40702810800030005413"));
    ASSERT_EQ(
        ImportOneCFile(fixture(QStringLiteral("xini1_sample5_1c_to_bank_tax_utf8.txt"))).stored, 6);
    // DocNumber 2335 picks the budget payment out of the six stored documents.
    Query q(QStringLiteral("SELECT * FROM Documents WHERE DocNumber=2335"));
    q.open();
    ASSERT_FALSE(q.eof());
    const auto text = [&q](const char *column) {
        return q.field(QString::fromLatin1(column)).asString();
    };
    EXPECT_EQ(text("Stp"), QStringLiteral("02"));
    EXPECT_EQ(text("F104"), QStringLiteral("18210102010011000110"));
    EXPECT_EQ(text("F105"), QStringLiteral("07701000"));
    EXPECT_EQ(text("F106"), QStringLiteral("ТП"));
    EXPECT_EQ(text("F107"), QStringLiteral("МС.08.2021"));
    EXPECT_EQ(text("F108"), QStringLiteral("0"));
    EXPECT_EQ(text("F109"), QStringLiteral("20.08.2021"));
    EXPECT_EQ(text("F110"), QString());
    EXPECT_EQ(text("Uin"), QStringLiteral("0"));
    // The date is stored with a midnight time, so its text form carries "00:00:00".
    EXPECT_EQ(text("TheDate"), QStringLiteral("2021-08-20 00:00:00"));
    EXPECT_EQ(q.field(QStringLiteral("Amount")).asFloat(), 0.01);
    // Queue and OperType come from the file.
    EXPECT_EQ(q.field(QStringLiteral("Queue")).asInteger(), 3);
    EXPECT_EQ(q.field(QStringLiteral("OperType")).asInteger(), 1);
    EXPECT_EQ(text("OriginatorINN"), QStringLiteral("7707049388"));
    EXPECT_EQ(text("OriginatorKPP"), QStringLiteral("263445004"));
    EXPECT_EQ(text("BeneficiaryKPP"), QStringLiteral("263501001"));
    EXPECT_EQ(text("OriginatorBank"), QStringLiteral("БАНК ВТБ (ПАО)"));
    EXPECT_EQ(
        text("Beneficiary"),
        QStringLiteral("УФК по Ставропольскому краю (ИФНС по Ленинскому району г.Ставрополя)"));
    EXPECT_EQ(text("Details"), QStringLiteral("НДФЛ Август 2021 Не облагается НДС"));
}

// The UTF-8 file and its Windows-1251 twin store the same documents.
TEST(OneCImport, Utf8FileReadsTheSameAsItsCp1251Twin)
{
    // Each file gets its own installation, and the ids are left out of the rows, so the two
    // imports can be compared column by column.
    QList<QStringList> rows[2];
    const char *files[] = {"xini1_sample5_1c_to_bank_tax_utf8.txt",
                           "DERIVED_xini1_sample5_converted_cp1251_crlf.txt"};
    for (int i = 0; i < 2; ++i) {
        TestInstallation inst;
        addAccount(QStringLiteral("40702810800030005413"));
        ImportOneCFile(fixture(QString::fromLatin1(files[i])));
        rows[i] = documentRows();
    }
    // Without this check, two imports that stored nothing would also compare equal.
    ASSERT_EQ(rows[0].size(), 6);
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_TRUE(rows[0][0].contains(QStringLiteral("Beneficiary=УФК по Ставропольскому краю (ИФНС "
                                                   "по Ленинскому району г.Ставрополя)")));
}

TEST(OneCImport, EncodingIsTakenPerLine)
{
    // The line mixes Cyrillic with «», Ё and №, which are encoded differently in the two
    // encodings.
    const QString text = QStringLiteral("Получатель1=ООО «Ёлка» № 5");
    const QByteArray header = "1CClientBankExchange\r\n";
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cp1251", header + toCp1251(text)},
        {"utf-8", header + text.toUtf8()},
        {"utf-8 with byte-order mark", "\xEF\xBB\xBF" + header + text.toUtf8()},
        {"utf-8 line in a cp1251 file",
         toCp1251(QStringLiteral("Кодировка=Windows\r\n")) + text.toUtf8()},
        {"cp1251 line in a file saying utf-8",
         QStringLiteral("Кодировка=UTF8\n").toUtf8() + toCp1251(text)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = DecodeExchangeLines(c.bytes);
        // The last line has no terminator but still counts, and the byte-order mark does not make
        // a line of its own, so each case gives exactly two lines.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1], text);
    }
    // Bare "\n" becomes "\r\n", and an existing "\r\n" is not doubled. The result is in
    // Windows-1251.
    EXPECT_EQ(EncodeExchangeText(QStringLiteral("+7 495\nа\r\nб")),
              toCp1251(QStringLiteral("+7 495\r\nа\r\nб")));
}

// The reading rules on small files: what one or two payment sections give.
TEST(OneCImport, ReadingRules)
{
    // head opens one payment section and tail closes it and the file. section and close build
    // further sections.
    const QString head =
        QStringLiteral("1CClientBankExchange\nСекцияДокумент=Платежное поручение\n");
    const QString tail = QStringLiteral("КонецДокумента\nКонецФайла\n");
    const QString section = QStringLiteral("СекцияДокумент=Платежное поручение\n");
    const QString close = QStringLiteral("КонецДокумента\n");
    using Check = std::function<void(const OneCFileContents &)>;
    // Returns the first payment's record, or a static default record when nothing was read, so a
    // check on an empty result fails on values instead of reading past an empty list. The static
    // is needed because a reference is returned.
    const auto first = [](const OneCFileContents &c) -> const TMetaDocument & {
        static const TMetaDocument none;
        return c.payments.isEmpty() ? none : c.payments.first().record;
    };
    const struct
    {
        const char *what;
        QString text;
        Check check;
    } cases[] = {
        {"two payment orders and a bank order give two",
         head + close +
             QStringLiteral("СекцияДокумент=Банковский ордер\nНомер=9\nКонецДокумента\n") +
             section + tail,
         [](const OneCFileContents &c) { EXPECT_EQ(c.payments.size(), 2); }},
        {"INN/KPP split, a later KPP wins",
         head + QStringLiteral("ПлательщикИНН=7701234567/770101001\nПлательщикКПП=770201002\n") +
             tail,
         [&](const OneCFileContents &c) {
             // "7701234567/770101001" is split at the slash into INN and KPP. The later
             // ПлательщикКПП line then replaces the KPP.
             EXPECT_EQ(first(c).OriginatorINN, QStringLiteral("7701234567"));
             EXPECT_EQ(first(c).OriginatorKPP, QStringLiteral("770201002"));
         }},
        {"backslash splits before slash; only digits next to it",
         head + QStringLiteral("Получатель=ИНН 12/ab 3456789012\\123456789 ООО\n") + tail,
         [&](const OneCFileContents &c) {
             // In "ИНН 12/ab 3456789012\123456789 ООО" the backslash is taken as the separator
             // ahead of the slash. Only the digit run right before it (3456789012) and right after
             // it (123456789) are used.
             EXPECT_EQ(first(c).BeneficiaryINN, QStringLiteral("3456789012"));
             EXPECT_EQ(first(c).BeneficiaryKPP, QStringLiteral("123456789"));
         }},
        {"payer name without a slash leaves INN and KPP",
         head +
             QStringLiteral("ПлательщикИНН=7701234567\nПлательщик=ИНН 7701234567 ООО Ромашка\n") +
             tail,
         [&](const OneCFileContents &c) {
             // A payer name without a slash neither clears the INN read earlier nor sets a KPP.
             EXPECT_EQ(first(c).OriginatorINN, QStringLiteral("7701234567"));
             EXPECT_EQ(first(c).OriginatorKPP, QString());
         }},
        {"purpose lines 1 and 3 give three lines",
         head + QStringLiteral("НазначениеПлатежа1=а\nНазначениеПлатежа3=в\n") + tail,
         [&](const OneCFileContents &c) {
             EXPECT_EQ(first(c).Details, QStringLiteral("а\r\n\r\nв"));
         }},
        {"backslash-n is a line break; bank lines",
         head +
             QStringLiteral("НазначениеПлатежа=Оплата\\nНДС нет\nПолучательБанк2=г. "
                            "Тверь\nПолучательБанк1=ПАО Банк\n") +
             tail,
         [&](const OneCFileContents &c) {
             // A literal backslash-n in a value becomes CRLF. Bank lines are joined by their
             // number, not by file order: Банк1 comes first although it is read second.
             EXPECT_EQ(first(c).Details, QStringLiteral("Оплата\r\nНДС нет"));
             EXPECT_EQ(first(c).BeneficiaryBank, QStringLiteral("ПАО Банк\r\nг. Тверь"));
         }},
        {"the later payee account wins",
         head + QStringLiteral("ПолучательСчет=1\nПолучательРасчСчет=2\n") + tail,
         [&](const OneCFileContents &c) {
             // ПолучательСчет and ПолучательРасчСчет fill the same field, and the last one read
             // wins.
             EXPECT_EQ(first(c).BeneficiaryAccount, QStringLiteral("2"));
         }},
        {"key and value trimmed, value split at the first =, keys case-sensitive",
         head + QStringLiteral("  Сумма =  12.50 \nКод=a=b\nномер=7\n") + tail,
         [&](const OneCFileContents &c) {
             // " Сумма =  12.50 " is trimmed to give 12.5. "Код=a=b" splits at the first "=", so
             // the UIN is "a=b". Lowercase "номер" matches no key, so DocNumber stays 0.
             EXPECT_EQ(first(c).Amount, 12.5);
             EXPECT_EQ(first(c).UIN, QStringLiteral("a=b"));
             EXPECT_EQ(first(c).DocNumber, 0);
         }},
        {"defaults and bad numbers",
         head + QStringLiteral("Номер=12a\nСумма=1,5\nВидОплаты=x\nОчередность=y\n") + tail,
         [&](const OneCFileContents &c) {
             // Values that do not parse fall back to defaults: "12a" gives 0, "1,5" with a comma
             // gives 0.0, a bad payment kind gives 1 and a bad queue gives 6. With no date the
             // document takes today, and the currency is RUR.
             EXPECT_EQ(first(c).DocNumber, 0);
             EXPECT_EQ(first(c).Amount, 0.0);
             EXPECT_EQ(first(c).OperType, 1);
             EXPECT_EQ(first(c).Queue, 6);
             EXPECT_EQ(first(c).TheDate, QDate::currentDate());
             EXPECT_EQ(first(c).Currency, QStringLiteral("RUR"));
         }},
        {"a value keeps 2048 characters",
         head + QStringLiteral("НазначениеПлатежа=") + QString(3000, QLatin1Char('x')) + u'\n' +
             tail,
         [&](const OneCFileContents &c) { EXPECT_EQ(first(c).Details.size(), 2048); }},
        {"an unclosed section is dropped when another begins or the file ends",
         head + QStringLiteral("Номер=1\n") + section +
             QStringLiteral("Номер=2\nКонецДокумента\n") + section + QStringLiteral("Номер=3\n"),
         [](const OneCFileContents &c) {
             // The section with Номер=1 is left open when the next one begins, and the one with
             // Номер=3 is left open at the end of the file. Each is dropped with a note, so only
             // number 2 remains, along with two notes.
             ASSERT_EQ(c.payments.size(), 1);
             EXPECT_EQ(c.payments.first().record.DocNumber, 2);
             EXPECT_EQ(c.notes.size(), 2);
         }},
        {"keys after another kind of section are ignored",
         head + QStringLiteral(
                    "Номер=1\nКонецДокумента\nСекцияДокумент=Платежное требование\nНомер=5\n"
                    "КонецДокумента\nНомер=6\nКонецДокумента\n"),
         [](const OneCFileContents &c) {
             // Номер=5 lies in a payment-requirement section, and Номер=6 with its stray
             // КонецДокумента lies outside any section, so neither reaches a payment order.
             ASSERT_EQ(c.payments.size(), 1);
             EXPECT_EQ(c.payments.first().record.DocNumber, 1);
         }},
        {"КонецФайла ends reading", head + QStringLiteral("КонецФайла\nКонецДокумента\n"),
         [](const OneCFileContents &c) { EXPECT_TRUE(c.payments.isEmpty()); }},
        {"a bad date stops the file and keeps what came before",
         head + QStringLiteral("Номер=1\nКонецДокумента\n") + section +
             QStringLiteral("Дата=31.02.2024\nКонецДокумента\n") + section + tail,
         [](const OneCFileContents &c) {
             EXPECT_EQ(c.payments.size(), 1);
             EXPECT_EQ(c.error, QStringLiteral(
                                    "Строка 6: неверная дата «31.02.2024». Импорт файла прерван."));
         }},
        {"date by character positions", head + QStringLiteral("Дата=05/03/2024г\n") + tail,
         [&](const OneCFileContents &c) { EXPECT_EQ(first(c).TheDate, QDate(2024, 3, 5)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The readers work on bytes, so each text is encoded as Windows-1251 and read without
        // touching the database.
        c.check(ReadOneCPayments(toCp1251(c.text)));
    }
}

// Hostile bytes never crash the reader.
TEST(OneCImport, ReaderTakesAnyBytes)
{
    QByteArray junk;
    // 7919 is odd and therefore coprime to 256, so each run of 256 steps covers every byte value
    // once.
    for (int i = 0; i < 5000; ++i)
        junk.append(char((i * 7919) % 256));
    const QByteArray cases[] = {
        {},
        "=",
        "\n\n\r\r",
        junk,
        toCp1251(QStringLiteral("СекцияДокумент=Платежное поручение\nДата=\nКонецДокумента"))};
    for (const QByteArray &bytes : cases) {
        const OneCFileContents c = ReadOneCPayments(bytes);
        // Only the last input opens a payment section (with an empty date), so at most one payment
        // can come back.
        EXPECT_LE(c.payments.size(), 1);
    }
}

// A file stopped by a bad date keeps the documents before it (with history),
// reports the error and stays; a good file is deleted when the setting asks.
TEST(OneCImport, StopKeepsWhatCameBeforeAndDeletionFollowsTheSetting)
{
    TestInstallation inst;
    QTemporaryDir dir;
    addAccount(QStringLiteral("40702810900000000001"));
    // With this setting on, a file is deleted after an import that finishes without a stop.
    SetSettingBool(QStringLiteral("1C.DELETEALTERIMPORT"), true);
    const QString section =
        QStringLiteral("СекцияДокумент=Платежное "
                       "поручение\nНомер=%1\nДата=%2\nПлательщикСчет=40702810900000000001\n"
                       "КонецДокумента\n");
    // The first section stores with the date "01.02.2024". The second, with the short form
    // "1.2.2024", stops the file, which therefore stays on disk even though deletion is on.
    const QString bad = writeText(dir, QStringLiteral("bad.txt"),
                                  section.arg(1).arg(QStringLiteral("01.02.2024")) +
                                      section.arg(2).arg(QStringLiteral("1.2.2024")));
    const OneCImportResult stopped = ImportOneCFile(bad);
    EXPECT_TRUE(stopped.stopped());
    EXPECT_EQ(stopped.stored, 1);
    EXPECT_FALSE(stopped.deleted);
    EXPECT_TRUE(QFile::exists(bad));
    // The one document kept from the stopped file has exactly one history row.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM Documents d JOIN DocEvents e ON e.DocumentID=d.ID")),
              1);

    const QString good = writeText(dir, QStringLiteral("good.txt"),
                                   section.arg(3).arg(QStringLiteral("01.02.2024")));
    const OneCImportResult done = ImportOneCFile(good);
    EXPECT_EQ(done.stored, 1);
    EXPECT_TRUE(done.deleted);
    EXPECT_FALSE(QFile::exists(good));

    // The payer account "1" is not registered, so nothing is stored and the file is kept even
    // though deletion is on.
    const QString none = writeText(
        dir, QStringLiteral("none.txt"),
        QStringLiteral("СекцияДокумент=Платежное поручение\nПлательщикСчет=1\nКонецДокумента\n"));
    EXPECT_FALSE(ImportOneCFile(none).deleted);
    EXPECT_TRUE(QFile::exists(none));

    // A missing file is reported as a stop with an open error instead of an exception.
    const OneCImportResult missing = ImportOneCFile(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(missing.stopped());
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("Не удалось открыть файл ")));
}

// The malformed file adds nothing and loses nothing already stored.
TEST(OneCImport, MalformedFileLosesNothingStored)
{
    TestInstallation inst;
    addAccount(QStringLiteral("40702810800030005413"));
    // The malformed file's own account is registered, so its empty result comes from the sections
    // without a document kind, not from an unknown payer.
    addAccount(QStringLiteral("12345678901234567890"));
    ASSERT_EQ(
        ImportOneCFile(fixture(QStringLiteral("xini1_sample5_1c_to_bank_tax_utf8.txt"))).stored, 6);
    const QList<QStringList> before = documentRows();
    const OneCImportResult result =
        ImportOneCFile(fixture(QStringLiteral("dronm_to_bank_malformed_mixed_enc.txt")));
    EXPECT_EQ(result.stored, 0);
    EXPECT_FALSE(result.stopped());
    EXPECT_EQ(result.notes,
              (QStringList{QStringLiteral("Строка 10: секция без вида документа пропущена."),
                           QStringLiteral("Строка 42: секция без вида документа пропущена.")}));
    // Existing documents compare equal column by column after the failed import.
    EXPECT_EQ(documentRows(), before);
}

// A file far beyond any real exchange file is refused before it is read
// (reading takes several times its size in memory), naming the file and the
// limit.
TEST(OneCImport, FileBeyondTheSizeLimitIsRefusedUnread)
{
    TestInstallation inst;
    addAccount(QStringLiteral("40702810800030005413"));
    QTemporaryDir dir;
    // A small valid file is written once, then grown or shrunk for each case.
    const QString path = writeText(dir, QStringLiteral("big.txt"),
                                   QStringLiteral("1CClientBankExchange\nКонецФайла\n"));
    struct Case
    {
        qint64 size;
        bool refused;
    };
    // 4096 bytes is read normally. 64 MiB + 1 is one byte over the 64 МБ limit, and 300 MiB is far
    // beyond it.
    for (const Case &c : {Case{4096, false}, Case{64LL * 1024 * 1024 + 1, true},
                          Case{300LL * 1024 * 1024, true}}) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(QFile::resize(path, c.size)); // the tail is zero bytes, no disk used
        const OneCImportResult result = ImportOneCFile(path);
        EXPECT_EQ(result.stopped(), c.refused) << result.error.toStdString();
        if (c.refused) {
            EXPECT_TRUE(result.error.contains(path));
            EXPECT_TRUE(result.error.contains(QStringLiteral("не более 64 МБ")));
        }
        // Even the file that is read stores nothing: after КонецФайла only zero bytes follow.
        EXPECT_EQ(result.stored, 0);
    }
}

// Imported payment orders take part in the numbering; a row written
// without a class has class 0.
TEST(OneCImport, ImportedPaymentsCountInNumbering)
{
    TestInstallation inst;
    QTemporaryDir dir;
    const qint64 accountId = addAccount(QStringLiteral("40702810900000000001"));
    // The number and the date use the current year, with the next number asked for a later date in
    // the same year.
    const int year = QDate::currentDate().year();
    const QString file =
        writeText(dir, QStringLiteral("n.txt"),
                  QStringLiteral("СекцияДокумент=Платежное поручение\nНомер=41\nДата=02.01.%1\n"
                                 "ПлательщикСчет=40702810900000000001\nКонецДокумента\n")
                      .arg(year));
    ASSERT_EQ(ImportOneCFile(file).stored, 1);
    // The imported number 41 makes the next payment number 42.
    EXPECT_EQ(NextDocNumber(accountId, DocClassPayment, QDate(year, 6, 1)), 42);
    // A row with only its AccountID set, to see which DocClass the table gives by default.
    TableRecord row(QStringLiteral("Documents"));
    row.setValue(QStringLiteral("AccountID"), accountId);
    const qint64 id = row.insert();
    EXPECT_EQ(count(QStringLiteral("SELECT DocClass FROM Documents WHERE ID=") + IntToText(id)), 0);
}

// A history row that cannot be written takes its document back with the
// whole file: no document stays without its history.
TEST(OneCImport, NoDocumentWithoutItsHistoryRow)
{
    TestInstallation inst;
    addAccount(QStringLiteral("40702810800030005413"));
    // Every INSERT into DocEvents now fails with a DbError, so the first history row of the import
    // fails after its document was written.
    RefuseWrites(QStringLiteral("DocEvents"), QStringLiteral("INSERT"), QStringLiteral("disk full"));
    EXPECT_THROW(ImportOneCFile(fixture(QStringLiteral("xini1_sample5_1c_to_bank_tax_utf8.txt"))),
                 DbError);
    // The DbError leaves the import, and the Documents table ends up empty, so the documents
    // written before the failure were taken back with the file.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Documents")), 0);
}
