/*
 * Sets up the installation a test works in, and lets a test make a table refuse writes. The
 * constructor takes a new database of the PostgreSQL test server when the suite runs on PostgreSQL
 * and a server is available, and otherwise an SQLite file made by CreateInstallation in the
 * temporary folder. Either way it opens it as the program's connection, logs in as Admin with both
 * rights and clears the data pools. The destructor closes the connection and clears the pools
 * before it drops a server database. RefuseWrites and AllowWrites act on Database::current(), so
 * they need an open database, and they pair up by the trigger name both derive from the table.
 */
#include "common/TestInstallation.h"

#include "common/PgServer.h"

#include "app/Installation.h"
#include "app/MainData.h"
#include "data/DataPool.h"
#include "data/Database.h"
#include "data/DbEngine.h"

TestInstallation::TestInstallation(const QStringList &seedFolders)
{
    // instance() is nullptr when no server can run; the installation then falls back to the SQLite
    // file even though PostgreSQL was wanted.
    if (PgTestServer::wanted() && PgTestServer::instance()) {
        m_path = PgTestServer::instance()->createInstallation(seedFolders);
        m_postgres = true;
    } else {
        m_path = m_dir.filePath(QStringLiteral("taliron.db"));
        CreateInstallation(m_path, QStringLiteral("Admin"), QStringLiteral("secret"), seedFolders);
    }
    TData &data = TData::instance();
    data.OpenDatabase(m_path);
    // The whole LoginState is reset first, so rights or a user left in the singleton by an earlier
    // test do not carry over.
    data.login() = LoginState{};
    data.login().CurrentUser = QStringLiteral("Admin");
    data.login().CurrentPassword = QStringLiteral("secret");
    data.login().acPost = true;
    data.login().acSettings = true;
    DataPools().Clear();
}

TestInstallation::~TestInstallation()
{
    // The program's connection goes before the drop, since PostgreSQL will not drop a database
    // that still has connections open.
    TData::instance().CloseDatabase();
    DataPools().Clear();
    if (m_postgres) {
        try {
            PgTestServer::instance()->dropDatabase(m_path);
        } catch (const std::exception &) {
            // The server goes at the end of the run with every database in it.
        }
    }
}

void RefuseWrites(const QString &table, const QString &event, const QString &message,
                  const QString &when)
{
    Database &database = Database::current();
    // The trigger name is refuse_ plus the lower-cased table (Documents gives refuse_documents),
    // and AllowWrites builds the same name to find it.
    const QString name = QStringLiteral("refuse_") + table.toLower();
    // PostgreSQL triggers call a plpgsql function, so one is made that raises the message. Table
    // and condition are lower-cased to match the folded names of unquoted identifiers.
    if (database.engineName() == u"PostgreSQL") {
        database.engine().executeNative(
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$BEGIN RAISE EXCEPTION '%2'; END$$; "
                           "CREATE TRIGGER %1 BEFORE %3 ON %4 FOR EACH ROW %5 EXECUTE FUNCTION "
                           "%1()")
                .arg(name, message, event, table.toLower(),
                     when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when.toLower())));
        return;
    }
    // SQLite puts the RAISE(ABORT) in the trigger body itself and needs no separate function.
    database.executeScript(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT "
                                          "RAISE(ABORT, '%5'); END;")
                               .arg(name, event, table,
                                    when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when,
                                    message));
}

void AllowWrites(const QString &table)
{
    Database &database = Database::current();
    const QString name = QStringLiteral("refuse_") + table.toLower();
    if (database.engineName() == u"PostgreSQL") {
        database.engine().executeNative(
            QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %1()").arg(name, table.toLower()));
        return;
    }
    database.executeScript(QStringLiteral("DROP TRIGGER %1").arg(name));
}

QString testDataPath(const QString &relative)
{
    return QStringLiteral(TALIRON_TEST_DATA_DIR "/") + relative;
}
