// taliron-cli update apply / check as a user runs them, the check against
// taliron-banksim's signed update server.
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"
#include "update/UpdateTestFiles.h"
#include "common/TestInstallation.h"
#include "exchange/BankSimProcess.h"

#include "data/Codepage.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts from a freshly made installation in its own temporary folder; a failed init-db
// ends SetUp, so the test body is skipped.
class UpdateCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(initCliInstallation(m_dir.path(), m_db).code, 0);
    }

    QTemporaryDir m_dir;
    TestDatabasePath m_database{m_dir.path()};
    QString m_db = m_database.path();
};

TEST_F(UpdateCli, ApplyPrintsEveryStepAndRefusesAWrongId)
{
    const QString good = m_dir.filePath(QStringLiteral("a.upd"));
    // The file is written in CP1251 because of its Cyrillic closing text. Each line under [SQL]
    // runs as one statement and is reported with its outcome, and the [FINALLY] text is printed
    // last.
    writeUpdateFile(good,
                    toCp1251(QStringLiteral("[ID]\nAPPLICATION=GALVINTA\n[SQL]\n"
                                            "CREATE TABLE Extra (a INTEGER)\n"
                                            "INSERT INTO Extra (a) VALUES (1); DELETE FROM Extra\n"
                                            "DROP TABLE Missing\n[FINALLY]\nГотово\n")));
    const CliResult applied = runCli(
        {QStringLiteral("update"), QStringLiteral("apply"), QStringLiteral("--db"), m_db, good});
    EXPECT_EQ(applied.code, 0) << applied.err.toStdString();
    EXPECT_TRUE(applied.out.contains(QStringLiteral("ok: CREATE TABLE Extra (a INTEGER)\n")));
    // Two statements on one line run as one and fail; they are reported as error:, yet the exit
    // code stays 0.
    EXPECT_TRUE(applied.out.contains(QStringLiteral("error: INSERT INTO Extra (a) VALUES (1); "
                                                    "DELETE FROM Extra: ")));
    // Dropping a table that does not exist is reported as ignored rather than as an error.
    EXPECT_TRUE(applied.out.contains(QStringLiteral("ignored: DROP TABLE Missing")));
    EXPECT_TRUE(applied.out.endsWith(QStringLiteral("Готово\n")));

    const QString bad = m_dir.filePath(QStringLiteral("b.upd"));
    // An [ID] section naming another application must be refused with exit 1 and a message that
    // names the file.
    writeUpdateFile(bad, "[ID]\nAPPLICATION=OTHER\n[SQL]\nDROP TABLE Extra\n");
    const CliResult refused = runCli(
        {QStringLiteral("update"), QStringLiteral("apply"), QStringLiteral("--db"), m_db, bad});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(
        refused.err.contains(QStringLiteral("Файл ") + bad +
                             QStringLiteral(" не является файлом обновления системы TALIRON")));
    // update with no subcommand is a usage error and gives 2.
    EXPECT_EQ(runCli({QStringLiteral("update")}).code, 2);
}

TEST_F(UpdateCli, CheckAppliesASignedPackageOnceWithYes)
{
    QTemporaryDir updates;
    // This is the folder the simulator serves: update.ini lists the package demo-1, with dbver=3
    // and the SQL data file p.sql.
    writeUpdateFile(updates.filePath(QStringLiteral("update.ini")),
                    "[program]\nbuild=0\n[packages]\nlist=demo-1\n"
                    "[package_demo-1]\nname=Demo\ndbver=3\ndatatype=sql\ndata=p.sql\n");
    writeUpdateFile(updates.filePath(QStringLiteral("p.sql")),
                    "INSERT INTO [Settings] ([Key],[Value]) VALUES ('PKG.CLI','1')\n");
    banksim::SimOptions options;
    const QString key = testDataPath(QStringLiteral("update/signing-key.pem"));
    // The simulator serves that folder and signs it with the test key; the CLI is later given the
    // matching public key so it can verify the signature.
    options.extraIni = QStringLiteral("[serve]\nupdate_folder=") + updates.path() +
                       QStringLiteral("\nupdate_signing_key=") + key + u'\n';
    banksim::BankSimProcess sim(options);
    QFile pem(key);
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    // The lambda captures this for m_db, and each call is a separate CLI run.
    const auto set = [this](const QString &name, const QString &value) {
        return runCli({QStringLiteral("setting"), QStringLiteral("set"), QStringLiteral("--db"),
                       m_db, name, value});
    };
    ASSERT_EQ(
        set(QStringLiteral("update.location"), sim.base() + QStringLiteral("/webupdate/")).code, 0);
    ASSERT_EQ(set(QStringLiteral("update.publickey"), PublicKeyOfPrivateKey(pem.readAll())).code,
              0);

    const QStringList check{QStringLiteral("update"), QStringLiteral("check"),
                            QStringLiteral("--db"), m_db};
    // Without --yes the package is only reported; the next run still applies it, which shows
    // nothing was applied here.
    const CliResult offered = runCli(check);
    EXPECT_EQ(offered.code, 0) << offered.err.toStdString();
    EXPECT_TRUE(offered.out.contains(QStringLiteral("доступно 1 критически важных")));
    EXPECT_TRUE(offered.out.contains(QStringLiteral(" нет\n")));

    // With --yes, the statement in p.sql runs and is reported the same way as in update apply.
    const CliResult applied = runCli(check + QStringList{QStringLiteral("--yes")});
    EXPECT_EQ(applied.code, 0) << applied.err.toStdString();
    EXPECT_TRUE(applied.out.contains(QStringLiteral("ok: INSERT INTO [Settings]")));
    EXPECT_TRUE(applied.out.contains(QStringLiteral("Обновление выполнено.")));

    // The third run finds no updates, and dbver reads 3, the package's dbver, so an applied
    // package is not offered again.
    const CliResult again = runCli(check + QStringList{QStringLiteral("--yes")});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, QStringLiteral("Нет обновлений\n"));
    EXPECT_EQ(runCli({QStringLiteral("setting"), QStringLiteral("get"), QStringLiteral("--db"),
                      m_db, QStringLiteral("dbver")})
                  .out,
              QStringLiteral("3\n"));
}

} // namespace
