/*
 * Provides PostgreSQL databases to tests. It either reuses a server already answering in the
 * socket folder named by TALIRON_TEST_PG, or it initialises and starts a private one in a new /tmp
 * folder, reachable only through a Unix socket there. instance() creates that shared server at
 * most once per process, and the holder's static lifetime stops an owned server at exit.
 * Installations are copied from template databases cached by a hash of the schema and seed files,
 * so each is built once per server and later tests get a quick copy. Server programs run through
 * runProgram, as the postgres user when the process is root.
 */
#include "common/PgServer.h"

#include "app/Installation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>

#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This is the superuser role initdb creates; every connection string logs in as it, with trust
// authentication.
const char *const kUser = "taliron_test";
// Set only when instance() fails to start its own server, and read back by unavailableReason().
QString g_reason;

// Runs a program and waits for it; its output goes to the log file given.
int runProgram(const QStringList &arguments, const QString &log = {})
{
    // The QByteArrays must outlive argv, whose pointers point into them, and execvp needs the null
    // at the end.
    std::vector<QByteArray> args;
    for (const QString &a : arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray logFile = QFile::encodeName(log.isEmpty() ? QStringLiteral("/dev/null") : log);
    // Whatever waits in the buffers would be written again by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    // In the child, stdout is appended to the log, stderr joins it, and stdin reads /dev/null, so
    // a program that asks for input gets end of file.
    if (pid == 0) {
        if (FILE *out = std::freopen(logFile.constData(), "a", stdout))
            (void)out;
        dup2(fileno(stdout), fileno(stderr));
        std::freopen("/dev/null", "r", stdin);
        execvp(argv[0], argv.data());
        // Reached only when exec fails; _exit skips the atexit handlers and the stdio buffers
        // copied from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Returns -1 when fork fails or the program ends by a signal; otherwise its exit status, which
    // is 127 when it could not be run.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the highest numbered folder holding both initdb and pg_ctl. Names are compared as
// numbers, so 10 is tried before 9, and names that are not numbers count as 0 and are tried last.
// Empty when no folder qualifies.
QString serverBinDir()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    return {};
}

// The command line that runs a server program as the user the server runs as.
QStringList asServerUser(const QStringList &command)
{
    // PostgreSQL's programs refuse to run as root, so as root they run as postgres through
    // runuser.
    if (geteuid() != 0)
        return command;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                       QStringLiteral("--")} +
           command;
}

// A host that is a folder makes libpq use the Unix socket in it. The function is true only when
// the server accepts connections within five seconds.
bool serverAnswers(const QString &folder)
{
    const QByteArray info =
        QStringLiteral("host=%1 dbname=postgres user=%2 connect_timeout=5")
            .arg(folder, QLatin1String(kUser))
            .toUtf8();
    return PQping(info.constData()) == PQPING_OK;
}

} // namespace

// Lives for the whole process; tried makes instance() attempt the server once, whether or not that
// worked.
struct PgTestServerHolder
{
    std::unique_ptr<PgTestServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    bool tried = false;
    ~PgTestServerHolder()
    {
        // The server is reset first: its destructor stops it and removes the folder, which dir was
        // told not to remove itself.
        server.reset();
        dir.reset();
    }
};

static PgTestServerHolder &holder()
{
    static PgTestServerHolder h;
    return h;
}

bool PgTestServer::wanted()
{
    return !qEnvironmentVariableIsEmpty("TALIRON_TEST_PG");
}

QString PgTestServer::unavailableReason()
{
    return g_reason;
}

// Only a server this process started is stopped; a shared one keeps running.
PgTestServer::~PgTestServer()
{
    if (m_owned)
        stop(m_folder);
}

PgTestServer *PgTestServer::instance()
{
    // After the first call, the same pointer (or null) comes back without another attempt.
    PgTestServerHolder &h = holder();
    if (h.tried)
        return h.server.get();
    h.tried = true;
    const QString shared = qEnvironmentVariable("TALIRON_TEST_PG");
    // An empty value, "private", or a folder where nothing answers all lead to starting a private
    // server.
    if (!shared.isEmpty() && shared != u"private" && serverAnswers(shared)) {
        h.server.reset(new PgTestServer(shared, false));
        return h.server.get();
    }
    h.dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/taliron-pg-XXXXXX"));
    h.dir->setAutoRemove(false); // stop() removes it, also as the server's user
    QString error;
    if (!start(h.dir->path(), &error)) {
        g_reason = error;
        return nullptr;
    }
    h.server.reset(new PgTestServer(h.dir->path(), true));
    return h.server.get();
}

bool PgTestServer::start(const QString &folder, QString *error)
{
    const QString bin = serverBinDir();
    if (bin.isEmpty()) {
        *error = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql "
                                "(Debian package postgresql); the PostgreSQL variants are skipped");
        return false;
    }
    if (geteuid() == 0 && !getpwnam("postgres")) {
        *error = QStringLiteral("running as root and there is no user \"postgres\" to run the "
                                "server as; the PostgreSQL variants are skipped");
        return false;
    }
    // Any server left in the folder is stopped and the folder wiped first, then it is recreated
    // with access for the owner only.
    stop(folder);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
    if (geteuid() == 0) {
        const passwd *pw = getpwnam("postgres");
        // As root, the folder is given to postgres, the user initdb and the server run as, so they
        // can write in it.
        if (chown(QFile::encodeName(folder).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            *error = QStringLiteral("cannot give %1 to the user postgres").arg(folder);
            return false;
        }
    }
    const QString data = folder + QStringLiteral("/data");
    const QString log = folder + QStringLiteral("/server.log");
    // Uses trust authentication, UTF8 and the C.UTF-8 locale, and --no-sync skips flushing to
    // disk. As root no log is given: the child would open server.log as root before runuser, and
    // the file would then belong to root when pg_ctl, running as postgres, appends to it.
    if (runProgram(asServerUser({bin + QStringLiteral("/initdb"), QStringLiteral("-D"), data,
                                 QStringLiteral("-U"), QLatin1String(kUser), QStringLiteral("-A"),
                                 QStringLiteral("trust"), QStringLiteral("-E"),
                                 QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                                 QStringLiteral("--no-sync")}),
                   geteuid() == 0 ? QString() : log) != 0) {
        *error = QStringLiteral("initdb failed in ") + folder;
        return false;
    }
    return launch(folder, error);
}

bool PgTestServer::launch(const QString &folder, QString *error)
{
    const QString data = folder + QStringLiteral("/data");
    const QString log = folder + QStringLiteral("/server.log");
    // No TCP listening, the socket in the folder itself, durability settings off, and room for 200
    // connections from parallel test processes.
    const QString options =
        QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c fsync=off "
                       "-c synchronous_commit=off -c full_page_writes=off -c max_connections=200")
            .arg(folder);
    // -w makes pg_ctl wait for startup, and the ping then confirms the socket answers for kUser.
    if (runProgram(asServerUser({serverBinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                                 data, QStringLiteral("-l"), log, QStringLiteral("-w"),
                                 QStringLiteral("-o"), options, QStringLiteral("start")})) != 0 ||
        !serverAnswers(folder)) {
        *error = QStringLiteral("the PostgreSQL server did not start; see ") + log;
        return false;
    }
    return true;
}

// Starts a server of the caller's own, apart from the shared one; it is owned, so its destructor
// stops it and removes its folder.
std::unique_ptr<PgTestServer> PgTestServer::startOwn(QString *error)
{
    QTemporaryDir dir(QStringLiteral("/tmp/taliron-pg-XXXXXX"));
    dir.setAutoRemove(false); // stop() removes it, also as the server's user
    if (!dir.isValid() || !start(dir.path(), error))
        return nullptr;
    return std::unique_ptr<PgTestServer>(new PgTestServer(dir.path(), true));
}

// A fast stop that keeps the data folder, so resume() can start the same cluster again through
// launch() without running initdb.
bool PgTestServer::halt()
{
    return runProgram(asServerUser({serverBinDir() + QStringLiteral("/pg_ctl"),
                                    QStringLiteral("-D"), m_folder + QStringLiteral("/data"),
                                    QStringLiteral("-m"), QStringLiteral("fast"),
                                    QStringLiteral("-w"), QStringLiteral("stop")})) == 0;
}

bool PgTestServer::resume()
{
    QString error;
    return launch(m_folder, &error);
}

QString PgTestServer::createPasswordInstallation(const QStringList &seedFolders,
                                                 const QString &role, const QString &password)
{
    const QString database = createInstallation(seedFolders);
    // Takes the database name out of the connection string: for "host=/tmp/x dbname=t_7_2 user=u"
    // it is t_7_2.
    const QString name = database.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    // Stored as a SCRAM secret (the server's default), which the line below asks for.
    admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password));
    admin(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(name, role));
    // The installation's tables were made by the test user: the role may use them.
    PGconn *conn = PQconnectdb(connectionString(name).toUtf8().constData());
    // Connects to the installation's own database, because grants on a schema and its tables hold
    // only within that database.
    PQclear(PQexec(conn, QStringLiteral("GRANT ALL ON SCHEMA public TO %1; GRANT ALL ON ALL "
                                        "TABLES IN SCHEMA public TO %1; GRANT ALL ON ALL "
                                        "SEQUENCES IN SCHEMA public TO %1")
                             .arg(role)
                             .toUtf8()
                             .constData()));
    PQfinish(conn);
    // The role logs in with its password; every other connection stays
    // trusted. One test process at a time rewrites the file.
    QLockFile editing(m_folder + QStringLiteral("/pg_hba.lock"));
    editing.lock();
    const QString hba = m_folder + QStringLiteral("/data/pg_hba.conf");
    QFile file(hba);
    file.open(QIODevice::ReadOnly);
    const QByteArray rest = file.readAll();
    file.close();
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The new line goes first because the first matching pg_hba.conf line decides how a connection
    // authenticates.
    file.write(QStringLiteral("local all %1 scram-sha-256\n").arg(role).toUtf8() + rest);
    file.close();
    // The reload is requested while the lock is still held, so no other process rewrites the file
    // in between.
    admin(QStringLiteral("SELECT pg_reload_conf()"));
    editing.unlock();
    // The reload is read by the server's main process a moment later.
    for (int attempt = 0; attempt < 50; ++attempt) {
        PGconn *probe = PQconnectdb(
            QStringLiteral("host=%1 dbname=%2 user=%3").arg(m_folder, name, role).toUtf8().constData());
        const bool asks = PQconnectionNeedsPassword(probe);
        PQfinish(probe);
        if (asks)
            break;
        QThread::msleep(50);
    }
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(m_folder, name, role);
}

void PgTestServer::stop(const QString &folder)
{
    const QString data = folder + QStringLiteral("/data");
    const QString bin = serverBinDir();
    // pg_ctl runs only when a postmaster.pid shows a server may be running; the folder is removed
    // whenever it exists.
    if (!bin.isEmpty() && QFileInfo::exists(data + QStringLiteral("/postmaster.pid")))
        runProgram(asServerUser({bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data,
                                 QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                 QStringLiteral("stop")}));
    if (QFileInfo::exists(folder))
        QDir(folder).removeRecursively();
}

QString PgTestServer::connectionString(const QString &database) const
{
    return QStringLiteral("host=%1 dbname=%2 user=%3")
        .arg(m_folder, database, QLatin1String(kUser));
}

// Each call opens its own connection to the postgres database and closes it again.
void PgTestServer::admin(const QString &sql) const
{
    // CREATE DATABASE from a template fails while another session copies
    // the same template at that instant: tried again.
    for (int attempt = 0;; ++attempt) {
        PGconn *conn = PQconnectdb(connectionString(QStringLiteral("postgres")).toUtf8().constData());
        PGresult *res = PQexec(conn, sql.toUtf8().constData());
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK ||
                        PQresultStatus(res) == PGRES_TUPLES_OK;
        const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQclear(res);
        PQfinish(conn);
        if (ok)
            return;
        // Only the busy-template error is retried, for up to 51 runs 100 ms apart. Any other
        // failure, or the last retry, throws with the server's message and the statement.
        if (attempt >= 50 || !text.contains(QStringLiteral("being accessed by other users")))
            throw std::runtime_error((text + QStringLiteral(": ") + sql).toStdString());
        QThread::msleep(100);
    }
}

QString PgTestServer::newName() const
{
    // The process id plus a per-process counter, as in t_4711_0 and t_4711_1, so processes sharing
    // a server never pick the same name.
    static std::atomic<int> counter{0};
    return QStringLiteral("t_%1_%2").arg(getpid()).arg(counter++);
}

QString PgTestServer::createDatabase()
{
    const QString name = newName();
    admin(QStringLiteral("CREATE DATABASE %1").arg(name));
    return connectionString(name);
}

QString PgTestServer::createInstallation(const QStringList &seedFolders)
{
    QFile schema(QStringLiteral(":/db/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    // The template is named by the first 16 hex digits of a SHA-1 over the schema and, for each
    // seed folder, its path and each file's path, size and modification time.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(schema.readAll());
    // The seed as it is now: a folder the build fills later makes another template.
    for (const QString &folder : seedFolders) {
        hash.addData(folder.toUtf8());
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            hash.addData(QStringLiteral("%1 %2 %3")
                             .arg(file.filePath())
                             .arg(file.size())
                             .arg(file.lastModified().toMSecsSinceEpoch())
                             .toUtf8());
        }
    }
    const QString templateName =
        QStringLiteral("tpl_") + QString::fromLatin1(hash.result().toHex().left(16));

    // One process builds a template at a time; the others wait for it.
    PGconn *lock = PQconnectdb(connectionString(QStringLiteral("postgres")).toUtf8().constData());
    // A session advisory lock, held until PQfinish ends this connection; it also covers the
    // existence check, so two processes never both build the same template.
    PQclear(PQexec(lock, "SELECT pg_advisory_lock(4242)"));
    const QByteArray name = templateName.toUtf8();
    const char *values[] = {name.constData()};
    PGresult *found = PQexecParams(lock, "SELECT 1 FROM pg_database WHERE datname = $1", 1,
                                   nullptr, values, nullptr, nullptr, 0);
    const bool exists = PQntuples(found) > 0;
    PQclear(found);
    if (!exists) {
        try {
            const QString building = newName();
            // The database is built under a throwaway name and renamed only when complete, so the
            // template name never refers to a half-built database.
            admin(QStringLiteral("CREATE DATABASE %1").arg(building));
            CreateInstallation(connectionString(building), QStringLiteral("Admin"),
                               QStringLiteral("secret"), seedFolders);
            // The program keeps closed connections for later use: ended here.
            admin(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                 "datname = '%1'")
                      .arg(building));
            // Renaming a database, and later copying it as a template, both require that no
            // session is connected to it.
            admin(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, templateName));
        } catch (...) {
            // The lock connection is closed before rethrowing, which releases the lock for waiting
            // processes.
            PQfinish(lock);
            throw;
        }
    }
    PQfinish(lock);
    const QString copy = newName();
    // The copy is made after the lock is released; admin() retries it while another copy of the
    // same template is running.
    admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(copy, templateName));
    return connectionString(copy);
}

void PgTestServer::dropDatabase(const QString &connectionString)
{
    // The name runs from after dbname= to the next blank; a string with no dbname= drops nothing.
    const qsizetype at = connectionString.indexOf(QStringLiteral("dbname="));
    if (at < 0)
        return;
    const QString name = connectionString.mid(at + 7).section(QLatin1Char(' '), 0, 0);
    // IF EXISTS tolerates a database that is already gone, and FORCE drops it even while sessions
    // are still open.
    admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}
