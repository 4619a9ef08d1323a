// Test entry of every suite: a headless application (a QApplication for the
// window suites, built with TALIRON_TEST_WIDGETS), per-run user settings.
#include "common/PgServer.h"
#include "data/ProgramConfig.h"

#ifdef TALIRON_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Skips every test of a PostgreSQL run that finds no server to run.
class NoPostgres : public ::testing::Environment
{
public:
    void SetUp() override { GTEST_SKIP() << PgTestServer::unavailableReason().toStdString(); }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareHeadlessGui();
    TestApplication app(argc, argv);
    // Window settings and other per-user files go to a folder of the run.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    if (PgTestServer::wanted() && !PgTestServer::instance())
        ::testing::AddGlobalTestEnvironment(new NoPostgres);
    return RUN_ALL_TESTS();
}
