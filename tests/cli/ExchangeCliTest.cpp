// The road of a payment order from the command line: a new installation
// configured with the bank's file, a payment order queued, sent with the SMS
// code, executed by the bank, and its status, statement and balance back.
#include "exchange/BankSimProcess.h"
#include "common/CliProcess.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace banksim;

namespace {

struct ExchangeCli : ::testing::Test
{
    QTemporaryDir dir;
    QString clientIni = dir.filePath(QStringLiteral("taliron.ini"));
    BankSimProcess sim{SimOptions{-1, 300, {}, {},
                                  {QStringLiteral("--client-config"), kClientA, clientIni}}};
    QString db = dir.filePath(QStringLiteral("t.db"));
    QString password = dir.filePath(QStringLiteral("pw"));

    void SetUp() override
    {
        QFile file(password);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("s3cret\n");
        file.close();
        ASSERT_EQ(runCliTrimmed({QStringLiteral("init-db"), db, QStringLiteral("--admin"),
                          QStringLiteral("Admin"), QStringLiteral("--password-file"), password})
                      .code,
                  0);
        const CliResult load =
            runCliTrimmed({QStringLiteral("load-config"), QStringLiteral("--db"), db, clientIni});
        ASSERT_EQ(load.code, 0) << load.err.toStdString();
    }

    QString sql(const QString &statement)
    {
        const CliResult result = runCliTrimmed({QStringLiteral("sql"), QStringLiteral("--db"), db, statement});
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        return result.out.section(QLatin1Char('\n'), 1);
    }

    CliResult exchange(const QStringList &more)
    {
        return runCliTrimmed(QStringList{QStringLiteral("exchange"), QStringLiteral("--db"), db,
                                  QStringLiteral("--user"), QStringLiteral("Admin"),
                                  QStringLiteral("--password-file"), password,
                                  QStringLiteral("--no-pause")} +
                      more);
    }

    QString queuedPayment(int number, const QString &amount)
    {
        sql(QStringLiteral(
                "INSERT INTO Documents (AccountID, DocClass, DocNumber, TheDate, OperType, Queue, "
                "Amount, Originator, OriginatorINN, OriginatorAccount, Beneficiary, BeneficiaryINN, "
                "BeneficiaryAccount, BeneficiaryBankBIC, Details, Direction) SELECT ID, 101, %1, "
                "#%2#, 1, 5, %3, 'OOO Alpha', '7701234567', Designation, 'OOO Beta', '7702345678', "
                "'%4', '%5', 'оплата по счету 5', 0 FROM Accounts WHERE Designation='%6'")
                .arg(number)
                .arg(QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")), amount, kRubB,
                     kBic, kRubA));
        const QString id = sql(QStringLiteral("SELECT MAX(ID) FROM Documents"));
        const CliResult queued = runCliTrimmed({QStringLiteral("queue"), QStringLiteral("--db"), db,
                                         QStringLiteral("--user"), QStringLiteral("Admin"),
                                         QStringLiteral("--document"), id});
        EXPECT_EQ(queued.code, 0) << queued.err.toStdString();
        return id;
    }
};

TEST_F(ExchangeCli, ThePaymentOrderGoesToTheBankAndComesBackExecuted)
{
    const QString doc = queuedPayment(31, QStringLiteral("250.50"));
    const CliResult sent =
        exchange({QStringLiteral("--send"), QStringLiteral("--sms-code"), kSmsCode});
    ASSERT_EQ(sent.code, 0) << sent.out.toStdString() << sent.err.toStdString();
    EXPECT_TRUE(sent.out.contains(QStringLiteral(">>Отправка : 1 из 1")));
    EXPECT_TRUE(sent.out.contains(QStringLiteral("No 31 - ")));
    EXPECT_TRUE(sent.out.endsWith(QStringLiteral("sent 1, refused 0, received 0, statements 0")))
        << sent.out.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM OutBox")), QStringLiteral("0"));

    sim.control(QStringLiteral("execute"), {});
    sim.control(QStringLiteral("statement"), {{QStringLiteral("account"), kRubA}});
    const CliResult received = exchange({QStringLiteral("--both")});
    ASSERT_EQ(received.code, 0) << received.out.toStdString();
    EXPECT_TRUE(received.out.contains(QStringLiteral("statements 1"))) << received.out.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT IconName FROM Documents WHERE ID=") + doc),
              QStringLiteral("OK"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM DocEvents WHERE DocumentID=") + doc +
                  QStringLiteral(" AND IconName IN ('SENT','EMAIL','OK')")),
              QStringLiteral("3"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Statements")), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(
        sql(QStringLiteral("SELECT Balance FROM Accounts WHERE Designation='") + kRubA +
            QLatin1Char('\''))
            .toDouble(),
        sim.balance(kRubA));
}

TEST_F(ExchangeCli, ExitCodesForACancelledCodeAndASessionThatCannotStart)
{
    queuedPayment(1, QStringLiteral("10"));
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

    ASSERT_EQ(runCliTrimmed({QStringLiteral("setting"), QStringLiteral("set"), QStringLiteral("--db"), db,
                      QStringLiteral("taliron.server"), QStringLiteral("http://127.0.0.1:1")})
                  .code,
              0);
    const CliResult down = exchange({QStringLiteral("--receive")});
    EXPECT_EQ(down.code, 1);
    EXPECT_TRUE(down.err.contains(QStringLiteral("Ошибка соединения с транспортным сервером банка")))
        << down.err.toStdString();
    EXPECT_EQ(exchange({QStringLiteral("--receive"), QStringLiteral("--send")}).code, 2);
}

} // namespace
