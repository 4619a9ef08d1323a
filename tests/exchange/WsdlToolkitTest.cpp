// An independent SOAP toolkit (the npm package `soap`) builds a client from
// the simulator's service description and talks to it. Skipped when node or
// the toolkit is not installed (tools/banksim/wsdl-check/install.sh).
#include "SourceDir.h"
#include "BankSimProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

// The toolkit is run as node on check.js in the wsdl-check folder, and it prints one JSON object;
// each key checked below holds the result of one step of its conversation with the simulator.
TEST(WsdlToolkit, GeneratedClientCallsTheService)
{
    // findExecutable gives an empty string when node is not on the search path, and the skip
    // condition below relies on that.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString folder = QStringLiteral(TALIRON_SOURCE_DIR "/tools/banksim/wsdl-check");
    if (node.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/node_modules/soap")))
        GTEST_SKIP()
            << "node or the soap toolkit is missing; run tools/banksim/wsdl-check/install.sh";

    banksim::BankSimProcess sim;
    ASSERT_NE(sim.port(), 0);
    // A notice is queued for client A before the toolkit runs, so listing the messages for reading
    // must find exactly one.
    sim.control(QStringLiteral("notice"),
                {{QStringLiteral("netuid"), banksim::kClientA},
                 {QStringLiteral("text"), QStringLiteral("notice for the toolkit")}});
    QProcess process;
    process.setWorkingDirectory(folder);
    // The endpoint with "?wsdl" appended is where the toolkit fetches the service description. The
    // remaining arguments are client A's login, password and SMS code.
    process.start(node, {QStringLiteral("check.js"), sim.endpoint() + QStringLiteral("?wsdl"),
                         banksim::kClientA, banksim::kPassA, banksim::kSmsCode});
    // The test waits up to 60 seconds. On a timeout the process is killed and given 5 more seconds
    // to end, so it does not outlive the test.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        FAIL() << "the toolkit did not finish";
    }
    // On a nonzero exit, the toolkit's standard error is printed with the failure.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    // If the output is not a JSON object, object() is empty, and every expectation below fails on
    // its default value.
    const QJsonObject out = QJsonDocument::fromJson(process.readAllStandardOutput()).object();

    EXPECT_EQ(out.value(QStringLiteral("operations")).toArray().size(), 17);
    EXPECT_EQ(out.value(QStringLiteral("ver")).toString(), QStringLiteral("taliron-banksim 1.0"));
    EXPECT_EQ(out.value(QStringLiteral("ip")).toString(), QStringLiteral("127.0.0.1"));
    // A default of -99 means a missing key can never pass as a zero result code.
    EXPECT_EQ(out.value(QStringLiteral("requestsession")).toInt(-99), 0);
    EXPECT_EQ(out.value(QStringLiteral("opensession")).toInt(-99), 0);
    EXPECT_EQ(out.value(QStringLiteral("write")).toInt(-99), 0);
    EXPECT_FALSE(out.value(QStringLiteral("reply")).toString().isEmpty());
    // The notice queued for the test is listed, read and confirmed.
    EXPECT_EQ(out.value(QStringLiteral("listforread")).toInt(-99), 1);
    EXPECT_EQ(out.value(QStringLiteral("read")).toInt(-99), 0);
    EXPECT_TRUE(out.value(QStringLiteral("message"))
                    .toString()
                    .contains(QStringLiteral("notice for the toolkit")));
    EXPECT_EQ(out.value(QStringLiteral("confirm")).toInt(-99), 0);
    EXPECT_EQ(out.value(QStringLiteral("readcount")).toInt(-99), 0);
    // Here the default is 0, so a missing "wrong" key fails too. The call reported under that key
    // must return a negative code.
    EXPECT_LT(out.value(QStringLiteral("wrong")).toInt(0), 0);
}
