// Starts or stops the PostgreSQL server a test run shares (ctest's
// pg_server_start and pg_server_stop): taliron-test-pgserver start|stop FOLDER.
// Without the server programs it says so and succeeds: the suites then skip
// their PostgreSQL variants.
#include "common/PgServer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != u"start" && args[1] != u"stop")) {
        std::fputs("usage: taliron-test-pgserver start|stop FOLDER\n", stderr);
        return 2;
    }
    if (args[1] == u"stop") {
        PgTestServer::stop(args[2]);
        return 0;
    }
    QString error;
    if (!PgTestServer::start(args[2], &error))
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    else
        std::printf("PostgreSQL server for the tests in %s\n", args[2].toUtf8().constData());
    return 0;
}
