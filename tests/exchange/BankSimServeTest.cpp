// The simulator's other servers: the update server and the directory
// download location, served from the configured folders; the control API's
// refusals.
#include "BankSimProcess.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

// Each test gets its own simulator, whose [serve] section points the update server and the
// directory location at the test-data folders.
class BankSimServeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimOptions options;
        options.extraIni =
            QStringLiteral("[serve]\nupdate_folder=" TALIRON_TEST_DATA_DIR "/banksim/update\n"
                           "directory_folder=" TALIRON_TEST_DATA_DIR "/banksim/directory\n");
        // Created here, once the options are built, and stopped when the fixture and its
        // unique_ptr go.
        sim = std::make_unique<BankSimProcess>(options);
        // The constructor's ASSERTs cannot end SetUp, so the port is checked here.
        ASSERT_NE(sim->port(), 0);
    }

    // The attributes of the first element of that name.
    static QXmlStreamAttributes attributesOf(const QByteArray &xml, const QString &element,
                                             QString *text = nullptr)
    {
        // Scans start elements up to the first one with the name. Attributes are copied before
        // readElementText moves past the element. Returns empty attributes when nothing matches or
        // the XML is broken.
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element) {
                const QXmlStreamAttributes attributes = reader.attributes();
                if (text)
                    *text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                return attributes;
            }
        }
        return {};
    }

    std::unique_ptr<BankSimProcess> sim;
};

} // namespace

TEST_F(BankSimServeTest, ProgramBuildWithTheDigestOfItsFile)
{
    // version.aspx gives the build, its file, and an upper-case hex MD5. The file is fetched and
    // hashed here to compare them.
    const auto [status, version] = sim->http(QStringLiteral("/webupdate/version.aspx"));
    ASSERT_EQ(status, 200);
    const QXmlStreamAttributes build = attributesOf(version, QStringLiteral("taliron7"));
    EXPECT_EQ(build.value(QStringLiteral("build")).toInt(), 7);
    const QString file = build.value(QStringLiteral("file")).toString();
    const auto [fileStatus, program] = sim->http(QStringLiteral("/webupdate/") + file);
    ASSERT_EQ(fileStatus, 200);
    EXPECT_EQ(build.value(QStringLiteral("md5")).toString(),
              QString::fromLatin1(
                  QCryptographicHash::hash(program, QCryptographicHash::Md5).toHex().toUpper()));
    // A known version gets one CR LF line back, while an unknown version gets an empty body.
    EXPECT_EQ(sim->http(QStringLiteral("/webupdate/hash.aspx?3.0.0.1")).second,
              QByteArray("taliron 3.0.0.7 A1B2C3\r\n"));
    EXPECT_TRUE(sim->http(QStringLiteral("/webupdate/hash.aspx?9.9.9.9")).second.isEmpty());
}

TEST_F(BankSimServeTest, PackagesListedAndDownloaded)
{
    const QByteArray list = sim->http(QStringLiteral("/webupdate/updlist.aspx?a")).second;
    QXmlStreamReader reader(list);
    QStringList uids;
    // Tracks nesting so that only children of the root element, at depth 2, add a uid. For root >
    // package > x, depth goes 1, 2, 3, and x is skipped.
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth == 2)
            uids.append(reader.attributes().value(QStringLiteral("uid")).toString());
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    EXPECT_EQ(uids, (QStringList{QStringLiteral("p001"), QStringLiteral("p002")}));

    QString data;
    const QXmlStreamAttributes sql =
        attributesOf(sim->http(QStringLiteral("/webupdate/downloadupd.aspx?p001")).second,
                     QStringLiteral("package"), &data);
    EXPECT_EQ(sql.value(QStringLiteral("uid")), QStringLiteral("p001"));
    EXPECT_EQ(sql.value(QStringLiteral("dbver")).toInt(), 5);
    EXPECT_EQ(sql.value(QStringLiteral("datatype")), QStringLiteral("sql"));
    // The package text is base64 of an SQL script.
    EXPECT_EQ(QByteArray::fromBase64(data.toLatin1()),
              QByteArray("UPDATE Settings SET [Value]='1' WHERE [Key]='X';\n"));
    const QXmlStreamAttributes fsh =
        attributesOf(sim->http(QStringLiteral("/webupdate/downloadupd.aspx?p002")).second,
                     QStringLiteral("package"));
    EXPECT_EQ(fsh.value(QStringLiteral("dbver")).toInt(), 0);
    EXPECT_EQ(fsh.value(QStringLiteral("file")), QStringLiteral("PAYMENT"));
    // An unknown package uid gives an empty body.
    EXPECT_TRUE(sim->http(QStringLiteral("/webupdate/downloadupd.aspx?p999")).second.isEmpty());
}

TEST_F(BankSimServeTest, FilesOutsideTheServedFoldersAreNotFound)
{
    // Each of these must give 404: climbing out with .., with encoded dots, or through another
    // served folder; a missing file; a day other than the published one; a file name with a short
    // date; an unknown path.
    const char *paths[] = {"/webupdate/../bank.ini",
                           "/webupdate/%2e%2e/%2e%2e/banksim/update/update.ini",
                           "/webupdate/files/../../directory/20240304ED01OSBR.zip",
                           "/webupdate/nothing.bin",
                           "/vfs/mcirabis/biknew/20240305ED01OSBR.zip",
                           "/vfs/mcirabis/biknew/../update/update.ini",
                           "/vfs/mcirabis/biknew/2024030ED01OSBR.zip",
                           "/elsewhere"};
    for (const char *path : paths)
        EXPECT_EQ(sim->http(QString::fromLatin1(path)).first, 404) << path;
}

TEST_F(BankSimServeTest, DirectoryArchiveOfAPublishedDay)
{
    const auto [status, body] =
        sim->http(QStringLiteral("/vfs/mcirabis/biknew/20240304ED01OSBR.zip"));
    EXPECT_EQ(status, 200);
    // A zip archive begins with the local file header signature PK\3\4.
    EXPECT_TRUE(body.startsWith("PK\003\004"));
}

TEST_F(BankSimServeTest, ControlApiRefusesWhatItCannotDo)
{
    // An unknown fault mode, an unknown client and a zero amount are refused with 400. An unknown
    // control path gives 404.
    EXPECT_EQ(sim->http(QStringLiteral("/sim/fault"), "POST", R"({"mode":"explode"})").first, 400);
    EXPECT_EQ(
        sim->http(QStringLiteral("/sim/letter"), "POST", R"({"netuid":"nobody","text":"x"})").first,
        400);
    EXPECT_EQ(sim->http(QStringLiteral("/sim/credit"), "POST",
                        R"({"account":"40702810600000000001","amount":0})")
                  .first,
              400);
    EXPECT_EQ(sim->http(QStringLiteral("/sim/nothing"), "POST", "{}").first, 404);
}
