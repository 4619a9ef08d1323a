// taliron-cli certificate send|show and print --certificate on an
// installation made by init-db, as a user runs them.
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"
#include "common/PdfFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Show, print and send run in that order against one spd certificate, and each step relies on the
// rows inserted here; every command passes id 1, the id the test expects the first v138_spd row to
// get.
TEST(CertificateCli, ShowSendAndPrint)
{
    QTemporaryDir dir;
    const TestDatabasePath database(dir.path());
    const QString db = database.path();
    // ASSERT rather than EXPECT, because every later command needs the installation to exist.
    const CliResult init = initCliInstallation(dir.path(), db);
    ASSERT_EQ(init.code, 0) << init.err.toStdString();
    // Runs a statement through the CLI's own sql command and returns its stdout, so a SELECT can
    // be searched later; a non-zero exit is recorded as a failure but does not end the test.
    const auto sql = [&](const QString &statement) {
        const CliResult run =
            runCli({QStringLiteral("sql"), QStringLiteral("--db"), db, statement});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return run.out;
    };
    // Ps holds an ampersand and double quotes so that show can be checked for XML escaping; the
    // date is written as a #…# literal.
    sql(QStringLiteral("INSERT INTO v138_spd (CLIENTNAME,Ps,TheDate,Status) VALUES "
                       "('ООО Ромашка','A&B \"1\"',#03/05/2024#,'Новый')"));
    sql(QStringLiteral("INSERT INTO v138_spdrows (docID,nrow,docnumber) VALUES (1,1,'ГТД-11')"));
    sql(QStringLiteral("INSERT INTO v138_spdnotes (docID,nrow,note) VALUES (1,1,'Поставка')"));
    // Arguments shared by the certificate subcommands, with the id appended per call.
    const QStringList spd{QStringLiteral("--db"), db, QStringLiteral("--kind"),
                          QStringLiteral("spd")};

    const CliResult shown =
        runCli(QStringList{QStringLiteral("certificate"), QStringLiteral("show")} + spd +
               QStringList{QStringLiteral("--id"), QStringLiteral("1")});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    // The output must open with exactly this header, with CR LF line ends, before any XML.
    EXPECT_TRUE(shown.out.startsWith(QStringLiteral("YZYZ\r\nSUBJECT: V138.SPD\r\n")));
    // The Ps value inserted above must come out with & as &amp; and " as &quot; inside the
    // attribute.
    EXPECT_TRUE(shown.out.contains(QStringLiteral("ps=\"A&amp;B &quot;1&quot;\"")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("<row nrow=\"1\" docnumber=\"ГТД-11\" ")));

    // print names the certificate as kind:id, here spd:1, and writes the PDF into the temporary
    // directory.
    const CliResult pdf = runCli({QStringLiteral("print"), QStringLiteral("--db"), db,
                                  QStringLiteral("--certificate"), QStringLiteral("spd:1"),
                                  QStringLiteral("--pdf"), dir.filePath(QStringLiteral("c.pdf"))});
    ASSERT_EQ(pdf.code, 0) << pdf.err.toStdString();
    // The row's document number and the note each come from a separate table, so finding both
    // shows that print joined all three tables for docID 1.
    const QString text = PdfText(dir.filePath(QStringLiteral("c.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("ГТД-11"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Поставка")));

    // Two ids are given: 1 exists and 7 was never inserted, so one run shows both outcomes.
    const CliResult sent =
        runCli(QStringList{QStringLiteral("certificate"), QStringLiteral("send"),
                           QStringLiteral("--user"), QStringLiteral("Admin")} +
               spd + QStringList{QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("7")});
    ASSERT_EQ(sent.code, 0) << sent.err.toStdString();
    // send writes one line per id, in the order given, starting id TAB outcome TAB.
    const QStringList lines = sent.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1\tqueued\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("7\tskipped\t")));
    // A queued certificate's Status changes from the inserted value to this one.
    EXPECT_TRUE(
        sql(QStringLiteral("SELECT Status FROM v138_spd")).contains(QStringLiteral("На отправку")));

    // Mistakes: a wrong kind or certificate is one line and exit 1; wrong words exit 2.
    for (const QStringList &bad :
         {QStringList{QStringLiteral("certificate"), QStringLiteral("show"), QStringLiteral("--db"),
                      db, QStringLiteral("--kind"), QStringLiteral("abc"), QStringLiteral("--id"),
                      QStringLiteral("1")},
          QStringList{QStringLiteral("certificate"), QStringLiteral("show"), QStringLiteral("--db"),
                      db, QStringLiteral("--kind"), QStringLiteral("svo"), QStringLiteral("--id"),
                      QStringLiteral("1")},
          QStringList{QStringLiteral("print"), QStringLiteral("--db"), db,
                      QStringLiteral("--certificate"), QStringLiteral("spd:x"),
                      QStringLiteral("--pdf"), dir.filePath(QStringLiteral("x.pdf"))}})
        EXPECT_EQ(runCli(bad).code, 1) << bad.join(QLatin1Char(' ')).toStdString();
    // "mail" is not a certificate subcommand, so it is a usage error with exit code 2, not a
    // runtime error.
    EXPECT_EQ(runCli({QStringLiteral("certificate"), QStringLiteral("mail")}).code, 2);
}

} // namespace
