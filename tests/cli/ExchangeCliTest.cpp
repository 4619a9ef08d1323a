// The road of a payment order from the command line: a new installation
// configured with the bank's file, a payment order queued, sent with the SMS
// code, executed by the bank, and its status, statement and balance back.
#include "exchange/BankSimProcess.h"
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"
#include "common/TestInstallation.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QStringDecoder>
#include <QSet>
#include <QProcess>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <memory>
#include <vector>

using namespace banksim;

namespace {

// Fixture for one installation per test: a temporary folder, a bank simulator, a database with an
// administrator, and the bank's configuration and bank directory loaded. The helpers below run
// taliron-cli as a separate process for each command and read results back through its sql
// command. Nothing is shared between tests.
struct ExchangeCli : ::testing::Test
{
    // Declared first on purpose: members are initialized in declaration order, and clientIni,
    // database and password all take paths inside this folder.
    QTemporaryDir dir;
    QString clientIni = dir.filePath(QStringLiteral("taliron.ini"));
    // The simulator gets "--client-config", kClientA and clientIni, the same path SetUp hands to
    // load-config. The installation is therefore set up from what the simulator is given, not from
    // a fixed file.
    BankSimProcess sim{SimOptions{-1, 300, {}, {},
                                  {QStringLiteral("--client-config"), kClientA, clientIni}}};
    // Must stay above db, which copies its path during construction.
    TestDatabasePath database{dir.path()};
    QString db = database.path();
    QString password = dir.filePath(QStringLiteral("pw"));
    // Empty until the first newPayment call fills it. Tests that pass it directly, such as
    // export-statement-1c, must create a payment first.
    QString accountId;

    // The steps depend on each other: init-db reads the password file written first, and the later
    // commands use the database init-db creates. An ASSERT failing here stops the test before its
    // body runs.
    void SetUp() override
    {
        QFile file(password);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("s3cret\n");
        file.close();
        // The administrator "Admin" is created with the password from the file. Every later
        // command that passes --user Admin reuses that file.
        ASSERT_EQ(runCliTrimmed({QStringLiteral("init-db"), db, QStringLiteral("--admin"),
                          QStringLiteral("Admin"), QStringLiteral("--password-file"), password})
                      .code,
                  0);
        const CliResult load =
            runCliTrimmed({QStringLiteral("load-config"), QStringLiteral("--db"), db, clientIni});
        ASSERT_EQ(load.code, 0) << load.err.toStdString();
        // The bank directory, so the order's checks know the beneficiary's bank.
        const CliResult directory = runCliTrimmed(
            {QStringLiteral("bnkseek"), QStringLiteral("import"), QStringLiteral("--db"), db,
             testDataPath(QStringLiteral("ed807/20230518_ED807_full.xml"))});
        ASSERT_EQ(directory.code, 0) << directory.err.toStdString();
    }

    // Runs one query through the command line and returns everything after the first output line.
    // A one-value query such as COUNT(*) can then be compared directly with a string like "0". A
    // query with several rows returns them still joined by newlines.
    QString sql(const QString &statement)
    {
        const CliResult result = runCliTrimmed({QStringLiteral("sql"), QStringLiteral("--db"), db, statement});
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        // A failed query still returns its text; the EXPECT above only records the failure.
        return result.out.section(QLatin1Char('\n'), 1);
    }

    // One exchange session that the caller waits for. --no-pause is always passed, so no session
    // started here waits between sending and receiving. Extra flags, such as --send or --sms-code,
    // come from more.
    CliResult exchange(const QStringList &more)
    {
        return runCliTrimmed(QStringList{QStringLiteral("exchange"), QStringLiteral("--db"), db,
                                  QStringLiteral("--user"), QStringLiteral("Admin"),
                                  QStringLiteral("--password-file"), password,
                                  QStringLiteral("--no-pause")} +
                      more);
    }

    // A payment order made with "document new" as a user would; its ID.
    QString newPayment(int number, const QString &amount)
    {
        // Looked up once per test and cached. The designation is spliced into the SQL between
        // single quotes.
        if (accountId.isEmpty())
            accountId = sql(QStringLiteral("SELECT ID FROM Accounts WHERE Designation='") + kRubA +
                            QLatin1Char('\''));
        // Class 101 is the document class this command creates here. Each field below is passed as
        // its own --set pair.
        QStringList args = {QStringLiteral("document"), QStringLiteral("new"),
                            QStringLiteral("--db"),     db,
                            QStringLiteral("--user"),   QStringLiteral("Admin"),
                            QStringLiteral("--account"), accountId,
                            QStringLiteral("--class"),  QStringLiteral("101")};
        // DocNumber takes the caller's number, so each order can be found in the output ("No 31 -
        // ") and in the statement's numbers. The beneficiary fields are the same for every order.
        for (const QString &set :
             {QStringLiteral("DocNumber=%1").arg(number), QStringLiteral("Amount=") + amount,
              QStringLiteral("Beneficiary=OOO Beta"), QStringLiteral("BeneficiaryINN=7702345678"),
              QStringLiteral("BeneficiaryAccount=") + kRubB,
              QStringLiteral("BeneficiaryBankBIC=") + kBic,
              QStringLiteral("Details=оплата по счету 5")})
            args << QStringLiteral("--set") << set;
        // The command prints the new document's ID on standard output. That text is returned as is
        // and later spliced into SQL and --document arguments.
        const CliResult made = runCliTrimmed(args);
        EXPECT_EQ(made.code, 0) << made.out.toStdString() << made.err.toStdString();
        return made.out;
    }

    // Starts an exchange with the given options and reads its output until
    // marker appears (or 20 s pass, or it ends); what it wrote so far.
    QByteArray startExchangeUntil(QProcess &cli, const QStringList &more, const QByteArray &marker)
    {
        // Unlike exchange(), --no-pause is not added here, so the protocol's pause after sending
        // happens unless the caller passes it. The interrupt test depends on that pause.
        cli.start(QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
                  QStringList{QStringLiteral("exchange"), QStringLiteral("--db"), db,
                              QStringLiteral("--user"), QStringLiteral("Admin"),
                              QStringLiteral("--password-file"), password} +
                      more);
        EXPECT_TRUE(cli.waitForStarted(10000));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        // Polls in 200 ms steps and appends each chunk to out. A marker split across two reads is
        // still found. Leaving when the process stops running keeps a crashed session from holding
        // the loop for the full 20 s.
        while (!out.contains(marker) && waited.elapsed() < 20000 &&
               cli.state() == QProcess::Running) {
            cli.waitForReadyRead(200);
            out += cli.readAllStandardOutput();
        }
        return out;
    }

    // count exchange sessions started together, each with the asked steps;
    // the summary line each printed last ("sent 12, refused 0, ...").
    QStringList sessionsAtOnce(int count, const QStringList &what)
    {
        // QProcess can be neither copied nor moved, so each one lives behind a unique_ptr in the
        // vector.
        std::vector<std::unique_ptr<QProcess>> sessions;
        // All sessions are started before any is waited on, so they really run side by side
        // against the same database and simulator.
        for (int i = 0; i < count; ++i) {
            sessions.push_back(std::make_unique<QProcess>());
            sessions.back()->start(
                QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
                QStringList{QStringLiteral("exchange"), QStringLiteral("--db"), db,
                            QStringLiteral("--user"), QStringLiteral("Admin"),
                            QStringLiteral("--password-file"), password,
                            QStringLiteral("--no-pause"), QStringLiteral("--sms-code"), kSmsCode} +
                    what);
        }
        QStringList summaries;
        for (const auto &session : sessions) {
            // Sessions are collected in start order. Each may take up to 240 s, but they keep
            // running while an earlier one is awaited.
            EXPECT_TRUE(session->waitForFinished(240000));
            const QString out = QString::fromUtf8(session->readAllStandardOutput()).trimmed();
            EXPECT_EQ(session->exitCode(), 0)
                << out.toStdString() << session->readAllStandardError().constData();
            // The last line is taken: the summary the session prints at the end. Its figures are
            // read with figure().
            summaries << out.section(u'\n', -1);
        }
        return summaries;
    }

    // "sent 12, refused 0, received 3, statements 0" → the number after word.
    static int figure(const QString &summary, const QString &word)
    {
        // For word "received" and "sent 12, refused 0, received 3, statements 0": the text after
        // "received " is "3, statements 0", the part before the first comma is "3", and the result
        // is 3. An absent word gives an empty section and so 0.
        return summary.section(word + u' ', 1).section(u',', 0, 0).toInt();
    }

    // The bank's payments: each reference once, and how many there are.
    void expectEachPaymentOnce(int count)
    {
        // Reads the simulator's account state for kClientA and collects the reference of every
        // payment it booked.
        const QJsonArray payments = sim.state(kClientA).value(QStringLiteral("payments")).toArray();
        QSet<QString> references;
        for (const QJsonValue &payment : payments)
            references.insert(payment.toObject().value(QStringLiteral("reference")).toString());
        // Both sizes equal count only if no reference was booked twice. A repeated order would
        // raise the array size but not the set size.
        EXPECT_EQ(payments.size(), count);
        EXPECT_EQ(references.size(), count);
        // The simulator logs this line when a message arrives again and it answers with the
        // earlier reply. Its absence shows no message was written twice.
        EXPECT_FALSE(sim.log().contains(QStringLiteral(": repeated, first answer returned")));
    }

    // The same, then queued.
    QString queuedPayment(int number, const QString &amount)
    {
        // The document is queued as soon as it is made, so the next --send session picks it up.
        // The ID is returned for later SQL checks.
        const QString id = newPayment(number, amount);
        const CliResult queued = runCliTrimmed({QStringLiteral("queue"), QStringLiteral("--db"), db,
                                         QStringLiteral("--user"), QStringLiteral("Admin"),
                                         QStringLiteral("--document"), id});
        EXPECT_EQ(queued.code, 0) << queued.err.toStdString();
        return id;
    }
};

// Full round trip: send with the SMS code, let the simulator execute the order and issue a
// statement, then exchange again and check the document's state, its history and the account
// balance.
TEST_F(ExchangeCli, ThePaymentOrderGoesToTheBankAndComesBackExecuted)
{
    const QString doc = queuedPayment(31, QStringLiteral("250.50"));
    const CliResult sent =
        exchange({QStringLiteral("--send"), QStringLiteral("--sms-code"), kSmsCode});
    ASSERT_EQ(sent.code, 0) << sent.out.toStdString() << sent.err.toStdString();
    // The progress line must report one document of one, and the order's own line must show its
    // number 31.
    EXPECT_TRUE(sent.out.contains(QStringLiteral(">>Отправка : 1 из 1")));
    EXPECT_TRUE(sent.out.contains(QStringLiteral("No 31 - ")));
    EXPECT_TRUE(sent.out.endsWith(QStringLiteral("sent 1, refused 0, received 0, statements 0")))
        << sent.out.toStdString();
    // An empty out-box shows the sent message was removed after sending.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM OutBox")), QStringLiteral("0"));

    // The simulator executes queued orders and then produces a statement for kRubA. The --both
    // session below receives both results.
    sim.control(QStringLiteral("execute"), {});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kRubA}});
    const CliResult received = exchange({QStringLiteral("--both")});
    ASSERT_EQ(received.code, 0) << received.out.toStdString();
    EXPECT_TRUE(received.out.contains(QStringLiteral("statements 1"))) << received.out.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT IconName FROM Documents WHERE ID=") + doc),
              QStringLiteral("OK"));
    // The document's history must hold exactly three events, one for each of SENT, EMAIL and OK.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=") + doc +
                  QStringLiteral(" AND IconName IN ('SENT','EMAIL','OK')")),
              QStringLiteral("3"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Statements")), QStringLiteral("1"));
    // The account balance written from the bank's statement must equal the simulator's own balance
    // for kRubA.
    EXPECT_DOUBLE_EQ(
        sql(QStringLiteral("SELECT Balance FROM Accounts WHERE Designation='") + kRubA +
            QLatin1Char('\''))
            .toDouble(),
        sim.balance(kRubA));
}

// Exit codes as a scheduler sees them: 3 when the SMS command fails, 0 on success, 4 when the
// bank's list contradicts its count, and 1 when the server cannot be reached. Later, with the
// server still unreachable, --receive together with --send must give 2.
TEST_F(ExchangeCli, ExitCodesForACancelledCodeAndASessionThatCannotStart)
{
    queuedPayment(1, QStringLiteral("10"));
    // The command "exit 1" fails, so no code is obtained. The order stays queued for the next
    // session below.
    const CliResult cancelled = exchange(
        {QStringLiteral("--send"), QStringLiteral("--sms-code-command"), QStringLiteral("exit 1")});
    EXPECT_EQ(cancelled.code, 3) << cancelled.out.toStdString();
    EXPECT_TRUE(cancelled.out.contains(QStringLiteral("1/3")));
    // The command is told the document and the attempt.
    const CliResult asked = exchange({QStringLiteral("--send"), QStringLiteral("--sms-code-command"),
                                      QStringLiteral("test \"$TALIRON_SMS_ATTEMPT\" = 1 && "
                                                     "echo ") +
                                          kSmsCode});
    EXPECT_EQ(asked.code, 0);
    EXPECT_TRUE(asked.out.contains(QStringLiteral("sent 1,"))) << asked.out.toStdString();
    // A bank that announces more messages than it lists ends the session
    // with an error, and a scheduled job sees it in the exit code.
    sim.control(QStringLiteral("notice"), {{QStringLiteral("netuid"), kClientA},
                                           {QStringLiteral("text"), QStringLiteral("Раз")}});
    sim.control(QStringLiteral("fault"),
                {{QStringLiteral("operation"), QStringLiteral("taliron750_listforread")},
                 {QStringLiteral("mode"), QStringLiteral("answer")},
                 {QStringLiteral("values"), QJsonArray{QStringLiteral("2000000000"), QJsonValue()}}});
    const CliResult failed = exchange({QStringLiteral("--receive")});
    EXPECT_EQ(failed.code, 4) << failed.out.toStdString() << failed.err.toStdString();
    EXPECT_TRUE(failed.out.contains(QStringLiteral("банк сообщил о 2000000000 сообщениях")))
        << failed.out.toStdString();

    // From here on every session points at this unreachable server address. The last three checks
    // all run against it.
    ASSERT_EQ(runCliTrimmed({QStringLiteral("setting"), QStringLiteral("set"), QStringLiteral("--db"), db,
                      QStringLiteral("taliron.server"), QStringLiteral("http://127.0.0.1:1")})
                  .code,
              0);
    const CliResult down = exchange({QStringLiteral("--receive")});
    EXPECT_EQ(down.code, 1);
    EXPECT_TRUE(down.err.contains(QStringLiteral("Ошибка соединения с транспортным сервером банка")))
        << down.err.toStdString();
    // The log says why on one line: the sentence, then the transport's own text.
    const QStringList lines = down.out.split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("Обмен с банком не выполнен")) &&
               line.contains(QStringLiteral(" Подробности: "));
    })) << down.out.toStdString();
    EXPECT_EQ(exchange({QStringLiteral("--receive"), QStringLiteral("--send")}).code, 2);
}

// Starts a --both session, waits until it prints the pause marker after sending, then sends
// SIGINT. The session must stop at once with code 3, skip receiving, and still count the order as
// sent.
TEST_F(ExchangeCli, InterruptStopsTheSessionAfterTheMessageOnItsWay)
{
    queuedPayment(1, QStringLiteral("10"));
    // The protocol pauses after sending (30 seconds by default): the
    // interrupt comes while the session waits there.
    QProcess cli;
    // Started before the process, so the elapsed time covers the run from start to exit.
    QElapsedTimer waited;
    waited.start();
    QByteArray out = startExchangeUntil(
        cli, {QStringLiteral("--both"), QStringLiteral("--sms-code"), kSmsCode}, ">>Пауза ");
    ASSERT_TRUE(out.contains(">>Пауза ")) << out.toStdString();
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    out += cli.readAllStandardOutput();
    // The pause is cut short, and nothing is received after it.
    EXPECT_LT(waited.elapsed(), 20000);
    EXPECT_FALSE(out.contains("*RECEIVE")) << out.toStdString();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 3) << out.toStdString();
    EXPECT_TRUE(out.contains(">>Обмен остановлен")) << out.toStdString();
    EXPECT_TRUE(out.contains("sent 1,")) << out.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM OutBox")), QStringLiteral("0"));
}

// Two workstations of one installation on a PostgreSQL server exchange at
// the same time: each out-box message goes to the bank once, by one of them,
// and each message of the bank is stored and processed once.
TEST_F(ExchangeCli, TwoWorkstationsAtOnceSendAndReceiveEachMessageOnce)
{
    // SQLite runs of this suite skip the test; it needs a database shared over a server.
    if (!database.isPostgres())
        GTEST_SKIP() << "several workstations share a database on a PostgreSQL server";
    constexpr int kPayments = 40;
    QStringList queue = {QStringLiteral("queue"), QStringLiteral("--db"), db,
                         QStringLiteral("--user"), QStringLiteral("Admin")};
    // Each amount n.25 is exact in binary floating point, so the sum is exact. That is what lets
    // EXPECT_DOUBLE_EQ compare balances with 1000.0 - total at the end.
    double total = 0;
    for (int n = 1; n <= kPayments; ++n) {
        // Amounts 1.25 .. 40.25: 830 of the 1000 on the account.
        const QString amount = QStringLiteral("%1.25").arg(n);
        total += amount.toDouble();
        const QString id = newPayment(n, amount);
        ASSERT_FALSE(id.isEmpty());
        queue << QStringLiteral("--document") << id;
    }
    // A single queue command is given all forty --document pairs.
    ASSERT_EQ(runCliTrimmed(queue).code, 0);
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM OutBox")), QString::number(kPayments));

    // Both runs use the same pair of concurrent sessions, first with --both and then with
    // --receive.
    const auto bothAtOnce = [this](const QStringList &what) { return sessionsAtOnce(2, what); };

    QElapsedTimer clock;
    clock.start();
    const QStringList sent = bothAtOnce({QStringLiteral("--both")});
    const qint64 sendMs = clock.elapsed();
    // Neither session is required to send any given share. Only the sum must equal kPayments, so
    // each order went by exactly one of them.
    EXPECT_EQ(figure(sent[0], QStringLiteral("sent")) + figure(sent[1], QStringLiteral("sent")),
              kPayments)
        << sent.join(u'\n').toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM OutBox")), QStringLiteral("0"));
    // The bank booked each order once and was never written the same message twice.
    expectEachPaymentOnce(kPayments);

    sim.control(QStringLiteral("execute"), {});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kRubA}});
    clock.restart();
    const QStringList received = bothAtOnce({QStringLiteral("--receive")});
    const qint64 receiveMs = clock.elapsed();
    // Only one statement exists at the bank, so exactly one session must have taken it.
    EXPECT_EQ(figure(received[0], QStringLiteral("statements")) +
                  figure(received[1], QStringLiteral("statements")),
              1)
        << received.join(u'\n').toStdString();

    // Every message of the bank stored once, processed, and confirmed to it.
    const QString stored = sql(QStringLiteral("SELECT COUNT(*) FROM InBox"));
    // More than kPayments messages are expected from the bank after forty executed orders and a
    // statement.
    EXPECT_GT(stored.toInt(), kPayments);
    // Equal only if no PostID appears twice in InBox, so no bank message was stored by both
    // sessions.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT PostID FROM InBox) AS p")),
              stored);
    // Received figures from all four summaries must add up to the stored count. No message was
    // counted by two sessions, and none was stored without being counted.
    EXPECT_EQ(figure(sent[0], QStringLiteral("received")) +
                  figure(sent[1], QStringLiteral("received")) +
                  figure(received[0], QStringLiteral("received")) +
                  figure(received[1], QStringLiteral("received")),
              stored.toInt());
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM InBox WHERE Processed=0")),
              QStringLiteral("0"));
    int unconfirmed = 0;
    // Counts the simulator's messages whose confirmed field is 0. The bool adds as 0 or 1.
    for (const QJsonValue &message : sim.state(kClientA).value(QStringLiteral("queue")).toArray())
        unconfirmed += message.toObject().value(QStringLiteral("confirmed")).toInt() == 0;
    EXPECT_EQ(unconfirmed, 0);
    // Nothing of it twice: one statement, no document made from the bank's
    // list of an order already here, one history line of each kind.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Statements")), QStringLiteral("1"));
    // Forty documents means receiving created no extra document for an order already in the
    // database.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Documents")), QString::number(kPayments));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE IconName='OK'")),
              QString::number(kPayments));
    for (const char *icon : {"SENT", "OK"}) {
        EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE IconName='%1'")
                          .arg(QLatin1String(icon))),
                  QString::number(kPayments))
            << icon;
    }
    EXPECT_DOUBLE_EQ(sim.balance(kRubA), 1000.0 - total);
    EXPECT_DOUBLE_EQ(
        sql(QStringLiteral("SELECT Balance FROM Accounts WHERE Designation='") + kRubA + u'\'')
            .toDouble(),
        1000.0 - total);
    // Timing report on standard output for manual comparison. Nothing is asserted on these
    // durations.
    std::printf("two workstations at once: %d payments, 2 sessions, sending %lld ms, "
                "receiving %lld ms (%s | %s)\n",
                kPayments, static_cast<long long>(sendMs), static_cast<long long>(receiveMs),
                qPrintable(sent.join(QStringLiteral(" / "))),
                qPrintable(received.join(QStringLiteral(" / "))));
}

// The window and two scheduled jobs send from one installation at once (a
// SQLite file, or a server): each queued order and text goes to the bank
// once, by one of them, and no message is written to it twice.
TEST_F(ExchangeCli, ThreeSendersAtOnceSendEachMessageOnce)
{
    // Runs on either database type: three --send sessions share 24 payment orders and 6 text
    // messages.
    constexpr int kPayments = 24;
    constexpr int kTexts = 6;
    QStringList queue = {QStringLiteral("queue"), QStringLiteral("--db"), db,
                         QStringLiteral("--user"), QStringLiteral("Admin")};
    // Amounts run 1.50 .. 24.50. The numbers only keep the orders apart here; totals are not
    // checked.
    for (int n = 1; n <= kPayments; ++n)
        queue << QStringLiteral("--document") << newPayment(n, QStringLiteral("%1.50").arg(n));
    ASSERT_EQ(runCliTrimmed(queue).code, 0);
    // Each file's path is passed to outbox add-text in one command that adds all six letters.
    QStringList texts = {QStringLiteral("outbox"), QStringLiteral("add-text"),
                         QStringLiteral("--db"), db};
    for (int n = 1; n <= kTexts; ++n) {
        const QString path = dir.filePath(QStringLiteral("letter%1.txt").arg(n));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Letter ") + QByteArray::number(n));
        file.close();
        texts << path;
    }
    ASSERT_EQ(runCliTrimmed(texts).code, 0);
    // Every message has its reference from the moment it is queued.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(DISTINCT ReferenceID) FROM OutBox "
                                 "WHERE ReferenceID<>''")),
              QString::number(kPayments + kTexts));

    // Three concurrent sessions each get only --send; their sent figures must add up to 30.
    const QStringList sent = sessionsAtOnce(3, {QStringLiteral("--send")});
    int total = 0;
    for (const QString &summary : sent)
        total += figure(summary, QStringLiteral("sent"));
    EXPECT_EQ(total, kPayments + kTexts) << sent.join(u'\n').toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM OutBox")), QStringLiteral("0"));
    expectEachPaymentOnce(kPayments);
    // The texts appear in the simulator's staff list, one entry each, separate from payments.
    EXPECT_EQ(sim.state(kClientA).value(QStringLiteral("staff")).toArray().size(), kTexts);
    // SENT events are counted for the 24 orders only. The six texts must not add history lines.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE IconName='SENT'")),
              QString::number(kPayments));
}

// A sender waiting for the SMS code holds its order: a second sender leaves
// it. Killed there, it leaves no claim: the next session sends the order.
TEST_F(ExchangeCli, AClaimedOrderIsLeftToItsSenderAndAKilledSenderLeavesNoClaim)
{
    // One sender is held inside its SMS command; a second sender must then leave the order alone.
    // After the first is killed, a third sender must send the order.
    queuedPayment(5, QStringLiteral("55"));
    // Passes --no-pause and a "sleep 30" command, then returns once "SMS: " appears. The process
    // is then blocked waiting for the code while holding the order.
    QProcess waiting;
    const QByteArray out =
        startExchangeUntil(waiting,
                           {QStringLiteral("--no-pause"), QStringLiteral("--send"),
                            QStringLiteral("--sms-code-command"), QStringLiteral("sleep 30")},
                           "SMS: ");
    ASSERT_TRUE(out.contains("SMS: ")) << out.toStdString();

    // Finishes with all zeros while the first sender holds the order, and the bank has booked no
    // payment yet.
    const CliResult second =
        exchange({QStringLiteral("--send"), QStringLiteral("--sms-code"), kSmsCode});
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.endsWith(QStringLiteral("sent 0, refused 0, received 0, statements 0")))
        << second.out.toStdString();
    EXPECT_EQ(sim.state(kClientA).value(QStringLiteral("payments")).toArray().size(), 0);

    ::kill(pid_t(waiting.processId()), SIGKILL);
    ASSERT_TRUE(waiting.waitForFinished(10000));
    const CliResult third =
        exchange({QStringLiteral("--send"), QStringLiteral("--sms-code"), kSmsCode});
    EXPECT_EQ(third.code, 0) << third.err.toStdString();
    EXPECT_TRUE(third.out.contains(QStringLiteral("sent 1,"))) << third.out.toStdString();
    expectEachPaymentOnce(1);
}

// The bank books an order for 100 and its answer is lost: taking the order
// back or recalling it is refused, saying why, until an exchange learns the
// bank's answer; then the order shows the bank's answer for the 100.
TEST_F(ExchangeCli, AnOrderWhoseAnswerWasLostIsNotTakenBackUntilTheAnswerIsKnown)
{
    // A lost answer: the bank books the order but the connection closes on the write. Unqueue and
    // stop-payment must be refused with the same reason until a later exchange learns the outcome.
    const QString doc = queuedPayment(100, QStringLiteral("100"));
    // The fault closes the write operation's connection, so the session does not get the bank's
    // answer to the order.
    sim.control(QStringLiteral("fault"),
                {{QStringLiteral("operation"), QStringLiteral("taliron750_write")},
                 {QStringLiteral("mode"), QStringLiteral("close")}});
    // The exit code is left unchecked; the document status below is what must record the lost
    // answer.
    exchange({QStringLiteral("--send"), QStringLiteral("--sms-code"), kSmsCode});
    EXPECT_EQ(sql(QStringLiteral("SELECT Status FROM Documents WHERE ID=") + doc),
              QStringLiteral("Ответ банка не получен"));
    const QString refusal =
        QStringLiteral("ответ банка на отправку документа не получен; повторите обмен");
    const CliResult unqueue = runCliTrimmed({QStringLiteral("unqueue"), QStringLiteral("--db"), db,
                                             QStringLiteral("--user"), QStringLiteral("Admin"),
                                             QStringLiteral("--document"), doc});
    EXPECT_EQ(unqueue.code, 1);
    // The unqueue output is tab-separated: the document ID, "refused", then the reason. The same
    // reason also goes to standard error.
    EXPECT_EQ(unqueue.out, doc + QStringLiteral("\trefused\t") + refusal);
    EXPECT_TRUE(unqueue.err.contains(refusal)) << unqueue.err.toStdString();
    const CliResult recall = runCliTrimmed({QStringLiteral("stop-payment"), QStringLiteral("--db"),
                                            db, QStringLiteral("--user"), QStringLiteral("Admin"),
                                            QStringLiteral("--document"), doc});
    EXPECT_EQ(recall.code, 1);
    EXPECT_TRUE(recall.err.contains(refusal)) << recall.err.toStdString();

    // The next exchange must resolve the order without booking it twice. The bank still holds
    // exactly one payment for 100, and the document moves to INPROGRESS.
    const CliResult good =
        exchange({QStringLiteral("--send"), QStringLiteral("--sms-code"), kSmsCode});
    EXPECT_EQ(good.code, 0) << good.out.toStdString() << good.err.toStdString();
    EXPECT_TRUE(good.out.contains(QStringLiteral("sent 1,"))) << good.out.toStdString();
    const QJsonArray payments = sim.state(kClientA).value(QStringLiteral("payments")).toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_DOUBLE_EQ(payments.first().toObject().value(QStringLiteral("amount")).toDouble(), 100.0);
    EXPECT_EQ(sql(QStringLiteral("SELECT Amount FROM Documents WHERE ID=") + doc).toDouble(),
              100.0);
    EXPECT_EQ(sql(QStringLiteral("SELECT IconName FROM Documents WHERE ID=") + doc),
              QStringLiteral("INPROGRESS"));
}

// The statement of the day in the accounting program's format, read back the
// way an accounting program reads it: the bank's balances, every movement once.
struct OneCStatement
{
    // Key to value maps for the file's header lines and its account section. documents holds one
    // map per document section, including its opening key.
    QMap<QString, QString> head, account;
    QList<QMap<QString, QString>> documents;
};

// Parses a statement file section by section into OneCStatement. It also checks CRLF line ends,
// the first and last lines, and that no key repeats within a section.
OneCStatement readOneCStatement(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    // Fails if any newline in the file is not part of a CRLF pair.
    EXPECT_FALSE(bytes.contains("\n") && bytes.count("\r\n") != bytes.count("\n"));
    // The bytes are decoded as windows-1251 before any key is compared.
    const QString text = QStringDecoder("windows-1251").decode(bytes);
    OneCStatement out;
    // Points at the map receiving key=value lines. It starts at the header and moves as section
    // markers are read.
    QMap<QString, QString> *section = &out.head;
    // Empty pieces are skipped, so blank lines cannot start or end a section.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), QStringLiteral("1CClientBankExchange"));
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("КонецФайла"));
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // Everything after the first '=' is kept, so values that contain '=' survive whole.
        const QString value = line.section(QLatin1Char('='), 1);
        if (line == QStringLiteral("СекцияРасчСчет")) {
            section = &out.account;
        } else if (key == QStringLiteral("СекцияДокумент")) {
            // The document section starts with its own key and value as the first entry.
            out.documents.append({{key, value}});
            // Points into the list's last element. A later append could move it, but each append
            // re-points section straight away.
            section = &out.documents.last();
        } else if (line.startsWith(QStringLiteral("Конец"))) {
            // Any line starting with the end prefix, including the file's last line, returns to
            // the header map.
            section = &out.head;
        } else if (line.contains(QLatin1Char('='))) {
            // A key repeated inside one section is flagged instead of silently overwriting the
            // earlier value.
            EXPECT_FALSE(section->contains(key)) << line.toStdString();
            section->insert(key, value);
        }
    }
    return out;
}

// Converts a money string to whole cents, rounding rather than truncating. For example, "40.25"
// gives 4025, and a value like 0.29 whose product lands just below 29 still gives 29.
qint64 cents(const QString &money)
{
    return qRound64(money.toDouble() * 100);
}

// Two orders of 150.00 and 40.25 are sent and executed, and 77.50 is credited. The statement file
// written automatically into the configured folder and one exported by command must both show
// these movements and balances.
TEST_F(ExchangeCli, TheDaysStatementGoesToTheAccountingProgramAsTheBankBooksIt)
{
    const QString folder = dir.filePath(QStringLiteral("to-1c"));
    ASSERT_EQ(runCliTrimmed({QStringLiteral("setting"), QStringLiteral("set"),
                             QStringLiteral("--db"), db, QStringLiteral("1C.STATEMENTEXPORTDIR"),
                             folder})
                  .code,
              0);
    // These calls also fill accountId, which export-statement-1c below needs.
    queuedPayment(41, QStringLiteral("150.00"));
    queuedPayment(42, QStringLiteral("40.25"));
    ASSERT_EQ(exchange({QStringLiteral("--send"), QStringLiteral("--sms-code"), kSmsCode}).code, 0);
    sim.control(QStringLiteral("execute"), {});
    sim.control(QStringLiteral("credit"),
                {{QStringLiteral("account"), kRubA},
                 {QStringLiteral("amount"), 77.5},
                 {QStringLiteral("payer_name"), QStringLiteral("ООО Гамма")},
                 {QStringLiteral("payer_account"), QStringLiteral("40702810100000000077")}});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kRubA}});
    const CliResult received = exchange({QStringLiteral("--both")});
    ASSERT_EQ(received.code, 0) << received.out.toStdString() << received.err.toStdString();

    // The exchange wrote the day's file into the folder by itself.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The automatic file's name is kl_to_1c_, the account, an underscore and today's date as
    // yyyyMMdd.
    const QString automatic = folder + QStringLiteral("/kl_to_1c_") + kRubA + u'_' + day +
                              QStringLiteral(".txt");
    ASSERT_TRUE(QFile::exists(automatic)) << received.out.toStdString();

    const QString iso = QDate::currentDate().toString(Qt::ISODate);
    const QString out = dir.filePath(QStringLiteral("kl_to_1c.txt"));
    const CliResult exported = runCliTrimmed(
        {QStringLiteral("export-statement-1c"), QStringLiteral("--db"), db,
         QStringLiteral("--account"), accountId, QStringLiteral("--from"), iso,
         QStringLiteral("--to"), iso, out});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();

    // Both files must pass the same checks.
    for (const QString &path : {automatic, out}) {
        const OneCStatement file = readOneCStatement(path);
        EXPECT_EQ(file.head.value(QStringLiteral("ВерсияФормата")), QStringLiteral("1.03"));
        EXPECT_EQ(file.head.value(QStringLiteral("Кодировка")), QStringLiteral("Windows"));
        EXPECT_EQ(file.account.value(QStringLiteral("РасчСчет")), kRubA);
        const qint64 opening = cents(file.account.value(QStringLiteral("НачальныйОстаток")));
        const qint64 in = cents(file.account.value(QStringLiteral("ВсегоПоступило")));
        const qint64 outgoing = cents(file.account.value(QStringLiteral("ВсегоСписано")));
        const qint64 closing = cents(file.account.value(QStringLiteral("КонечныйОстаток")));
        // Worked totals in cents: the opening balance is 100000 (1000.00) and 7750 comes in. Going
        // out is 15000 + 4025 = 19025, so the closing balance must be 100000 + 7750 - 19025 =
        // 88725, matching the simulator's balance.
        EXPECT_EQ(opening, 100000);
        EXPECT_EQ(in, 7750);
        EXPECT_EQ(outgoing, 19025);
        EXPECT_EQ(opening + in - outgoing, closing);
        EXPECT_EQ(closing, qRound64(sim.balance(kRubA) * 100));

        // Three documents are expected: the two debited orders and the one credit.
        ASSERT_EQ(file.documents.size(), 3);
        qint64 credited = 0, debited = 0;
        QStringList numbers;
        for (const auto &doc : file.documents) {
            // A document is a credit when its recipient account is kRubA. Each credit must have
            // only the receipt date set, and each debit only the debit date, both today in
            // dd.MM.yyyy.
            const bool credit = doc.value(QStringLiteral("ПолучательСчет")) == kRubA;
            EXPECT_EQ(doc.value(credit ? QStringLiteral("ДатаПоступило")
                                       : QStringLiteral("ДатаСписано")),
                      QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
            EXPECT_TRUE(doc.value(credit ? QStringLiteral("ДатаСписано")
                                         : QStringLiteral("ДатаПоступило"))
                            .isEmpty());
            (credit ? credited : debited) += cents(doc.value(QStringLiteral("Сумма")));
            if (!credit)
                numbers.append(doc.value(QStringLiteral("Номер")));
            EXPECT_EQ(doc.value(QStringLiteral("СекцияДокумент")),
                      QStringLiteral("Платежное поручение"));
            // Our own side always names our bank.
            EXPECT_EQ(doc.value(credit ? QStringLiteral("ПолучательБИК")
                                       : QStringLiteral("ПлательщикБИК")),
                      kBic);
        }
        EXPECT_EQ(credited, in);
        EXPECT_EQ(debited, outgoing);
        numbers.sort();
        // Only the debits' numbers are collected, then sorted as strings, so they must be exactly
        // the order numbers 41 and 42.
        EXPECT_EQ(numbers, (QStringList{QStringLiteral("41"), QStringLiteral("42")}));
    }

    // A day without a statement: no balance is invented.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // Yesterday has no bank statement, so the export must fail with code 1 and must not create the
    // output file.
    const CliResult none = runCliTrimmed(
        {QStringLiteral("export-statement-1c"), QStringLiteral("--db"), db,
         QStringLiteral("--account"), accountId, QStringLiteral("--from"), yesterday,
         QStringLiteral("--to"), yesterday, dir.filePath(QStringLiteral("none.txt"))});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("Нет выписки банка"))) << none.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.txt"))));
}

} // namespace
