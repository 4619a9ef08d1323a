// A session on a PostgreSQL server that outlives what happens to the server:
// the password typed once serving every connection of the session, a server
// restarted under an open session, a connection lost inside a transaction.
#include "app/Installation.h"
#include "common/PgServer.h"
#include "common/TestInstallation.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

qint64 count(Database &database, const QString &sql)
{
    Query query(database, sql);
    query.open();
    return query.field(0).asInteger();
}

// Reads a statement the way a list does: a cursor on a connection of its own.
int listRows(const QString &path, const QString &sql)
{
    auto reader = Database::open(path);
    QueryCursor cursor(*reader, sql, 2);
    QList<QVariant> row;
    int rows = 0;
    while (cursor.next(row))
        ++rows;
    return rows;
}

QString uniqueRole(const char *stem)
{
    static int counter = 0;
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(stem)).arg(getpid()).arg(++counter);
}

} // namespace

TEST(PgSession, ThePasswordTypedOnceServesEveryConnectionOfTheSession)
{
    NEEDS_POSTGRES();
    PgTestServer *server = PgTestServer::instance();
    ASSERT_NE(server, nullptr) << PgTestServer::unavailableReason().toStdString();
    const QString role = uniqueRole("clerk");
    const QString path = server->createPasswordInstallation({}, role, QStringLiteral("Пароль 1"));

    // Without a password the server lets nobody in.
    EXPECT_THROW(Database::open(path), DbConnectionError);

    int asked = 0;
    Database::Options options;
    options.askPassword = [&asked] {
        ++asked;
        return QStringLiteral("Пароль 1");
    };
    auto session = Database::open(path, options);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(count(*session, QStringLiteral("SELECT COUNT(*) FROM Users")), 1);

    // A list and the exchange open connections of their own, asking nobody.
    EXPECT_EQ(listRows(path, QStringLiteral("SELECT * FROM [Users]")), 1);
    {
        auto exchange = Database::open(path);
        Query outbox(*exchange, QStringLiteral("INSERT INTO OutBox (Title, MsgType) VALUES "
                                               "('Платеж', 'PAYMENT.RUR')"));
        outbox.exec();
    }
    EXPECT_EQ(listRows(path, QStringLiteral("SELECT * FROM [v_OutBox]")), 1);
    EXPECT_EQ(asked, 1);

    // A wrong password typed for another session is asked again, not kept.
    const QString other = server->createPasswordInstallation({}, uniqueRole("clerk"),
                                                             QStringLiteral("secret-2"));
    int wrong = 0;
    Database::Options mistyped;
    mistyped.askPassword = [&wrong] { return ++wrong == 1 ? QStringLiteral("x") : QString(); };
    EXPECT_THROW(Database::open(other, mistyped), DbConnectionError);
    EXPECT_THROW(Database::open(other), DbConnectionError);
}

TEST(PgSession, TheNextCommandAfterAServerRestartWorks)
{
    NEEDS_POSTGRES();
    QString reason;
    std::unique_ptr<PgTestServer> server = PgTestServer::startOwn(&reason);
    if (!server)
        GTEST_SKIP() << reason.toStdString();
    const QString path = server->createInstallation({});
    auto session = Database::open(path);
    auto list = Database::open(path); // a list's own connection, idle meanwhile
    EXPECT_EQ(count(*session, QStringLiteral("SELECT COUNT(*) FROM Users")), 1);
    EXPECT_EQ(count(*list, QStringLiteral("SELECT COUNT(*) FROM Users")), 1);

    ASSERT_TRUE(server->halt());
    // While the server is away: one Russian sentence, libpq's text below it.
    try {
        count(*session, QStringLiteral("SELECT COUNT(*) FROM Users"));
        ADD_FAILURE() << "a statement ran with the server stopped";
    } catch (const DbConnectionError &e) {
        EXPECT_TRUE(e.sentence().startsWith(QStringLiteral("Нет связи с сервером базы данных.")))
            << e.sentence().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << e.message().toStdString();
    }
    ASSERT_TRUE(server->resume());

    // The next command on either connection opens it again and runs.
    EXPECT_EQ(count(*session, QStringLiteral("SELECT COUNT(*) FROM Users")), 1);
    EXPECT_EQ(count(*list, QStringLiteral("SELECT COUNT(*) FROM Users")), 1);
    {
        DbTransaction transaction(*session);
        Query(*session, QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                                       "('40702810900000000001')"))
            .exec();
        transaction.commit();
    }
    // A restart while nobody was looking: the next command still runs.
    ASSERT_TRUE(server->halt());
    ASSERT_TRUE(server->resume());
    EXPECT_EQ(count(*session, QStringLiteral("SELECT COUNT(*) FROM Accounts")), 1);
    EXPECT_EQ(listRows(path, QStringLiteral("SELECT * FROM v_Accounts")), 1);
}

TEST(PgSession, AConnectionLostInsideATransactionWritesNothingOfIt)
{
    NEEDS_POSTGRES();
    TestInstallation installation;
    Database &session = Database::current();
    const qint64 backend = count(session, QStringLiteral("SELECT pg_backend_pid()"));
    {
        DbTransaction transaction(session);
        Query(session, QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                                      "('40702810900000000001')"))
            .exec();
        // The server ends the connection in the middle of the operation.
        PgTestServer::instance()->admin(
            QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
        try {
            Query(session, QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                                          "('40702810900000000002')"))
                .exec();
            ADD_FAILURE() << "a statement ran on a connection the server ended";
        } catch (const DbConnectionError &e) {
            EXPECT_EQ(e.sentence(), QStringLiteral("Связь с сервером базы данных прервалась. "
                                                   "Начатая операция отменена, ничего из нее не "
                                                   "записано."));
        }
        // What follows in the same operation is not written on its own either.
        EXPECT_THROW(Query(session, QStringLiteral("INSERT INTO Accounts (Designation) VALUES "
                                                   "('40702810900000000003')"))
                         .exec(),
                     DbConnectionError);
        EXPECT_THROW(transaction.commit(), DbConnectionError);
    }
    // The next command opens the connection again; nothing of the operation stands.
    EXPECT_EQ(count(session, QStringLiteral("SELECT COUNT(*) FROM Accounts")), 0);
    EXPECT_NE(count(session, QStringLiteral("SELECT pg_backend_pid()")), backend);
}
