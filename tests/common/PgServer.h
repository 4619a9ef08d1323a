#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// A private PostgreSQL server for a test run: initdb and pg_ctl of the
// installed server in a folder of its own, listening on a Unix socket in that
// folder only (no TCP), trusting the local user "taliron_test". The server
// refuses to run as root, so under root it runs as the "postgres" user
// (runuser), who is given the folder.
//
// The suites run on PostgreSQL when TALIRON_TEST_PG is set: to the folder of
// a server the test run started (ctest's pg_server_start, which
// `taliron-test-pgserver start FOLDER` is), or to "private" for a server of
// this process alone, stopped when the process ends.
class PgTestServer
{
public:
    // Whether the suites of this process run on PostgreSQL.
    static bool wanted();
    // The server of this process, started when first asked; nullptr when
    // none can run (unavailableReason() tells why).
    static PgTestServer *instance();
    static QString unavailableReason();

    // Starts a server in folder (made afresh); false with the reason.
    static bool start(const QString &folder, QString *error);
    // A server of the caller's own in a new folder (one a test may stop and
    // start again without disturbing the other tests), stopped and removed
    // when it is destroyed; nullptr with the reason when none can run.
    static std::unique_ptr<PgTestServer> startOwn(QString *error);
    // Stops the server and starts it again in its folder, keeping its data:
    // the connections of the programs are ended as by a restart.
    bool halt();
    bool resume();
    // Stops the server of folder and removes the folder.
    static void stop(const QString &folder);

    QString folder() const { return m_folder; }
    // The connection string of a database of this server.
    QString connectionString(const QString &database) const;
    // A new database holding an installation made from the schema and the
    // given seed folders (user "Admin", password "secret", both rights);
    // the installation is built once per seed set and copied from then on.
    QString createInstallation(const QStringList &seedFolders);
    // A new empty database; returns its connection string.
    QString createDatabase();
    void dropDatabase(const QString &connectionString);
    // A new role that logs in with a password only (the server asks for it
    // on every connection; the trusted test user is not used), owning a new
    // installation made from the seed folders; returns its connection string.
    QString createPasswordInstallation(const QStringList &seedFolders, const QString &role,
                                       const QString &password);
    // Runs a statement as the server's administrator.
    void admin(const QString &sql) const;

    ~PgTestServer();

private:
    explicit PgTestServer(const QString &folder, bool owned) : m_folder(folder), m_owned(owned) {}
    friend struct PgTestServerHolder;
    // Starts the server of an initialised folder.
    static bool launch(const QString &folder, QString *error);
    QString newName() const;

    QString m_folder;
    bool m_owned;
};
