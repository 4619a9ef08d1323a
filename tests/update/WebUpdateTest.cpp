// The web update against taliron-banksim's update server over real HTTP: the
// program file through ".new" and ".delete", packages with their Updates rows,
// the digest and signature refusals and the daily rule.
#include "UpdateHostRecorder.h"
#include "UpdateTestFiles.h"
#include "common/TestInstallation.h"
#include "exchange/BankSimProcess.h"

#include "data/ProgramConfig.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "update/UpdateSignature.h"
#include "update/WebUpdate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

// The old bytes are written as the installed program, and the new bytes are what the server
// offers, so reading the program file tells which one is in place.
const QByteArray kOldProgram = "old program";
const QByteArray kNewProgram = "new program build";
// The fixed date passed to the update as today; weblastcheck is compared with it in yyyyMMdd form.
const QString kToday = QStringLiteral("20240305");

// Returns the file's bytes, or the marker <missing> when the file cannot be opened, so a
// comparison with expected bytes fails rather than matching an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Path of a named key file in the test data's update folder.
QString keyFile(const char *name)
{
    return testDataPath(QStringLiteral("update/") + QString::fromLatin1(name));
}

// What the update server offers. The build defaults to the running build, so by default no program
// update is offered. It also holds an optional digest line for the [program] section and the
// package ids to list.
struct Server
{
    int build = ProgramBuild();
    QString md5Line;      // e.g. "md5=..." to serve a fixed digest
    QStringList packages; // uids of the list
};

class WebUpdateTest : public ::testing::Test
{
protected:
    // Lays out the update folder, starts the simulator serving it, points update.location at it,
    // trusts the signing key and writes the old program. Every test calls this first, and the
    // digest test calls it once per case, which replaces the simulator.
    void start(const Server &server)
    {
        const QString folder = m_updates.path();
        // The ini always describes p1 and p2, but only the ids in server.packages are listed. p1
        // is SQL that brings dbver 5; p2 is an FSH template stored under the name newform.
        QString ini = QStringLiteral("[program]\nbuild=%1\nfile=files/taliron-next\n%2\n"
                                     "[packages]\nlist=%3\n"
                                     "[package_p1]\nname=Новый справочник\ndbver=5\n"
                                     "datatype=sql\ndata=packages/p1.sql\n"
                                     "[package_p2]\nname=Форма\ndatatype=FSH\nfile=newform\n"
                                     "data=packages/p2.fsh\n")
                          .arg(server.build)
                          .arg(server.md5Line, server.packages.join(QStringLiteral(", ")));
        writeUpdateFile(folder + QStringLiteral("/update.ini"), ini.toUtf8());
        writeUpdateFile(folder + QStringLiteral("/files/taliron-next"), kNewProgram);
        // A hash file named after the running version; after a program update, its bytes appear as
        // taliron.hash beside the program.
        writeUpdateFile(folder + QStringLiteral("/hash/") + ProgramVersionText() +
                            QStringLiteral(".txt"),
                        "taliron 0123");
        writeUpdateFile(folder + QStringLiteral("/packages/p1.sql"),
                        "; a reference row and a view\r\n"
                        "INSERT INTO [Settings] ([Key],[Value]) VALUES ('PKG.ROW','1')\r\n"
                        "CREATE VIEW PkgView AS SELECT [Key] FROM [Settings]\r\n");
        writeUpdateFile(folder + QStringLiteral("/packages/p2.fsh"), "form bytes");
        SimOptions options;
        options.extraIni = QStringLiteral("[serve]\nupdate_folder=") + folder +
                           QStringLiteral("\nupdate_signing_key=") + keyFile("signing-key.pem") +
                           u'\n';
        m_sim = std::make_unique<BankSimProcess>(options);
        // The web update takes its server address from the update.location setting.
        SetSetting(QStringLiteral("update.location"), m_sim->base() + QStringLiteral("/webupdate"));
        // Trusting the key the server signs with makes signatures pass, unless a test calls trust
        // again with another key.
        trust("signing-key.pem");
        // The old program is written last, so each call restores it.
        writeUpdateFile(program(), kOldProgram);
    }

    // Stores the public part of the named private key as update.publickey, the key that signatures
    // are checked against.
    void trust(const char *key)
    {
        SetSetting(QStringLiteral("update.publickey"),
                   PublicKeyOfPrivateKey(readFile(keyFile(key))));
    }

    QString program() const { return m_programDir.filePath(QStringLiteral("taliron")); }
    QDate today() const { return QDate::fromString(kToday, QStringLiteral("yyyyMMdd")); }
    // Runs the web update on this test's program path with the fixed date; silent hides messages
    // such as "Нет обновлений".
    WebUpdateResult check(UpdateHostRecorder &host, bool silent = false)
    {
        return WebUpdate(host, silent, program(), today());
    }
    qint64 recorded() { return ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Updates]")); }

    // Members are destroyed in reverse order, so the simulator stops before the temporary folders
    // and the installation go.
    TestInstallation m_installation;
    QTemporaryDir m_updates;
    QTemporaryDir m_programDir;
    std::unique_ptr<BankSimProcess> m_sim;
};

// With the same build and no packages, the host gets "Нет обновлений", no question is asked, and
// weblastcheck becomes today.
TEST_F(WebUpdateTest, SameBuildAndNoPackagesSaysNoUpdates)
{
    start(Server{});
    UpdateHostRecorder host;
    const WebUpdateResult result = check(host);
    EXPECT_FALSE(result.failed) << result.error.toStdString();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Обновление программы|Нет обновлений")});
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_EQ(GetSetting(QStringLiteral("weblastcheck")), kToday);

    // Silent: the same check shows nothing.
    UpdateHostRecorder silent;
    check(silent, true);
    EXPECT_TRUE(silent.messages.isEmpty());
}

// A newer build is offered and accepted. The new bytes take the program's place, the old bytes are
// kept as .delete, no .new remains and one Ok notice is shown.
TEST_F(WebUpdateTest, SignedProgramWithItsDigestReplacesTheProgramFile)
{
    start(Server{ProgramBuild() + 1, {}, {}});
    UpdateHostRecorder host;
    const WebUpdateResult result = check(host);
    ASSERT_TRUE(result.programReplaced)
        << result.error.toStdString() << host.notices.join(u'\n').toStdString()
        << host.messages.join(u'\n').toStdString();
    // The question shows the offered build number after a CR.
    EXPECT_EQ(
        host.questions,
        QStringList{QStringLiteral("Доступна новая версия \rbuild %1").arg(ProgramBuild() + 1)});
    EXPECT_EQ(readFile(program()), kNewProgram);
    EXPECT_EQ(readFile(program() + QStringLiteral(".delete")), kOldProgram);
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".new")));
    EXPECT_EQ(readFile(m_programDir.filePath(QStringLiteral("taliron.hash"))), "taliron 0123");
    EXPECT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices.first().startsWith(QStringLiteral("Ok|Новая версия")));
    // The next start checks again.
    EXPECT_EQ(GetSetting(QStringLiteral("weblastcheck")), QStringLiteral("20100101"));

    // Removes the .delete copy left by the swap and leaves the new program in place.
    RemoveReplacedProgram(program());
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".delete")));
    EXPECT_EQ(readFile(program()), kNewProgram);
}

// A digest that is lower-case, wrong or empty, or a signature made by an untrusted key, each gives
// one notice with its heading. In every case the program is left as it was, with no .new or
// .delete file.
TEST_F(WebUpdateTest, WrongDigestOrSignatureLeavesTheProgramAlone)
{
    // The expected digest as Md5Hex writes it; the lower-case case shows that the comparison does
    // not ignore case.
    const QString right = Md5Hex(kNewProgram);
    struct Case
    {
        const char *name;
        QString md5Line;
        const char *trusted;
        const char *heading;
    };
    const Case cases[] = {
        {"lower-case digest", QStringLiteral("md5=") + right.toLower(), "signing-key.pem",
         "Ошибка обновления (CRC)"},
        {"wrong digest", QStringLiteral("md5=") + Md5Hex("other"), "signing-key.pem",
         "Ошибка обновления (CRC)"},
        // No digest is no install: there is no path that installs unchecked.
        {"no digest", QStringLiteral("md5="), "signing-key.pem", "Ошибка обновления (CRC)"},
        {"signed by another key", QString(), "other-key.pem", "Ошибка обновления (подпись)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // start rewrites the folder and restores the old program, and trust then replaces the key
        // that start set.
        start(Server{ProgramBuild() + 1, c.md5Line, {}});
        trust(c.trusted);
        UpdateHostRecorder host;
        const WebUpdateResult result = check(host);
        EXPECT_FALSE(result.programReplaced);
        // A refused install is not a failed check, so failed stays false.
        EXPECT_FALSE(result.failed);
        ASSERT_EQ(host.notices.size(), 1);
        EXPECT_TRUE(host.notices.first().startsWith(QString::fromUtf8(c.heading) + u'|'));
        EXPECT_EQ(readFile(program()), kOldProgram);
        EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".new")));
        EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".delete")));
        // Offered, so no "Нет обновлений".
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

TEST_F(WebUpdateTest, DecliningTheNewVersionStillSuppressesNoUpdates)
{
    start(Server{ProgramBuild() + 1, {}, {}});
    UpdateHostRecorder host;
    // The user declines the program; because an update was offered, "Нет обновлений" is still not
    // shown.
    host.programAnswer = false;
    check(host);
    EXPECT_EQ(host.questions.size(), 1);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(readFile(program()), kOldProgram);
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".new")));
}

TEST_F(WebUpdateTest, WithoutAProgramFileANewerBuildIsOnlyReported)
{
    start(Server{ProgramBuild() + 1, {}, {}});
    UpdateHostRecorder host;
    // With an empty program path, a newer build is only announced as a notice: no question is
    // asked and nothing is installed.
    const WebUpdateResult result = WebUpdate(host, false, QString(), today());
    EXPECT_FALSE(result.programReplaced);
    EXPECT_TRUE(host.questions.isEmpty());
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices.first().startsWith(QStringLiteral("Доступна новая версия")));
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(WebUpdateTest, SignedPackagesApplyOnceAndAreNotOfferedAgain)
{
    start(Server{ProgramBuild(), {}, {QStringLiteral("p1"), QStringLiteral("p2")}});
    UpdateHostRecorder host;
    const WebUpdateResult result = check(host);
    EXPECT_FALSE(result.failed) << result.error.toStdString();
    EXPECT_EQ(result.packagesApplied, 2);
    EXPECT_EQ(host.questions, QStringList{QStringLiteral("Доступны обновления")});
    // Modules are closed exactly once for both packages.
    EXPECT_EQ(host.closedModules, 1);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Обновление|Обновление выполнено.")});
    EXPECT_EQ(GetSetting(QStringLiteral("pkg.row")), QStringLiteral("1"));
    // PkgView lists the key of every Settings row, so its count matches Settings.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM PkgView")),
              ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Settings]")));
    EXPECT_EQ(LoadPrintTemplate(QStringLiteral("NEWFORM")), QByteArray("form bytes"));
    // The dbver in p1's section is stored as the dbver setting.
    EXPECT_EQ(GetSettingInt(QStringLiteral("dbver")), 5);
    // Each applied package gets one Updates row, which keeps its uid and name.
    EXPECT_EQ(recorded(), 2);
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT name FROM [Updates] WHERE uid='p1'")),
              QStringLiteral("Новый справочник"));

    UpdateHostRecorder again;
    // Both uids are now in Updates, so nothing is offered and "Нет обновлений" is shown.
    check(again);
    EXPECT_TRUE(again.questions.isEmpty());
    EXPECT_EQ(again.messages, QStringList{QStringLiteral("Обновление программы|Нет обновлений")});
    EXPECT_EQ(recorded(), 2);
}

// With another key trusted, p1 fails its signature check, so no SQL runs, no Updates row is
// written and the next check offers p1 again.
TEST_F(WebUpdateTest, PackageWithABadSignatureIsRefusedAndOfferedAgain)
{
    start(Server{ProgramBuild(), {}, {QStringLiteral("p1")}});
    trust("other-key.pem");
    UpdateHostRecorder host;
    const WebUpdateResult result = check(host);
    EXPECT_EQ(result.packagesApplied, 0);
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices.first().startsWith(QStringLiteral("Ошибка обновления (подпись)|")));
    EXPECT_TRUE(GetSetting(QStringLiteral("pkg.row")).isEmpty());
    EXPECT_EQ(recorded(), 0);

    UpdateHostRecorder again;
    check(again);
    EXPECT_EQ(again.questions, QStringList{QStringLiteral("Доступны обновления")});
}

TEST_F(WebUpdateTest, WithoutTheUpdatesTablePackagesApplyButAreOfferedAgain)
{
    start(Server{ProgramBuild(), {}, {QStringLiteral("p2")}});
    // With the Updates table gone, p2 still applies, but it cannot be recorded, so it is offered
    // again.
    ExecSQL(QStringLiteral("DROP TABLE [Updates]"));
    UpdateHostRecorder host;
    EXPECT_EQ(check(host).packagesApplied, 1);
    EXPECT_EQ(LoadPrintTemplate(QStringLiteral("NEWFORM")), QByteArray("form bytes"));
    UpdateHostRecorder again;
    check(again);
    EXPECT_EQ(again.questions, QStringList{QStringLiteral("Доступны обновления")});
}

// A same-day check does nothing, and neither does a check made when weblastcheck is one day old. A
// two-day-old date makes the check run and store today. After the first call, weblastcheck already
// holds today and no question was asked.
TEST_F(WebUpdateTest, DailyCheckRunsSilentlyOnlyWhenTheLastCheckIsOlderThanADay)
{
    start(Server{ProgramBuild(), {}, {QStringLiteral("p2")}});
    const auto daily = [this](UpdateHostRecorder &host) {
        return DailyUpdateCheck(host, program(), today());
    };
    UpdateHostRecorder first;
    daily(first);
    EXPECT_TRUE(first.questions.isEmpty());
    EXPECT_EQ(GetSetting(QStringLiteral("weblastcheck")), kToday);

    // One day old is still too recent for the daily check.
    SetSetting(QStringLiteral("weblastcheck"),
               today().addDays(-1).toString(QStringLiteral("yyyyMMdd")));
    UpdateHostRecorder dayAfter;
    daily(dayAfter);
    EXPECT_TRUE(dayAfter.questions.isEmpty());

    // Two days old: the check runs and offers p2.
    SetSetting(QStringLiteral("weblastcheck"),
               today().addDays(-2).toString(QStringLiteral("yyyyMMdd")));
    UpdateHostRecorder twoDays;
    daily(twoDays);
    EXPECT_EQ(twoDays.questions, QStringList{QStringLiteral("Доступны обновления")});
    EXPECT_EQ(GetSetting(QStringLiteral("weblastcheck")), kToday);

    // After a program update (1 January 2010) the next start checks.
    SetSetting(QStringLiteral("weblastcheck"), QStringLiteral("20100101"));
    UpdateHostRecorder afterUpdate;
    daily(afterUpdate);
    EXPECT_TRUE(afterUpdate.messages.isEmpty()); // silent: not even "Нет обновлений"
    EXPECT_EQ(GetSetting(QStringLiteral("weblastcheck")), kToday);
}

TEST_F(WebUpdateTest, UnreachableServerKeepsTheLastCheckDate)
{
    start(Server{});
    // With the simulator stopped, the check fails. The error shows only when the check is not
    // silent, and weblastcheck keeps its earlier value either way.
    m_sim->stop();
    SetSetting(QStringLiteral("weblastcheck"), QStringLiteral("20240101"));
    UpdateHostRecorder host;
    EXPECT_TRUE(check(host).failed);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("ОШИБКА|Ошибка проверки обновления ")});
    UpdateHostRecorder silent;
    EXPECT_TRUE(check(silent, true).failed);
    EXPECT_TRUE(silent.messages.isEmpty());
    EXPECT_EQ(GetSetting(QStringLiteral("weblastcheck")), QStringLiteral("20240101"));
}

// A signature verifies only for the exact bytes and the matching public key. An empty or malformed
// signature fails, as does a malformed public key, and signing with text that is not a key throws
// SignatureError.
TEST(UpdateSignatureTest, VerifiesOnlyTheSignedBytesWithTheRightKey)
{
    const QByteArray key = readFile(keyFile("signing-key.pem"));
    const QString publicKey = PublicKeyOfPrivateKey(key);
    const QString signature = SignUpdateData(key, "data");
    EXPECT_TRUE(VerifyUpdateSignature(publicKey, "data", signature));
    EXPECT_FALSE(VerifyUpdateSignature(publicKey, "datA", signature));
    EXPECT_FALSE(VerifyUpdateSignature(PublicKeyOfPrivateKey(readFile(keyFile("other-key.pem"))),
                                       "data", signature));
    EXPECT_FALSE(VerifyUpdateSignature(publicKey, "data", QString()));
    EXPECT_FALSE(VerifyUpdateSignature(publicKey, "data", QStringLiteral("not base64 !")));
    EXPECT_FALSE(VerifyUpdateSignature(QStringLiteral("short"), "data", signature));
    EXPECT_THROW(SignUpdateData("not a key", "data"), SignatureError);
    // An older signed build cannot pass for a newer one.
    const QString build7 = SignUpdateData(key, ProgramSignedBytes(QStringLiteral("7"), "program"));
    EXPECT_TRUE(VerifyUpdateSignature(publicKey, ProgramSignedBytes(QStringLiteral("7"), "program"),
                                      build7));
    EXPECT_FALSE(VerifyUpdateSignature(publicKey,
                                       ProgramSignedBytes(QStringLiteral("8"), "program"), build7));
    // The signed bytes of a package bind every attribute.
    EXPECT_NE(PackageSignedBytes(QStringLiteral("a"), {}, {}, QStringLiteral("sql"), {}, "x"),
              PackageSignedBytes(QStringLiteral("b"), {}, {}, QStringLiteral("sql"), {}, "x"));
}

} // namespace

// The host reports Stop as soon as busy has been called, so the download is abandoned. One notice
// says the program is unchanged, and no .new or .delete file is left.
TEST_F(WebUpdateTest, StoppedDownloadInstallsNothing)
{
    start(Server{ProgramBuild() + 1, {}, {}});
    struct StoppingHost : UpdateHostRecorder
    {
        QStringList busyTexts;
        // Keeps every busy text; the test expects the download text followed by an empty text.
        void busy(const QString &text) override { busyTexts.append(text); }
        // Stop is pressed while the download runs.
        bool downloadStopped() override { return !busyTexts.isEmpty(); }
    } host;
    const WebUpdateResult result = check(host);
    EXPECT_FALSE(result.programReplaced);
    EXPECT_FALSE(result.failed) << result.error.toStdString();
    EXPECT_EQ(host.busyTexts, (QStringList{QStringLiteral("Загрузка обновления..."), QString()}));
    EXPECT_EQ(host.notices, QStringList{QStringLiteral(
                                "Обновление программы|Загрузка обновления остановлена. "
                                "Программа не изменена.")});
    EXPECT_EQ(readFile(program()), kOldProgram);
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".new")));
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral(".delete")));
}
