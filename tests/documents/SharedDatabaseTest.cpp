// Two workstations on one PostgreSQL installation at the same instant.
#include "common/PgServer.h"
#include "common/TestInstallation.h"
#include "data/Query.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(SharedDatabase, TwoWorkstationsCreatingOrdersAtOnceGetDistinctNumbers)
{
    if (!PgTestServer::wanted())
        GTEST_SKIP() << "runs in the PostgreSQL variant of the suite (pg:...)";
    TestInstallation installation;
    ExecSQL(QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')"));
    ExecSQL(QStringLiteral("INSERT INTO BNKSEEK (BIC, NAME, CITY, CORRACC) VALUES ('044525999', "
                           "'ПАО БЕТА', 'МОСКВА', '30101810400000000999')"));
    const QString loop = QStringLiteral(
        "for i in $(seq 200); do \"$0\" document new --db \"$1\" --account 1 --class 101 "
        "--set Amount=118 --set BeneficiaryBankBIC=044525999 "
        "--set BeneficiaryAccount=40702810600000000001 --set BeneficiaryINN=7707083893 "
        "--set 'Beneficiary=ООО Бета' --set Details=Оплата >/dev/null || exit 1; done");
    QProcess first, second;
    for (QProcess *p : {&first, &second})
        p->start(QStringLiteral("sh"), {QStringLiteral("-c"), loop,
                                        QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
                                        installation.path()});
    for (QProcess *p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(280000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM Documents")), 400);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT DocNumber FROM "
                                       "Documents)")),
              400);
}
