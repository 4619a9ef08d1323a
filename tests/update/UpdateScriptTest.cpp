// Update scripts and print-template files on a real installation file.
#include "UpdateHostRecorder.h"
#include "UpdateTestFiles.h"
#include "common/TestInstallation.h"

#include "data/Codepage.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "update/UpdateScript.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts the bytes in a file with the given name inside the temporary folder and returns its full
// path, so the result can be passed straight to ApplyUpdateFile; writeUpdateFile also makes any
// missing parent folder.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return writeUpdateFile(dir.filePath(name), bytes);
}

// Tells whether a name is a table or a view in the current database, ignoring case, and returns an
// empty string when it is neither; the tests use the empty result to show that a DROP removed an
// object or that a CREATE never made it.
QString objectType(const QString &name)
{
    Database &database = Database::current();
    // Tables are checked before views, so a name that appears in both lists is reported as a
    // table.
    if (database.tableNames().contains(name, Qt::CaseInsensitive))
        return QStringLiteral("table");
    if (database.viewNames().contains(name, Qt::CaseInsensitive))
        return QStringLiteral("view");
    return {};
}

// The script arrives as CP1251 bytes with CR LF, LF and bare CR line ends mixed. Text before the
// first section is dropped, and section and key lines are trimmed. In the description, comment
// lines are left out and the remaining lines are joined with CR LF. Blank lines are left out of
// the steps.
TEST(UpdateScriptTest, ReadsSectionsCommentsBlanksAndEscapes)
{
    const UpdateScript script =
        ParseUpdateScript(toCp1251(QStringLiteral("before any section is dropped\r\n"
                                                  "  [ id ]  \r\n"
                                                  "application   =   GALVINTA\r\n"
                                                  "[Description]\n"
                                                  "Справочник\\nвалют\n"
                                                  "; a comment\n"
                                                  "second line\n"
                                                  "[SQL]\r"
                                                  "   UPDATE [Settings] SET [Value] = 'a = b'   \r"
                                                  "\r"
                                                  "DELETE FROM X\r")));
    // The value is read even though the key line has runs of blanks around its equals sign and
    // sits under the indented "[ id ]" header.
    EXPECT_EQ(script.application, QStringLiteral("GALVINTA"));
    // The id check accepts the value read here, but the checks below show that it rejects the
    // lower-case taliron and an empty string.
    EXPECT_TRUE(IsUpdateScriptId(script.application));
    // Inside a description line the \n escape becomes a lone CR, while the separate source lines
    // are joined with CR LF.
    EXPECT_EQ(script.description, QStringLiteral("Справочник\rвалют\r\nsecond line"));
    // Only the first "=" loses its blanks.
    EXPECT_EQ(script.steps, (QStringList{QStringLiteral("UPDATE [Settings] SET [Value]='a = b'"),
                                         QStringLiteral("DELETE FROM X")}));
    // With no [FINALLY] section, the parsed script records none.
    EXPECT_FALSE(script.hasFinally);

    EXPECT_FALSE(IsUpdateScriptId(QStringLiteral("taliron")));
    EXPECT_FALSE(IsUpdateScriptId(QString()));
    // \n first, then \r, then \m: a literal backslash-n survives as \m.
    EXPECT_EQ(ReplaceStepEscapes(QStringLiteral("a\\n\\rb\\mc")), QStringLiteral("a\r\nb\\nc"));
}

// One row of the step table: the line to run, whether it should succeed, whether its failure is
// the silent kind that has no message, and whether the message should contain the step text
// followed directly by the error.
struct StepCase
{
    const char *line;
    bool ok;
    // A silent failure carries no message, so the message checks in the loop are skipped for it.
    bool silent;
    bool messageHasStep; // the failure message quotes the step
};

// The rows run once each and in table order against one installation, so later rows see what
// earlier ones did. The second CREATE VIEW Fresh fails because the first one already made it. DROP
// TABLE [Old] finds the view made before the loop.
TEST(UpdateScriptTest, StepsRunAndFailAsTheirKindSays)
{
    TestInstallation installation;
    // T1 and the view Old are made with plain SQL rather than through RunScriptStep, so the cases
    // start from a known schema.
    ExecSQL(QStringLiteral("CREATE TABLE T1 (a INTEGER, b TEXT)"));
    ExecSQL(QStringLiteral("CREATE VIEW Old AS SELECT a FROM T1"));
    const StepCase cases[] = {
        {"INSERT INTO T1 (a, b) VALUES (1, \"x\")", true, false, false},
        {"UPDATE T1 SET b = 'y' WHERE b = #03/05/2024# OR a = 1", true, false, false},
        // create view in lower case, a bracketed name and " AS ".
        {"create view [Fresh] AS SELECT b FROM T1", true, false, false},
        // a lower-case separator is no separator.
        {"create view Lower as SELECT b FROM T1", false, false, false},
        {"CREATE VIEW Fresh AS SELECT a FROM T1", false, false, false},
        {"DROP TABLE NoSuchTable", false, true, false},
        // a view named in DROP TABLE goes as a view.
        {"DROP TABLE [Old]", true, false, false},
        // two statements on a line: an error, and neither runs.
        {"DELETE FROM T1; DROP TABLE T1", false, false, true},
        {"DROP TABLE T1; DELETE FROM T1", false, false, true},
        {"SELEKT nonsense", false, false, true},
    };
    for (const StepCase &c : cases) {
        const StepResult r = RunScriptStep(QString::fromUtf8(c.line));
        // Any expectation that fails below is labelled with the step line it ran.
        SCOPED_TRACE(c.line);
        // On a mismatch the step's error text is printed to show why the step ran differently.
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(r.silent, c.silent);
        // Only a loud failure carries a message. It must start with the heading and two CRs and
        // end with the sentence saying the update goes on.
        if (!c.ok && !c.silent) {
            EXPECT_TRUE(
                r.message.startsWith(QStringLiteral("Ошибка выполнения шага обновления\r\r")));
            EXPECT_TRUE(
                r.message.endsWith(QStringLiteral("Выполнение обновления будет продоложено.")));
            // The step is counted as quoted only when the step text appears directly followed by
            // the error. For the two failing CREATE VIEW rows, the expected result is that they do
            // not appear together.
            EXPECT_EQ(r.message.contains(QString::fromUtf8(c.line) + r.error), c.messageHasStep);
        }
    }
    // After the loop, Fresh is a view and Old is gone through DROP TABLE. Lower was never made,
    // because its lower-case separator was not taken. T1 is still a table, because neither
    // two-statement line ran.
    EXPECT_EQ(objectType(QStringLiteral("Fresh")), QStringLiteral("view"));
    EXPECT_TRUE(objectType(QStringLiteral("Old")).isEmpty());
    EXPECT_TRUE(objectType(QStringLiteral("Lower")).isEmpty());
    EXPECT_EQ(objectType(QStringLiteral("T1")), QStringLiteral("table"));
    // Row a=1 holds 'y': the INSERT wrote 'x', and the UPDATE matched through its OR a = 1 branch,
    // with the #03/05/2024# literal accepted in the condition.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT b FROM T1 WHERE a=1")), QStringLiteral("y"));
    // A comment line gives a result with an empty step, even when it has leading blanks.
    EXPECT_TRUE(RunScriptStep(QStringLiteral("  ; a comment")).step.isEmpty());
}

// Each write goes through TableRecord after a schema change. After a DROP and a fresh CREATE, the
// new column b is writable, and after ALTER TABLE ADD COLUMN, so is c.
TEST(UpdateScriptTest, TableRemadeOrGivenAColumnIsWrittenWithItsNewColumns)
{
    TestInstallation installation;
    // Inserts one row into Remade, with only the given column set to 7.
    const auto write = [](const QString &column) {
        TableRecord record(QStringLiteral("Remade"));
        record.setValue(column, 7);
        record.insert();
    };
    ASSERT_TRUE(RunScriptStep(QStringLiteral("CREATE TABLE Remade (a INTEGER)")).ok);
    write(QStringLiteral("a"));
    // The DROP also removes the row written to column a, so that row is not among the final count.
    ASSERT_TRUE(RunScriptStep(QStringLiteral("DROP TABLE Remade")).ok);
    ASSERT_TRUE(RunScriptStep(QStringLiteral("CREATE TABLE Remade (a INTEGER, b INTEGER)")).ok);
    write(QStringLiteral("b"));
    ASSERT_TRUE(RunScriptStep(QStringLiteral("ALTER TABLE Remade ADD COLUMN c INTEGER")).ok);
    write(QStringLiteral("c"));
    // Two rows remain: the one written to b and the one written to c.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Remade")), 2);
    // 7 + 7 = 14, because each row leaves the other column empty and SUM skips empty values.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT SUM(b) + SUM(c) FROM Remade")), 14);
}

// The script type names CURRENCY, DATETEXT, LONGTEXT, BOOLEAN and DATETIME must map to the field
// kinds read back through OpenQuery. ALTER TABLE must work with or without COLUMN, brackets or a
// trailing semicolon.
TEST(UpdateScriptTest, NewTablesAndColumnsTakeTheSchemasTypes)
{
    TestInstallation installation;
    for (const char *step :
         {"CREATE TABLE [Partners] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Name] TEXT(50) "
          "COLLATE NOCASE NOT NULL, [Limit] CURRENCY DEFAULT 0, [Since] DATETEXT, [Notes] LONGTEXT)",
          "ALTER TABLE [Partners] ADD COLUMN [Active] BOOLEAN DEFAULT 0;",
          "ALTER TABLE Partners ADD Seen DATETIME",
          "INSERT INTO Partners (Name, [Limit], Since, Active) "
          "VALUES (\"Roga & Co\", 1000.25, #03/05/2024#, True)"}) {
        // Every step must succeed, and a failure prints the step with its error.
        const StepResult result = RunScriptStep(QString::fromUtf8(step));
        ASSERT_TRUE(result.ok) << step << ": " << result.error.toStdString();
    }
    // The upper-case 'ROGA & CO' finds the row stored as "Roga & Co" because Name was declared
    // COLLATE NOCASE.
    const auto partners =
        OpenQuery(QStringLiteral("SELECT * FROM [Partners] WHERE [Name] = 'ROGA & CO'"));
    ASSERT_FALSE(partners->eof());
    const Field id = partners->field(QStringLiteral("ID"));
    EXPECT_EQ(id.kind, FieldKind::Integer);
    // The autoincrement key starts at 1 for the first row.
    EXPECT_EQ(id.asInteger(), 1);
    EXPECT_EQ(partners->field(QStringLiteral("Limit")).kind, FieldKind::Money);
    EXPECT_DOUBLE_EQ(partners->field(QStringLiteral("Limit")).asFloat(), 1000.25);
    EXPECT_EQ(partners->field(QStringLiteral("Since")).kind, FieldKind::DateTime);
    // The #03/05/2024# literal is read month first, which gives 5 March 2024.
    EXPECT_EQ(partners->field(QStringLiteral("Since")).asDateTime().date(), QDate(2024, 3, 5));
    EXPECT_EQ(partners->field(QStringLiteral("Notes")).kind, FieldKind::Memo);
    EXPECT_EQ(partners->field(QStringLiteral("Active")).kind, FieldKind::Boolean);
    // The True literal stored into the BOOLEAN column reads back as true.
    EXPECT_TRUE(partners->field(QStringLiteral("Active")).asBoolean());
    EXPECT_EQ(partners->field(QStringLiteral("Seen")).kind, FieldKind::DateTime);
    // The autonumber goes on; the name is still required.
    TableRecord next(QStringLiteral("Partners"));
    next.setValue(QStringLiteral("Name"), QStringLiteral("Второй"));
    // insert returns the new key, 2, which follows the row the script inserted.
    EXPECT_EQ(next.insert(), 2);
    // A record with no Name breaks the NOT NULL rule, so the insert throws DbError.
    EXPECT_THROW(CreateTable(QStringLiteral("Partners"))->insert(), DbError);
}

TEST(UpdateScriptTest, ApplyingAScriptChecksTheIdAsksAndShowsTheFinallyText)
{
    TestInstallation installation;
    QTemporaryDir dir;
    // The [SQL] section has three steps: an insert whose value uses the \n escape, a DROP of a
    // missing table that fails silently, and a line that is not SQL and fails loudly.
    const QByteArray body = toCp1251(QStringLiteral(
        "[DESCRIPTION]\nНовый ключ\n[SQL]\n"
        "INSERT INTO [Settings] ([Key], [Value]) VALUES ('SCRIPT.KEY', 'one\\ntwo')\n"
        "DROP TABLE Missing\nBROKEN STEP\n"
        "[FINALLY]\nГотово\\nвсё\n"));
    const QString good =
        writeFile(dir, QStringLiteral("a.upd"), "[ID]\nAPPLICATION=TALIRON\n" + body);
    const QString lowerId =
        writeFile(dir, QStringLiteral("b.txt"), "[ID]\nAPPLICATION=taliron\n" + body);

    UpdateHostRecorder refused;
    // The lower-case id is refused before any question or step. The single message is
    // "heading|text" and names the file path.
    ApplyUpdateFile(lowerId, refused);
    EXPECT_EQ(refused.messages, QStringList{QStringLiteral("ОШИБКА|Файл ") + lowerId +
                                            QStringLiteral(" не является файлом обновления "
                                                           "системы TALIRON")});
    EXPECT_TRUE(refused.steps.isEmpty());

    UpdateHostRecorder cancelled;
    // Declining the question still shows the description, but no step runs and the key stays
    // unset.
    cancelled.answer = false;
    ApplyUpdateFile(good, cancelled);
    EXPECT_EQ(cancelled.description, QStringLiteral("Новый ключ"));
    EXPECT_TRUE(cancelled.steps.isEmpty());
    // The lookup uses the lower-case key, yet the full run below shows it finds the value written
    // under SCRIPT.KEY.
    EXPECT_TRUE(GetSetting(QStringLiteral("script.key")).isEmpty());

    UpdateHostRecorder host;
    ApplyUpdateFile(good, host);
    // All three steps reach the host in order, including the two failures, so the run carries on
    // past a failing step.
    ASSERT_EQ(host.steps.size(), 3);
    EXPECT_TRUE(host.steps[0].ok);
    EXPECT_TRUE(host.steps[1].silent);
    EXPECT_FALSE(host.steps[2].ok);
    // The step escape \n is stored as a lone CR in the value.
    EXPECT_EQ(GetSetting(QStringLiteral("script.key")), QStringLiteral("one\rtwo"));
    // The FINALLY text is the only message, and its escape has become a CR.
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("ОБНОВЛЕНИЕ ВЫПОЛНЕНО|Готово\rвсё")});

    // No FINALLY: the script ends silently; an unknown extension does nothing.
    UpdateHostRecorder quiet;
    // A script with no [FINALLY] section runs its single step and shows nothing.
    ApplyUpdateFile(writeFile(dir, QStringLiteral("c.upd"),
                              "[ID]\nAPPLICATION=TALIRON\n[SQL]\nDELETE FROM [Updates]\n"),
                    quiet);
    // A .doc file is not applied at all, so the step count stays at the single step from c.upd.
    ApplyUpdateFile(writeFile(dir, QStringLiteral("d.doc"), body), quiet);
    EXPECT_EQ(quiet.steps.size(), 1);
    EXPECT_TRUE(quiet.messages.isEmpty());
}

// .fsh files are stored as print templates keyed by the upper-cased base name. платеж.fsh and
// ПЛАТЕЖ.fsh therefore write the same template and the later one wins. The case of the extension
// does not matter.
TEST(UpdateScriptTest, TemplateFilesAndPackagesReplaceTemplatesByUpperCasedName)
{
    TestInstallation installation;
    QTemporaryDir dir;
    UpdateHostRecorder host;
    ApplyUpdateFile(writeFile(dir, QStringLiteral("платеж.fsh"), "first"), host);
    ApplyUpdateFile(writeFile(dir, QStringLiteral("Other.FSH"), "second"), host);
    ApplyUpdateFile(writeFile(dir, QStringLiteral("ПЛАТЕЖ.fsh"), "third"), host);
    // Storing a template file produces no message.
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(LoadPrintTemplate(QStringLiteral("ПЛАТЕЖ")), QByteArray("third"));
    EXPECT_EQ(LoadPrintTemplate(QStringLiteral("OTHER")), QByteArray("second"));
    // One row holds ПЛАТЕЖ in Fishes, because the third file replaced the first one instead of
    // adding a second row.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Fishes] WHERE [Name]='ПЛАТЕЖ'")), 1);

    // A package template arrives as encoded text under a lower-case name and replaces the OTHER
    // template written from Other.FSH.
    EXPECT_TRUE(StorePackageTemplate(QStringLiteral("other"), QStringLiteral("Zm91cnRo")));
    EXPECT_EQ(LoadPrintTemplate(QStringLiteral("OTHER")), QByteArray("fourth"));
    // A file that does not exist throws UpdateError.
    EXPECT_THROW(StoreTemplateFile(dir.filePath(QStringLiteral("missing.fsh"))), UpdateError);
}

// RunPackageSteps takes base64 of CP1251 text and returns whether anything was done.
TEST(UpdateScriptTest, PackageStepsReportWhetherAnythingWasDone)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("CREATE TABLE Gone (a INTEGER)"));
    ExecSQL(QStringLiteral("CREATE VIEW OldView AS SELECT 1 AS x"));
    // Encodes the text the way a package carries it: CP1251 bytes first, then base64.
    const auto run = [](const QString &text, UpdateHostRecorder &host) {
        return RunPackageSteps(QString::fromLatin1(toCp1251(text).toBase64()), host);
    };
    UpdateHostRecorder host;
    // A comment, a silent failure and a broken step together count as nothing done.
    EXPECT_FALSE(run(QStringLiteral("; nothing\r\nDROP TABLE NotThere\r\nBROKEN"), host));
    // The one recorded entry is the broken step; the comment and the silent DROP add nothing to
    // the host.
    ASSERT_EQ(host.steps.size(), 1);
    // A package's failure message does not quote the step.
    EXPECT_EQ(host.steps[0].message,
              QStringLiteral("Ошибка выполнения шага обновления\r\r") + host.steps[0].error +
                  QStringLiteral("\r\rВыполнение обновления будет продоложено."));

    // A lower-case drop table, DROP VIEW, CREATE VIEW and an INSERT all succeed, so the package
    // counts as done.
    EXPECT_TRUE(run(QStringLiteral("drop table Gone\nDROP VIEW OldView\n"
                                   "CREATE VIEW NewView AS SELECT 2 AS y\n"
                                   "INSERT INTO [Settings] ([Key],[Value]) VALUES ('PKG','Новое')"),
                    host));
    EXPECT_TRUE(objectType(QStringLiteral("Gone")).isEmpty());
    EXPECT_TRUE(objectType(QStringLiteral("OldView")).isEmpty());
    EXPECT_EQ(objectType(QStringLiteral("NewView")), QStringLiteral("view"));
    EXPECT_EQ(GetSetting(QStringLiteral("pkg")), QStringLiteral("Новое"));
    // A failed CREATE VIEW still counts as done.
    EXPECT_TRUE(run(QStringLiteral("CREATE VIEW NewView AS SELECT 3 AS z"), host));
    // A DROP VIEW that fails is not caught: it ends the web update.
    EXPECT_ANY_THROW(run(QStringLiteral("DROP VIEW NoSuchView"), host));
}

} // namespace
