// Import of the bank directory into BNKSEEK: the real published file, the
// awkward entry kinds, the archive, and bad files that must leave the old
// directory whole.
#include "common/TestInstallation.h"

#include "data/Codepage.h"
#include "data/Query.h"
#include "data/TextUtils.h"
#include "directory/ed807.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString ed807(const QString &name)
{
    return testDataPath(QStringLiteral("ed807/") + name);
}

// Name of the published directory file; it also appears in the expected stage messages.
const QString kRealXml = QStringLiteral("20230518_ED807_full.xml");

// One BNKSEEK row as strings. The defaulted == lets whole lists of rows be compared with
// EXPECT_EQ.
struct Row
{
    QString vkey, bic, name, region, city, address, corrAcc;
    bool operator==(const Row &) const = default;
};

// Found by gtest through argument-dependent lookup, so a failing comparison prints rows as
// pipe-joined columns.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << QStringList{row.vkey, row.bic, row.name, row.region, row.city, row.address, row.corrAcc}
               .join(QLatin1Char('|'))
               .toStdString();
}

// where is pasted in verbatim, so callers quote values themselves. Casting VKEY to integer sorts
// "10" after "9" instead of after "1".
QList<Row> bnkseekRows(const QString &where = {})
{
    const auto query = OpenQuery(
        QStringLiteral("SELECT VKEY, BIC, NAME, REGION, CITY, ADDRESS, CORRACC FROM BNKSEEK ") +
        where + QStringLiteral(" ORDER BY CAST(VKEY AS INTEGER)"));
    QList<Row> rows;
    for (query->first(); !query->eof(); query->next()) {
        Row row;
        // Pointers in SELECT order, so cell i receives column i.
        QString *cells[] = {&row.vkey, &row.bic,     &row.name,   &row.region,
                            &row.city, &row.address, &row.corrAcc};
        for (int i = 0; i < 7; ++i)
            *cells[i] = query->value(i).toString();
        rows.append(row);
    }
    return rows;
}

// Gives back an all-empty Row when no row or more than one row matches the BIC, so a duplicate BIC
// shows up as a mismatch.
Row bank(const QString &bic)
{
    const QList<Row> rows = bnkseekRows(QStringLiteral("WHERE BIC=") + QuotedStr(bic));
    return rows.size() == 1 ? rows.first() : Row{};
}

qint64 bankCount()
{
    return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM BNKSEEK"));
}

// Uses EXPECT rather than ASSERT, which needs a void function. On failure the test is marked
// failed and empty bytes are returned.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed ASSERT here returns only from this helper; the calling test keeps running.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class RecordingProgress : public DirectoryProgress
{
public:
    void stage(const QString &text) override { stages.append(text); }
    void entriesRead(int count) override { counts.append(count); }
    QStringList stages;
    QList<int> counts;
};

// Each test gets a fresh installation and temporary folder, torn down in reverse order afterwards.
class Ed807Import : public ::testing::Test
{
protected:
    TestInstallation installation;
    QTemporaryDir dir;
};

} // namespace

TEST_F(Ed807Import, RealDirectoryLoadsEveryBankWithItsColumns)
{
    RecordingProgress progress;
    EXPECT_EQ(ImportDirectoryFile(ed807(kRealXml), &progress), 1627);
    EXPECT_EQ(bankCount(), 1627);
    // Of 1627 entries, 1098 have a correspondent account.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM BNKSEEK WHERE CORRACC<>''")), 1098);

    EXPECT_EQ(
        bank(QStringLiteral("044525225")),
        (Row{QStringLiteral("1269"), QStringLiteral("044525225"), QStringLiteral("ПАО Сбербанк"),
             QStringLiteral("45"), QStringLiteral("МОСКВА"),
             QStringLiteral("улица Вавилова, дом 19"), QStringLiteral("30101810400000000225")}));
    // A treasury office has only TRSA accounts: no correspondent account.
    EXPECT_EQ(bank(QStringLiteral("041280103")),
              (Row{QStringLiteral("1"), QStringLiteral("041280103"),
                   QStringLiteral("УФК по Астраханской области"), QStringLiteral("12"),
                   QStringLiteral("АСТРАХАНЬ"), QStringLiteral("ул Латышева, 6 Г"), QString()}));
    EXPECT_EQ(bank(QStringLiteral("045402704")).city, QStringLiteral("ОРЁЛ"));
    EXPECT_EQ(bank(QStringLiteral("044525593")).name, QStringLiteral("АО \"АЛЬФА-БАНК\""));

    EXPECT_EQ(progress.stages,
              QStringList{QStringLiteral("Обновление справочника банков ") + kRealXml});
    ASSERT_FALSE(progress.counts.isEmpty());
    // The test expects the first count at 20 and the last at 1620, the largest multiple of 20
    // below 1627.
    EXPECT_EQ(progress.counts.first(), 20);
    EXPECT_EQ(progress.counts.last(), 1620);
}

TEST_F(Ed807Import, ArchiveGivesTheSameDirectoryAsItsFile)
{
    ImportDirectoryFile(ed807(kRealXml));
    const QList<Row> fromXml = bnkseekRows();
    RecordingProgress progress;
    // The stage names the XML member inside the archive, not the zip, and the table matches the
    // plain XML import row for row.
    EXPECT_EQ(ImportDirectoryFile(ed807(QStringLiteral("20230518ED01OSBR.zip")), &progress), 1627);
    EXPECT_EQ(bnkseekRows(), fromXml);
    EXPECT_EQ(progress.stages,
              QStringList{QStringLiteral("Обновление справочника банков ") + kRealXml});
}

TEST_F(Ed807Import, AwkwardEntriesFollowTheColumnRules)
{
    // VKEY is the entry's position in the file, so skipped entries leave gaps (3 and 4 here).
    const QList<Row> expected = {
        {QStringLiteral("1"), QStringLiteral("044525001"), QStringLiteral("ПЕРВЫЙ БАНК"),
         QStringLiteral("45"), QStringLiteral("МОСКВА"), QStringLiteral("ул. Первая, 1"),
         QStringLiteral("30101810000000000001")},
        // No Adr: empty, not the address of the entry before; the last CRSA wins.
        {QStringLiteral("2"), QStringLiteral("044525002"), QStringLiteral("ВТОРОЙ БАНК"),
         QStringLiteral("45"), QStringLiteral("МОСКВА"), QString(),
         QStringLiteral("30101810000000000022")},
        // Positions 3 and 4 have no BIC and leave a gap.
        {QStringLiteral("5"), QStringLiteral("040147000"), QStringLiteral("РКЦ ОРЁЛ"),
         QStringLiteral("54"), QStringLiteral("ОРЁЛ"), QStringLiteral("ул. Ленина, 5"), QString()},
        // No ParticipantInfo at all: only the BIC.
        {QStringLiteral("6"), QStringLiteral("045004001"), QString(), QString(), QString(),
         QString(), QString()},
        // Accounts before ParticipantInfo; the first ParticipantInfo counts.
        {QStringLiteral("7"), QStringLiteral("044525003"), QStringLiteral("ТРЕТИЙ \"БАНК\""),
         QStringLiteral("45"), QStringLiteral("САНКТ-ПЕТЕРБУРГ"), QStringLiteral("Невский пр., 3"),
         QStringLiteral("30101810000000000003")},
    };
    EXPECT_EQ(ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml"))), 5);
    EXPECT_EQ(bnkseekRows(), expected);

    // The same document declared and written as UTF-8 gives the same rows.
    QString text = fromCp1251(readAll(ed807(QStringLiteral("awkward_ED807.xml"))));
    text.replace(QStringLiteral("encoding=\"Windows-1251\""), QStringLiteral("encoding=\"UTF-8\""));
    const QString utf8 = dir.filePath(QStringLiteral("utf8.xml"));
    writeFile(utf8, text.toUtf8());
    // Empties the table so the second import cannot pass on rows left by the first.
    ExecSQL(QStringLiteral("DELETE FROM BNKSEEK"));
    EXPECT_EQ(ImportDirectoryFile(utf8), 5);
    EXPECT_EQ(bnkseekRows(), expected);
}

// Every bad file is refused with a message naming it, and the directory
// loaded before stays as it was, row for row.
TEST_F(Ed807Import, BadFileLeavesThePreviousDirectoryWhole)
{
    // Snapshot of 17 rows that every refused file must leave untouched.
    ASSERT_EQ(ImportDirectoryFile(ed807(QStringLiteral("small_excerpt_20230518_ED807.xml"))), 17);
    const QList<Row> before = bnkseekRows();

    const QByteArray real = readAll(ed807(kRealXml));
    QByteArray corrupt = readAll(ed807(QStringLiteral("20230518ED01OSBR.zip")));
    // Flips bits in one middle byte, damaging the archive while keeping its size.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x5a);

    struct Case
    {
        const char *what;
        QString file;
        QByteArray data;
    };
    // Each case has its own file name, so finding the name in the message shows which file was
    // refused.
    const QList<Case> cases = {
        {"not XML", QStringLiteral("notes.xml"), QByteArrayLiteral("BIC;NAME\r\n044525225;X\r\n")},
        {"empty file", QStringLiteral("empty.xml"), QByteArray()},
        // Cut inside the entries: hundreds of rows are written before the error.
        {"truncated", QStringLiteral("cut.xml"), real.left(real.size() * 2 / 3)},
        {"no closing root", QStringLiteral("open.xml"), real.left(real.lastIndexOf("</ED807>"))},
        {"XML of another kind", QStringLiteral("other.xml"),
         QByteArrayLiteral("<?xml version=\"1.0\"?><ED101><Payer INN=\"1\"/></ED101>")},
        // A page with one BIC attribute must not replace the directory.
        {"HTML", QStringLiteral("page.xml"),
         QByteArrayLiteral("<html><body><div BIC=\"044525225\">x</div></body></html>")},
        {"ED807 of another namespace", QStringLiteral("ns.xml"),
         QByteArrayLiteral("<ED807 xmlns=\"urn:example\"><E BIC=\"044525225\"/></ED807>")},
        {"BIC of letters", QStringLiteral("bic.xml"),
         QByteArrayLiteral("<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\"><E BIC=\"044525225\"/>"
                           "<E BIC=\"04452522X\"/></ED807>")},
        {"archive of blanks", QStringLiteral("blanks.zip"),
         readAll(ed807(QStringLiteral("blanks.zip")))},
        {"archive without XML", QStringLiteral("a.zip"),
         readAll(ed807(QStringLiteral("without_directory.zip")))},
        {"damaged archive", QStringLiteral("damaged.zip"), corrupt},
        {"archive cut short", QStringLiteral("short.zip"),
         readAll(ed807(QStringLiteral("20230518ED01OSBR.zip"))).left(60000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.file);
        writeFile(path, c.data);
        try {
            ImportDirectoryFile(path);
            ADD_FAILURE() << "imported";
        } catch (const DirectoryError &e) {
            EXPECT_TRUE(e.message().contains(c.file)) << e.message().toStdString();
        }
        // Checked after every case, including the truncated file that writes rows before failing,
        // so nothing written before an error may remain.
        EXPECT_EQ(bnkseekRows(), before);
    }
    // A missing file is refused the same way.
    EXPECT_THROW(ImportDirectoryFile(dir.filePath(QStringLiteral("missing.xml"))), DirectoryError);
    EXPECT_EQ(bnkseekRows(), before);
    // Reading ends at the root's end: what follows it is never read.
    const QString trailing = dir.filePath(QStringLiteral("trailing.xml"));
    // 1 MiB of spaces and an unclosed tag follow the root. The excerpt's 17 rows imported again
    // still equal the snapshot, and nothing breaks on the tail.
    writeFile(trailing, readAll(ed807(QStringLiteral("small_excerpt_20230518_ED807.xml"))) +
                            QByteArray(1024 * 1024, ' ') + "<not-read");
    EXPECT_EQ(ImportDirectoryFile(trailing), 17);
    EXPECT_EQ(bnkseekRows(), before);
}

TEST(BankSearch, SearchTextAndQuery)
{
    const struct
    {
        const char16_t *typed;
        const char16_t *cleaned;
    } texts[] = {
        {u"044525", u"044525"},
        {u"alfa-bank", u"ALFA-BANK"},
        {u"АО \"Альфа'", u"АО Альфа"},
        {u"", u""},
    };
    // Latin letters are upper-cased in these examples while Cyrillic stays as typed; double and
    // single quotes are removed.
    for (const auto &t : texts)
        EXPECT_EQ(CleanBankSearchText(QString::fromUtf16(t.typed)), QString::fromUtf16(t.cleaned));
    // The mode picks the column, and the text goes between * wildcards inside double quotes.
    EXPECT_EQ(BankSearchSql(BankSearchMode::Name, QStringLiteral("АЛЬФА")),
              QStringLiteral("SELECT * FROM [v_bnkseek] WHERE [Name] LIKE \"*АЛЬФА*\""));
    EXPECT_EQ(BankSearchSql(BankSearchMode::Bic, QStringLiteral("0445")),
              QStringLiteral("SELECT * FROM [v_bnkseek] WHERE [BIC] LIKE \"*0445*\""));
}

// Small hand-made files read as the published one: reading stops at the
// root's end even when something else follows it at once; entity references
// in values are resolved; an external entity is never loaded; a broken file
// is refused naming the line where it breaks.
TEST_F(Ed807Import, SmallFilesEndAtTheRootAndNameTheBrokenLine)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\">\n";
    // &quot; and &amp; plus two character references must resolve to "\"Один\" & Ко". The city is
    // stored upper-cased.
    const QByteArray entries =
        "<BICDirectoryEntry BIC=\"044525001\"><ParticipantInfo NameP=\"&quot;Один&quot; &amp; "
        "&#1050;&#x43E;\" Nnp=\"тверь\"/></BICDirectoryEntry>\n"
        "<BICDirectoryEntry BIC=\"044525002\"/>\n";
    struct Case
    {
        const char *what;
        QByteArray data;
        int banks;          // -1: refused
        const char *detail; // in the refusal's message
    };
    const QList<Case> cases = {
        {"something right after the root", head + entries + "</ED807><not-read", 2, nullptr},
        {"a second root after the root", head + entries + "</ED807>\n<ED807/>", 2, nullptr},
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE ED807 [<!ENTITY x SYSTEM "
         "\"file:///etc/hostname\">]>\n" +
             head.mid(head.indexOf('\n') + 1) +
             "<BICDirectoryEntry BIC=\"044525001\"><ParticipantInfo NameP=\"&x;\"/>"
             "</BICDirectoryEntry></ED807>",
         -1, "(строка 4)"},
        {"tag broken on line 4",
         head + "<BICDirectoryEntry BIC=\"044525001\"/>\n<BICDirectoryEntry "
                "BIC=\"044525002\"/ \n</ED807>",
         -1, "(строка 4)"},
        {"cut after line 3", head + entries.left(entries.indexOf('\n') + 1), -1, "строка"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The table is emptied first, so a count of 0 after a refusal shows no partial rows were
        // kept.
        ExecSQL(QStringLiteral("DELETE FROM BNKSEEK"));
        const QString path = dir.filePath(QStringLiteral("small.xml"));
        writeFile(path, c.data);
        if (c.banks >= 0) {
            EXPECT_EQ(ImportDirectoryFile(path), c.banks);
            EXPECT_EQ(bank(QStringLiteral("044525001")).name, QStringLiteral("\"Один\" & Ко"));
            EXPECT_EQ(bank(QStringLiteral("044525001")).city, QStringLiteral("ТВЕРЬ"));
            // The second entry keeps VKEY 2 although it has no ParticipantInfo.
            EXPECT_EQ(bank(QStringLiteral("044525002")).vkey, QStringLiteral("2"));
            continue;
        }
        try {
            ImportDirectoryFile(path);
            ADD_FAILURE() << "imported";
        } catch (const DirectoryError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("small.xml")) &&
                        e.message().contains(QString::fromUtf8(c.detail)))
                << e.message().toStdString();
        }
        EXPECT_EQ(bankCount(), 0);
    }
}

TEST_F(Ed807Import, FindBanksByBicAndByName)
{
    ImportDirectoryFile(ed807(kRealXml));
    // A BIC search returns exactly one entry with its city and correspondent account.
    const QList<BankRow> byBic = FindBanks(BankSearchMode::Bic, QStringLiteral("044525225"));
    ASSERT_EQ(byBic.size(), 1);
    EXPECT_EQ(byBic.first().name, QStringLiteral("ПАО Сбербанк"));
    EXPECT_EQ(byBic.first().city, QStringLiteral("МОСКВА"));
    EXPECT_EQ(byBic.first().corrAcc, QStringLiteral("30101810400000000225"));

    // Letter case does not matter, also for Cyrillic; quotes are dropped.
    QStringList names;
    for (const BankRow &row : FindBanks(BankSearchMode::Name, QStringLiteral("\"сбербанк")))
        names.append(row.bic);
    EXPECT_TRUE(names.contains(QStringLiteral("044525225")));
    EXPECT_TRUE(names.contains(QStringLiteral("046577674")));
    EXPECT_TRUE(FindBanks(BankSearchMode::Name, QStringLiteral("АЛЬФА\"-'БАНК")).size() >= 1);
    // An empty name matches every entry, while letters in BIC mode match none.
    EXPECT_EQ(FindBanks(BankSearchMode::Name, QString()).size(), 1627);
    EXPECT_TRUE(FindBanks(BankSearchMode::Bic, QStringLiteral("сбербанк")).isEmpty());
}

TEST_F(Ed807Import, StopDuringTheImportKeepsTheDirectoryAsItWas)
{
    ImportDirectoryFile(ed807(QStringLiteral("awkward_ED807.xml")));
    const int before = bankCount();
    ASSERT_GT(before, 0);
    // Stop is pressed once the first entries are counted.
    class StoppingProgress : public RecordingProgress
    {
    public:
        // Cancellation becomes true right after the first count is reported, which is 20.
        bool cancelled() override { return !counts.isEmpty(); }
    } progress;
    try {
        ImportDirectoryFile(ed807(kRealXml), &progress);
        ADD_FAILURE() << "the import was not stopped";
    } catch (const DirectoryError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Загрузка справочника банков остановлена"));
    }
    // Only that first count arrives, and the table keeps the count from before the stopped import.
    EXPECT_EQ(progress.counts, QList<int>{20});
    EXPECT_EQ(bankCount(), before);
}
