// Two workstations on one PostgreSQL installation at the same instant.
#include "common/PgServer.h"
#include "common/TestInstallation.h"
#include "app/MainData.h"
#include "data/Database.h"
#include "data/Query.h"
#include "documents/DataRecord.h"
#include "documents/DocumentRules.h"

#include <QProcess>
#include <gtest/gtest.h>

// Skipped unless the suite runs against PostgreSQL, since only that engine is shared between
// processes here.
TEST(SharedDatabase, TwoWorkstationsCreatingOrdersAtOnceGetDistinctNumbers)
{
    if (!PgTestServer::wanted())
        GTEST_SKIP() << "runs in the PostgreSQL variant of the suite (pg:...)";
    TestInstallation installation;
    // One client account and a BIC directory row for the bank each order names.
    ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')"));
    ExecSQL(QStringLiteral("INSERT INTO BNKSEEK (BIC, NAME, CITY, CORRACC) VALUES ('044525999', "
                           "'ПАО БЕТА', 'МОСКВА', '30101810400000000999')"));
    // With sh -c, the words after the script become $0 and $1: the CLI binary and the installation
    // path. Each loop creates 200 orders and exits with 1 on the first failing one.
    const QString loop = QStringLiteral(
        "for i in $(seq 200); do \"$0\" document new --db \"$1\" --account 1 --class 101 "
        "--set Amount=118 --set BeneficiaryBankBIC=044525999 "
        "--set BeneficiaryAccount=40702810600000000001 --set BeneficiaryINN=7707083893 "
        "--set 'Beneficiary=ООО Бета' --set Details=Оплата >/dev/null || exit 1; done");
    QProcess first, second;
    // Both shells are started before either is waited on, so the two loops run at the same time.
    for (QProcess *p : {&first, &second})
        p->start(QStringLiteral("sh"), {QStringLiteral("-c"), loop,
                                        QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
                                        installation.path()});
    for (QProcess *p : {&first, &second}) {
        // 280000 ms, i.e. 280 seconds per loop.
        ASSERT_TRUE(p->waitForFinished(280000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    // 2 × 200 = 400 documents, and 400 distinct numbers means no two documents share a number.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 400);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT DocNumber FROM "
                                       "Documents)")),
              400);
}

// Two payment dialogs opened at once propose the same number; the second to
// be saved takes the next free one and says so. Two connections to one
// installation are two workstations, on either engine.
TEST(SharedDatabase, TwoDialogsSavingTheSameProposedNumberGetDistinctNumbers)
{
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810600000000001')"));
    // Document 777 already exists for account 1, so the next proposed payment number is 778.
    ExecSQL(QStringLiteral("INSERT INTO Documents (AccountID, DocClass, Direction, DocNumber, "
                           "TheDate) VALUES (1, 101, 0, 777, #03/02/2026#)"));
    LoadSettingsPool();
    Database &first = Database::current();
    // A second connection to the same installation plays the other workstation; first stays
    // current until setCurrent switches it.
    auto second = Database::open(installation.path());
    const DocumentContext context{1, QDate(2026, 3, 5), DocClassPayment};
    const QString query = QStringLiteral("SELECT * FROM [Documents] WHERE ID=:ID");

    const auto newOrder = [&](DataRecord &record) {
        record.open(0);
        record.append();
        FillNewDocument(record, context, NewDocumentNumber(1, DocClassPayment, context.date));
        record.setValue(QStringLiteral("Amount"), 100.0);
    };
    DataRecord mine(query), theirs(query);
    newOrder(mine);
    Database::setCurrent(second.get());
    // theirs is filled while the second connection is current; both records are offered 778, the
    // number after 777.
    newOrder(theirs);
    EXPECT_EQ(theirs.value(QStringLiteral("DocNumber")).toInt(), 778);
    EXPECT_EQ(mine.value(QStringLiteral("DocNumber")).toInt(), 778);

    int taken = -1;
    // The out argument is 0 when the proposed number was kept; otherwise it is the number found
    // taken.
    PostDocument(theirs, &taken);
    EXPECT_EQ(taken, 0);
    Database::setCurrent(&first);
    // mine is posted through the first connection, the one current when it was filled; its 778 is
    // taken by now, so it is stored as 779.
    const qint64 id = PostDocument(mine, &taken);
    EXPECT_EQ(taken, 778);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT DocNumber FROM Documents WHERE ID=") +
                        QString::number(id)),
              779);
    EXPECT_EQ(DocNumberTakenText(taken, 779),
              QStringLiteral("Номер 778 уже занят, документу присвоен номер 779"));
    // Only theirs holds 778 after both saves.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE DocNumber=778")), 1);

    // A number nobody holds is kept, as is one of another account or year.
    DataRecord later(query);
    later.open(0);
    later.append();
    FillNewDocument(later, DocumentContext{1, QDate(2027, 1, 10), DocClassPayment}, 778);
    // Posted through the first connection; taken is set back to 0, so the call writes it on every
    // outcome.
    PostDocument(later, &taken);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(later.value(QStringLiteral("DocNumber")).toInt(), 778);
}
