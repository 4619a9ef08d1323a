// Opening installation files, and the schema the modules read.
#include "app/Installation.h"
#include "app/MainData.h"
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Opening a missing path throws and must not create the file as a side effect.
TEST(Database, BadFilesGiveTheEnginesTextAndCreateNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_THROW(Database::open(missing), DbError);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // 4096 bytes of 'x' are not a database header. The error must carry the engine's own "not a
    // database" wording.
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        Database::open(text);
        ADD_FAILURE() << "a text file was opened as a database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a database")))
            << e.message().toStdString();
    }
}

// A second, raw SQLite connection holds the file exclusively. The program's open and first read
// must end in a DbError mentioning "locked" instead of blocking.
TEST(Database, ALockedFileIsReportedNotWaitedForever)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("pw"), {});

    // Another program holds the file exclusively.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // Exclusive locking mode together with BEGIN EXCLUSIVE keeps the lock held until the ROLLBACK
    // below.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    try {
        // The read is attempted through Query as well, because the failure may surface only when
        // the file is first read rather than at open.
        auto db = Database::open(path, Database::Options{200, {}});
        Query(*db, QStringLiteral("SELECT COUNT(*) FROM [Users]")).open();
        ADD_FAILURE() << "the locked file was read";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("locked"))) << e.message().toStdString();
    }
    // Releasing the lock and closing the raw connection lets the temporary directory be removed
    // cleanly at the end of the test.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// CreateInstallation must refuse a path that already exists. The unchanged size shows the existing
// file was not written to.
TEST(Database, InstallationRefusesAnExistingFileAndLeavesNoHalfFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    CreateInstallation(path, QStringLiteral("Admin"), QStringLiteral("pw"), {});
    const qint64 size = QFileInfo(path).size();
    EXPECT_THROW(CreateInstallation(path, QStringLiteral("Other"), QStringLiteral("pw"), {}),
                 DbError);
    EXPECT_EQ(QFileInfo(path).size(), size);

    // A seed script that fails leaves no database behind.
    const QString seeds = dir.filePath(QStringLiteral("seed"));
    QDir().mkpath(seeds);
    QFile bad(seeds + QStringLiteral("/01-bad.sql"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("INSERT INTO NoSuchTable VALUES (1);");
    bad.close();
    const QString second = dir.filePath(QStringLiteral("second.db"));
    EXPECT_THROW(CreateInstallation(second, QStringLiteral("Admin"), QStringLiteral("pw"), {seeds}),
                 DbError);
    // The failed creation removes its database file. Listing hidden files as well checks that no
    // journal or other leftover remains beside t.db.
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("t.db")});
}

// A new database and its -wal file must have no group or other read or write bits. The -wal file
// existing shows the journal is in write-ahead mode.
TEST(Database, OnlyTheOwnerReadsItAndACommitSurvivesAPowerCut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    auto database = Database::create(path);
    Query(*database, QStringLiteral("CREATE TABLE t (x INTEGER)")).exec();
    for (const QString &file : {path, path + QStringLiteral("-wal")}) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(QFileInfo(file).permissions() &
                      (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFileDevice::Permissions())
            << file.toStdString();
    }
    Query synchronous(*database, QStringLiteral("PRAGMA synchronous"));
    synchronous.setJetDialect(false);
    synchronous.open();
    // SQLite reports synchronous level FULL as 2, which makes each commit reach the disk before it
    // returns.
    EXPECT_EQ(synchronous.field(0).asInteger(), 2); // FULL
}

// A DbTransaction destroyed without commit() rolls back, leaving 0 accounts. With commit() the row
// stays, giving 1.
TEST(Database, TransactionsRollBackUnlessCommitted)
{
    TestInstallation installation;
    {
        DbTransaction transaction;
        ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('1')"));
    }
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]")), 0);
    {
        DbTransaction transaction;
        ExecSQL(QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('1')"));
        transaction.commit();
    }
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Accounts]")), 1);
}

// Every view lists directly and exposes the columns the modules read.
TEST(Schema, ViewsExposeTheColumnsTheProgramReads)
{
    // Each view is paired with columns the modules read from it, spelled exactly as the view
    // exposes them, including "#", "@" and dotted names.
    TestInstallation installation;
    const QList<QPair<QString, QStringList>> views = {
        {QStringLiteral("v_Accounts"), {QStringLiteral("#ID")}},
        {QStringLiteral("v_Documents"),
         {QStringLiteral("#ID"), QStringLiteral("#AccountID"), QStringLiteral("#Direction"),
          QStringLiteral("#DocClass"), QStringLiteral("#RO"), QStringLiteral("TheDate"),
          QStringLiteral("DocNumber"), QStringLiteral("Beneficiary"), QStringLiteral("Amount"),
          QStringLiteral("Sign")}},
        {QStringLiteral("v_DocumentsData"),
         {QStringLiteral("Documents.ID"), QStringLiteral("@ID"), QStringLiteral("Amount"),
          QStringLiteral("AmountBC"), QStringLiteral("Details"),
          QStringLiteral("uncontractNumber")}},
        {QStringLiteral("v_DocEvents"), {QStringLiteral("#DocumentID")}},
        {QStringLiteral("v_Statements"), {QStringLiteral("#ID"), QStringLiteral("ReceiveDate")}},
        {QStringLiteral("v_InBox"), {QStringLiteral("#ID"), QStringLiteral("TheDate")}},
        {QStringLiteral("v_OutBox"), {QStringLiteral("#ID")}},
        {QStringLiteral("v_mail"), {QStringLiteral("#ID"), QStringLiteral("TheDate")}},
        {QStringLiteral("v_Users"), {QStringLiteral("#ID")}},
        {QStringLiteral("v_DocTemplates"), {QStringLiteral("#ID")}},
        {QStringLiteral("v_BNKSEEK"),
         {QStringLiteral("BIC"), QStringLiteral("NAME"), QStringLiteral("CITY"),
          QStringLiteral("CORRACC"), QStringLiteral("REAL")}},
        {QStringLiteral("V_F104"),
         {QStringLiteral("ID"), QStringLiteral("OwnerID"), QStringLiteral("Description")}},
        {QStringLiteral("v_v138_spd"), {QStringLiteral("#ID"), QStringLiteral("TheDate")}},
        {QStringLiteral("v_v138_svo"), {QStringLiteral("#ID"), QStringLiteral("TheDate")}},
    };
    // Every view is opened with a plain SELECT *. A missing column is reported as view.column, and
    // the loop goes on to the remaining views.
    for (const auto &[view, columns] : views) {
        const auto query = OpenQuery(QStringLiteral("SELECT * FROM [") + view + QLatin1Char(']'));
        for (const QString &column : columns)
            EXPECT_TRUE(query->hasField(column))
                << view.toStdString() << "." << column.toStdString();
    }
}

// The wide view must deliver each column with its own kind, not as text. The Jet literal
// #03/05/2024# becomes 5 March 2024 at midnight.
TEST(Schema, WideDocumentRowCarriesTypedValues)
{
    TestInstallation installation;
    ExecSQL(
        QStringLiteral("INSERT INTO [Accounts] ([Designation]) VALUES ('40702810900000002851')"));
    ExecSQL(QStringLiteral("INSERT INTO [Documents] ([AccountID],[DocClass],[TheDate],[Amount],"
                           "[ReadOnly],[Details]) VALUES (1,101,#03/05/2024#,12.5,True,'x')"));
    const auto query =
        OpenQuery(QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [Documents.ID]=1"));
    ASSERT_FALSE(query->eof());
    EXPECT_EQ(query->field(QStringLiteral("TheDate")).kind, FieldKind::DateTime);
    EXPECT_EQ(query->field(QStringLiteral("TheDate")).asDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(query->field(QStringLiteral("ReadOnly")).kind, FieldKind::Boolean);
    EXPECT_TRUE(query->field(QStringLiteral("ReadOnly")).asBoolean());
    EXPECT_EQ(query->field(QStringLiteral("Details")).kind, FieldKind::Memo);
    // AmountBC is read as a float equal to Amount, 12.5, in this row.
    EXPECT_DOUBLE_EQ(query->field(QStringLiteral("AmountBC")).asFloat(), 12.5);
    EXPECT_EQ(query->field(QStringLiteral("@ID")).asInteger(), 1);
}

// After rows 1 and 2 are inserted and row 2 is deleted, the next insert must get ID 3, not 2
// again. MAX(ID) shows it.
TEST(Schema, KeysAreNeverReused)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO [Documents] ([Amount]) VALUES (1)"));
    ExecSQL(QStringLiteral("INSERT INTO [Documents] ([Amount]) VALUES (2)"));
    ExecSQL(QStringLiteral("DELETE FROM [Documents] WHERE [ID]=2"));
    ExecSQL(QStringLiteral("INSERT INTO [Documents] ([Amount]) VALUES (3)"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT MAX(ID) FROM Documents")), 3);
}

// TableRecord passes values as bound parameters, so a title holding quotes and SQL text is stored
// verbatim. The OutBox table still exists to be read back.
TEST(TableRecord, WritesBoundValuesAndRefusesUnknownColumns)
{
    TestInstallation installation;
    TableRecord row(QStringLiteral("OutBox"));
    row.setValue(QStringLiteral("Title"), QStringLiteral("x'); DROP TABLE OutBox; --"));
    // An empty QVariant is accepted as a value for DocumentID.
    row.setValue(QStringLiteral("DocumentID"), QVariant());
    const qint64 id = row.insert();
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Title] FROM [OutBox] WHERE [ID]=") +
                         QString::number(id)),
              QStringLiteral("x'); DROP TABLE OutBox; --"));
    // A column name the table does not have is refused as soon as setValue is called. A table that
    // does not exist is refused when the TableRecord is constructed.
    EXPECT_THROW(row.setValue(QStringLiteral("Title] = 1; --"), 1), DbError);
    EXPECT_THROW(TableRecord(QStringLiteral("NoSuchTable")), DbError);
}

// A name given in any case is the table's column: its kind is the one a
// query reads, and a second value under another spelling replaces the first.
TEST(TableRecord, KnowsEachColumnsKindWhateverTheCaseOfItsName)
{
    // The table name "documents" is accepted in lower case. The case of the table name does not
    // matter either, as the later "DOCUMENTS" record shows.
    TestInstallation installation;
    TableRecord row(QStringLiteral("documents"));
    const struct
    {
        const char *column;
        FieldKind kind;
    } cases[] = {{"evdate", FieldKind::DateTime}, {"EVDATE", FieldKind::DateTime},
                 {"color", FieldKind::Integer},   {"readonly", FieldKind::Boolean},
                 {"Amount", FieldKind::Double},   {"details", FieldKind::Memo},
                 {"STATUS", FieldKind::Text}};
    // Column kinds are looked up without regard to the case of the name. An unknown name throws
    // rather than giving a default kind.
    for (const auto &c : cases)
        EXPECT_EQ(row.columnKind(QString::fromLatin1(c.column)), c.kind) << c.column;
    EXPECT_THROW(row.columnKind(QStringLiteral("nosuch")), DbError);

    // Both spellings name the same column, so the second value replaces the first and 06.03.2024
    // is the one stored.
    row.setValue(QStringLiteral("RECEIVEDATE"), QStringLiteral("05.03.2024"));
    row.setValue(QStringLiteral("receivedate"), QStringLiteral("06.03.2024"));
    row.setValue(QStringLiteral("status"), QStringLiteral("Проведен"));
    const qint64 id = row.insert();
    const auto stored = OpenQuery(
        QStringLiteral("SELECT [ReceiveDate],[Status] FROM [Documents] WHERE [ID]=") +
        QString::number(id));
    EXPECT_EQ(stored->value(0).toString(), QStringLiteral("06.03.2024"));
    EXPECT_EQ(stored->value(1).toString(), QStringLiteral("Проведен"));

    TableRecord change(QStringLiteral("DOCUMENTS"));
    change.setValue(QStringLiteral("ComplyDate"), QStringLiteral("07.03.2024"));
    // update() sets the record's values on the rows whose key column equals id and returns how
    // many rows changed: exactly the one inserted above.
    EXPECT_EQ(change.update(QStringLiteral("id"), id), 1);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [complydate] FROM [Documents] WHERE [ID]=") +
                         QString::number(id)),
              QStringLiteral("07.03.2024"));
}

} // namespace

namespace {

// RecordAttrs writes each column as name="value" followed by a space. The docID column is not
// among them. Dates come out as yyyyMMdd, so #03/05/2024# becomes "20240305". Guillemets become
// &quot; and & becomes &amp;. NULL and unset columns give empty values.
TEST(RecordAttrs, ServiceFieldsAreLeftOutAndValuesEscaped)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO [v138_spdrows] ([docID],[nrow],[docnumber],[docdate],"
                           "[amount],[korr]) VALUES (5,1,'№ 7 «A&B»',#03/05/2024#,10.5,NULL)"));
    const auto query = OpenQuery(QStringLiteral("select * from [v138_spdrows] where docID=5"));
    EXPECT_EQ(
        RecordAttrs(*query),
        QStringLiteral("nrow=\"1\" docnumber=\"№ 7 &quot;A&amp;B&quot;\" docdate=\"20240305\" "
                       "doccode=\"\" amountcurrency=\"\" amount=\"10.5\" contractcurrency=\"\" "
                       "contractamount=\"\" supplycode=\"\" estmateddate=\"\" countrycode=\"\" "
                       "korr=\"\" "));
    // IsServiceField decides which columns RecordAttrs leaves out: IconName is one of them, while
    // data columns such as nrow are not.
    EXPECT_TRUE(IsServiceField(QStringLiteral("IconName")));
    EXPECT_FALSE(IsServiceField(QStringLiteral("nrow")));
    EXPECT_TRUE(HasRecords(query.get()));
    // HasRecords accepts a null query and answers false.
    EXPECT_FALSE(HasRecords(nullptr));
    QList<IdListItem> items;
    // FillIdList appends one item per row of the query. The one row here has id 1, its own key,
    // not its docID of 5.
    FillIdList(items, QStringLiteral("SELECT [id],[docnumber] FROM [v138_spdrows]"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id, 1);
}

} // namespace
