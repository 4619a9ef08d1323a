// An installation on PostgreSQL: connection strings, the dialect's rules for
// the engine, moving an installation between engines, claims on rows.
#include "app/DatabaseCopy.h"
#include "app/Installation.h"
#include "common/PgServer.h"
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/DatabaseUrl.h"
#include "data/Query.h"
#include "data/SqlDialect.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

QString pg(const char16_t *jet)
{
    return SqlDialect::translate(QString::fromUtf16(jet), SqlDialect::Engine::PostgreSQL).sql;
}

} // namespace

TEST(DatabaseUrl, ConnectionStringsAreToldFromFilesAndPasswordsRefused)
{
    for (const char *text : {"postgresql://clerk@db.example:5432/taliron", "postgres:///taliron",
                             "host=/run/postgresql dbname=taliron", " dbname=taliron user=a"})
        EXPECT_TRUE(DatabaseUrl::isConnectionString(QString::fromUtf8(text))) << text;
    for (const char *text : {"taliron.db", "/home/a/host=1.db", "C:/base/taliron.db", ""})
        EXPECT_FALSE(DatabaseUrl::isConnectionString(QString::fromUtf8(text))) << text;

    EXPECT_NO_THROW(DatabaseUrl::checkConnectionString(QStringLiteral("postgresql://a@h/db")));
    for (const char *text : {"postgresql://clerk:s3cret@h/db", "host=h dbname=d password=s3cret"}) {
        try {
            DatabaseUrl::checkConnectionString(QString::fromUtf8(text));
            ADD_FAILURE() << "a password was taken from " << text;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("password file")));
            EXPECT_FALSE(e.message().contains(QStringLiteral("s3cret")));
        }
        EXPECT_FALSE(DatabaseUrl::displayName(QString::fromUtf8(text)).contains(u"s3cret"));
    }
    // Opening one refuses it before anything goes to a server.
    EXPECT_THROW(Database::open(QStringLiteral("postgresql://clerk:s3cret@127.0.0.1:1/db")),
                 DbError);
}

TEST(PgDialect, JetTextsAreWrittenForPostgres)
{
    struct Case
    {
        const char16_t *jet;
        const char16_t *sql;
    };
    const Case cases[] = {
        {u"SELECT TOP 5 [#ID], [Documents.ID] FROM [v_DocumentsData] WHERE TheDate >= #03/01/2024#",
         u"SELECT  \"#ID\", \"Documents.ID\" FROM \"v_documentsdata\" WHERE TheDate >= "
         u"'2024-03-01 00:00:00' LIMIT 5"},
        {u"SELECT * FROM [Users] WHERE [Name] LIKE 'иван*' AND acPost = True",
         u"SELECT * FROM \"users\" WHERE \"name\" ILIKE 'иван%' AND acPost <> 0"},
        {u"SELECT [Caption] & ' ' & [DocNumber] FROM Documents WHERE ReadOnly = False",
         u"SELECT (COALESCE(CAST(\"caption\" AS TEXT),'') || COALESCE(CAST(' ' AS TEXT),'') || "
         u"COALESCE(CAST(\"docnumber\" AS TEXT),'')) FROM Documents WHERE ReadOnly = 0"},
        {u"UPDATE [InBox] SET [Processed]=True WHERE [ID]=:id AND [PostID]=:post OR [ID]=:ID",
         u"UPDATE \"inbox\" SET \"processed\"=1 WHERE \"id\"=$1 AND \"postid\"=$2 OR \"id\"=$1"},
        {u"SELECT IFNULL(a, \"x\"), char(13) FROM (SELECT 1 AS a) UNION SELECT 2, 'y'",
         u"SELECT COALESCE(a, 'x'), CHR(13) FROM (SELECT 1 AS a) AS jet_subquery1 UNION "
         u"SELECT 2, 'y'"},
        {u"INSERT INTO Gallery (Name, DATA) VALUES ('A', X'00ff')",
         u"INSERT INTO Gallery (Name, DATA) VALUES ('A', '\\x00ff'::bytea)"},
        {u"SELECT Name FROM Users WHERE Name LIKE '[ИО]*' OR Name NOT LIKE '[!a-c]?'",
         u"SELECT Name FROM Users WHERE Name SIMILAR TO '[ИиОо]%' ESCAPE '\\' OR Name NOT "
         u"SIMILAR TO '[^a-cA-C]_' ESCAPE '\\'"},
        // A Boolean column alone is a condition in Jet, a number here.
        {u"SELECT CASE WHEN Processed THEN 1 ELSE 0 END FROM InBox WHERE [EcpOK] AND NOT "
         u"Processed OR InBox.Processed",
         u"SELECT CASE WHEN Processed <> 0 THEN 1 ELSE 0 END FROM InBox WHERE \"ecpok\" <> 0 "
         u"AND NOT Processed <> 0 OR InBox.Processed <> 0"},
        {u"SELECT Processed, SUM(EcpOK) FROM InBox WHERE ((ReadOnly)) GROUP BY Processed",
         u"SELECT Processed, SUM(EcpOK) FROM InBox WHERE ((ReadOnly <> 0)) GROUP BY Processed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pg(c.jet), QString::fromUtf16(c.sql)) << QString::fromUtf16(c.jet).toStdString();
}

TEST(PgInstallation, ViewsAnswerWithTheNamesAndKindsTheSchemaGives)
{
    NEEDS_POSTGRES();
    TestInstallation installation;
    ASSERT_TRUE(installation.isPostgres());
    ExecSQL(QStringLiteral("INSERT INTO Documents (AccountID, TheDate, DocNumber, Amount, ReadOnly, "
                           "Details) VALUES (1, #03/05/2024#, 7, 0.1, True, 'Оплата')"));
    const auto query = OpenQuery(QStringLiteral("SELECT * FROM [v_Documents]"));
    ASSERT_FALSE(query->eof());
    EXPECT_EQ(query->fieldDef(0).name, QStringLiteral("#ID"));
    const int date = query->fieldIndex(QStringLiteral("thedate"));
    ASSERT_GE(date, 0);
    EXPECT_EQ(query->fieldDef(date).name, QStringLiteral("TheDate"));
    EXPECT_EQ(query->fieldDef(date).kind, FieldKind::DateTime);
    EXPECT_EQ(query->field(QStringLiteral("Details")).kind, FieldKind::Memo);
    EXPECT_TRUE(query->field(QStringLiteral("#RO")).asBoolean());
    EXPECT_EQ(query->field(QStringLiteral("#RO")).kind, FieldKind::Boolean);
    EXPECT_EQ(query->field(QStringLiteral("Amount")).asFloat(), 0.1);
    EXPECT_EQ(query->field(QStringLiteral("TheDate")).asDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // Keys compare without regard to case, Cyrillic included.
    ExecSQL(QStringLiteral("INSERT INTO Settings ([Key],[Value]) VALUES ('Клиент.ИНН','1')"));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT [Value] FROM Settings WHERE [Key]='клиент.инн'")),
              QStringLiteral("1"));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Settings WHERE upper([Key]) LIKE "
                                       "'КЛИЕНТ*'")),
              1);
}

// A trigger written for SQLite (as the schema and update scripts write them)
// does the same on either engine: before or after the write, only for the
// columns and rows it names, several statements, the row itself untouched.
TEST(PgInstallation, ATriggerWrittenForSQLiteWorksOnEitherEngine)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("CREATE TABLE Watched (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
                           "Note TEXT)"));
    ExecSQL(QStringLiteral("CREATE TABLE TriggerLog (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "Event TEXT, Value TEXT)"));
    const QString quietlyAdded = QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS Watched_Insert BEFORE INSERT ON Watched WHEN NEW.Name <> "
        "'quiet' BEGIN INSERT INTO TriggerLog (Event, Value) VALUES ('insert', NEW.Name); END");
    for (const QString &trigger :
         {quietlyAdded, quietlyAdded,
          QStringLiteral("CREATE TRIGGER Watched_Update AFTER UPDATE OF Name ON Watched BEGIN "
                         "INSERT INTO TriggerLog (Event, Value) VALUES ('update', OLD.Name || '>' "
                         "|| NEW.Name); END"),
          QStringLiteral("CREATE TRIGGER Watched_Delete BEFORE DELETE ON Watched\nFOR EACH ROW\n"
                         "BEGIN\n  INSERT INTO TriggerLog (Event, Value) VALUES ('delete', "
                         "OLD.Name);\n  DELETE FROM TriggerLog WHERE Event = 'update';\nEND;"),
          // The END of a CASE does not end the body.
          QStringLiteral("CREATE TRIGGER Watched_Note AFTER UPDATE OF Note ON Watched BEGIN "
                         "INSERT INTO TriggerLog (Event, Value) VALUES ('note', CASE NEW.Note "
                         "WHEN 'x' THEN 'x' ELSE CASE WHEN NEW.Note IS NULL THEN 'none' ELSE "
                         "'other' END END); DELETE FROM TriggerLog WHERE Event = 'nothing'; END")})
        ExecSQL(trigger);
    for (const char *write :
         {"INSERT INTO Watched (Name) VALUES ('a')", "INSERT INTO Watched (Name) VALUES ('quiet')",
          "UPDATE Watched SET Name = 'b' WHERE Name = 'a'", "DELETE FROM Watched WHERE Name = 'b'",
          "UPDATE Watched SET Note = 'x'"})
        ExecSQL(QString::fromLatin1(write));
    QStringList log;
    const auto rows = OpenQuery(QStringLiteral("SELECT Event, Value FROM TriggerLog ORDER BY ID"));
    for (; !rows->eof(); rows->next())
        log << rows->field(0).asString() + QLatin1Char(' ') + rows->field(1).asString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("insert a"), QStringLiteral("delete b"),
                                QStringLiteral("note x")}));
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Name || '/' || Note FROM Watched")),
              QStringLiteral("quiet/x"));
}

TEST(PgInstallation, CopyGoesToPostgresAndBackWithEveryValueAndKey)
{
    NEEDS_POSTGRES();
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("a.db"));
    const QString back = dir.filePath(QStringLiteral("b.db"));
    CreateInstallation(original, QStringLiteral("Admin"), QStringLiteral("pw"), {});
    const QByteArray blob("\x00\x01\xff\x80 blob", 10);
    {
        auto db = Database::open(original);
        for (int i = 0; i < 5; ++i) {
            TableRecord row(*db, QStringLiteral("Documents"));
            row.setValue(QStringLiteral("DocNumber"), i + 1);
            row.setValue(QStringLiteral("Amount"), 0.1 * (i + 1) + 1e-9);
            row.setValue(QStringLiteral("TheDate"), QDate(2024, 2, 29 - i));
            row.setValue(QStringLiteral("ReadOnly"), i % 2 == 0);
            row.setValue(QStringLiteral("Details"), QStringLiteral("строка\r\n'кавычки' \"и\" \\"));
            row.insert();
        }
        // Deleted rows keep their keys used.
        Query(*db, QStringLiteral("DELETE FROM Documents WHERE ID >= 4")).exec();
        TableRecord picture(*db, QStringLiteral("Gallery"));
        picture.setValue(QStringLiteral("Name"), QStringLiteral("P"));
        picture.setValue(QStringLiteral("DATA"), blob);
        picture.insert();
    }
    const QString server = PgTestServer::instance()->createDatabase();
    CopyDatabase(original, server);
    // A second copy into the filled database is refused and changes nothing.
    EXPECT_THROW(CopyDatabase(original, server), DbError);
    {
        auto db = Database::open(server);
        Query rows(*db, QStringLiteral("SELECT * FROM Documents ORDER BY ID"));
        rows.open();
        ASSERT_EQ(rows.recordCount(), 3);
        EXPECT_EQ(rows.field(QStringLiteral("ID")).asInteger(), 1);
        EXPECT_EQ(rows.field(QStringLiteral("Amount")).asFloat(), 0.1 + 1e-9);
        EXPECT_EQ(rows.field(QStringLiteral("TheDate")).asString(),
                  QStringLiteral("2024-02-29 00:00:00"));
        EXPECT_TRUE(rows.field(QStringLiteral("ReadOnly")).asBoolean());
        EXPECT_EQ(rows.field(QStringLiteral("Details")).asString(),
                  QStringLiteral("строка\r\n'кавычки' \"и\" \\"));
        Query picture(*db, QStringLiteral("SELECT DATA FROM Gallery WHERE Name='P'"));
        picture.open();
        EXPECT_EQ(picture.field(0).value.toByteArray(), blob);
        // The next key follows the last one given, deleted ones included.
        TableRecord row(*db, QStringLiteral("Documents"));
        row.setValue(QStringLiteral("DocNumber"), 9);
        EXPECT_EQ(row.insert(), 6);
        // The largest key ever given may belong to a row gone since (a
        // message sent and deleted from the out-box).
        Query(*db, QStringLiteral("DELETE FROM Documents WHERE ID = 6")).exec();
    }
    CopyDatabase(server, back);
    auto a = Database::open(original);
    auto b = Database::open(back);
    for (const QString &table : a->tableNames()) {
        Query left(*a, QStringLiteral("SELECT * FROM [%1] ORDER BY 1").arg(table));
        Query right(*b, QStringLiteral("SELECT * FROM [%1] ORDER BY 1").arg(table));
        left.open();
        right.open();
        ASSERT_EQ(left.recordCount(), right.recordCount()) << table.toStdString();
        for (; !left.eof(); left.next(), right.next()) {
            for (int c = 0; c < left.fieldCount(); ++c)
                EXPECT_EQ(left.field(c).value, right.field(c).value)
                    << table.toStdString() << "." << left.fieldDef(c).name.toStdString();
        }
    }
    TableRecord row(*b, QStringLiteral("Documents"));
    row.setValue(QStringLiteral("DocNumber"), 10);
    EXPECT_EQ(row.insert(), 7);
}
