// taliron-cli account-key and document check/new as a user runs them.
#include "common/TestDatabasePath.h"
#include "common/CliProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Delegates to runCli; every check reads the code, out and err of the result.
CliResult run(const QStringList &args)
{
    return runCli(args);
}

// Each test starts from its own database with admin Admin, account 1 (810 in digits 6 to 8) and
// account 2 (840). The directory holds bank 044525999 with a correspondent account and bank
// 044525111, whose REAL is 'ОТЗВ', the value the revocation test later sets.
class PaymentCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile pw(m_dir.filePath(QStringLiteral("pw")));
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write("s3cret\n");
        pw.close();
        ASSERT_EQ(run({QStringLiteral("init-db"), m_db, QStringLiteral("--admin"),
                       QStringLiteral("Admin"), QStringLiteral("--password-file"), pw.fileName()})
                      .code,
                  0);
        for (const char *sql :
             {"INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')",
              "INSERT INTO Accounts (Designation) VALUES ('40702840900000000003')",
              "INSERT INTO BNKSEEK (BIC, NAME, CITY, CORRACC) VALUES ('044525999', 'ПАО БЕТА', "
              "'МОСКВА', '30101810400000000999')",
              "INSERT INTO BNKSEEK (BIC, NAME, CORRACC, REAL) VALUES ('044525111', 'Б', "
              "'30101810400000000111', 'ОТЗВ')"})
            ASSERT_EQ(sqlRun(QString::fromUtf8(sql)).code, 0);
    }
    // Runs one SQL statement. The tests compare its stdout as a tab-separated header line followed
    // by one line per row.
    CliResult sqlRun(const QString &sql)
    {
        return run({QStringLiteral("sql"), QStringLiteral("--db"), m_db, sql});
    }
    // Builds the arguments for a class 101 order on account 1 that passes every check. extra is
    // appended after the defaults, so a --set in it replaces the default field, which the refused
    // cases rely on. The account value sits at index 5 and the class value at index 7, which the
    // last test overwrites.
    QStringList newOrder(const QStringList &extra)
    {
        QStringList args = {QStringLiteral("document"),  QStringLiteral("new"),
                            QStringLiteral("--db"),      m_db,
                            QStringLiteral("--account"), QStringLiteral("1"),
                            QStringLiteral("--class"),   QStringLiteral("101")};
        for (const QString &set :
             {QStringLiteral("Amount=118"), QStringLiteral("BeneficiaryBankBIC=044525999"),
              QStringLiteral("BeneficiaryAccount=40702810600000000001"),
              QStringLiteral("BeneficiaryINN=7707083893"), QStringLiteral("Beneficiary=ООО Бета"),
              QStringLiteral("Details=Оплата")})
            args << QStringLiteral("--set") << set;
        return args + extra;
    }
    // Members are initialised in declaration order. m_database needs m_dir's path and m_db needs
    // m_database, so these three must keep this order.
    QTemporaryDir m_dir;
    TestDatabasePath m_database{m_dir.path()};
    QString m_db = m_database.path();
};

} // namespace

// The ninth digit is the control key. For 40702810000000000001 with BIC 044525999 the key is 6, so
// the corrected account has 6 where position 9 had 0. Without the BIC the command exits 2.
TEST_F(PaymentCli, AccountKeyPrintsTheKeyAndTheCorrectedAccount)
{
    const CliResult key =
        run({QStringLiteral("account-key"), QStringLiteral("--db"), m_db,
             QStringLiteral("40702810000000000001"), QStringLiteral("044525999")});
    EXPECT_EQ(key.code, 0);
    EXPECT_EQ(key.out, QStringLiteral("6\t40702810600000000001\n"));
    EXPECT_EQ(run({QStringLiteral("account-key"), QStringLiteral("--db"), m_db,
                   QStringLiteral("40702810000000000001")})
                  .code,
              2);
}

TEST_F(PaymentCli, NewOrderIsCheckedMadeAndCheckedAgain)
{
    // Amount 118 includes VAT at 18%: 118 × 18 / 118 = 18.00, the figure appended to Details.
    // Queue defaults to 5, and the order gets ID 1.
    const CliResult made = run(newOrder({QStringLiteral("--vat"), QStringLiteral("18"),
                                         QStringLiteral("--user"), QStringLiteral("Admin")}));
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_EQ(made.out, QStringLiteral("1\n"));
    EXPECT_EQ(sqlRun(QStringLiteral("SELECT Details, Caption, Queue FROM Documents")).out,
              QStringLiteral("Details\tCaption\tQueue\nОплата\\nВ том числе НДС 18%: 18.00 руб."
                             "\tПЛАТЕЖНОЕ ПОРУЧЕНИЕ\t5\n"));
    // Creating the order records one event with status Введен for the given user.
    EXPECT_EQ(sqlRun(QStringLiteral("SELECT Status, AUser FROM DocEvents")).out,
              QStringLiteral("Status\tAUser\nВведен\tAdmin\n"));
    const CliResult ok =
        run({QStringLiteral("document"), QStringLiteral("check"), QStringLiteral("--db"), m_db,
             QStringLiteral("--document"), QStringLiteral("1")});
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, QStringLiteral("ok\n"));

    // The bank's licence is revoked afterwards: the stored order now fails.
    sqlRun(QStringLiteral("UPDATE BNKSEEK SET REAL='ОТЗВ' WHERE BIC='044525999'"));
    // The stored order is checked against the directory as it is now, so after the update it fails
    // with error 2.
    const CliResult revoked =
        run({QStringLiteral("document"), QStringLiteral("check"), QStringLiteral("--db"), m_db,
             QStringLiteral("--document"), QStringLiteral("1")});
    EXPECT_EQ(revoked.code, 1);
    EXPECT_EQ(revoked.out, QStringLiteral("2 Неправильно введен БИК банка получателя\n"));
}

// Every case but the F104 one stores nothing. The F104 case succeeds as document 1, so the count
// after the loop is 1.
TEST_F(PaymentCli, RefusedOrdersCreateNothing)
{
    // An empty out means nothing is printed on stdout: those refusals produce no numbered check
    // message.
    struct Case
    {
        QStringList extra;
        int code;
        const char *out;
    };
    // Each case breaks one check. The account with 0 at position 9 fails the key check, which
    // expects 6. Queue 6 is refused. Status 01 with only a KPP is incomplete tax data. The INN
    // with a space has 11 characters, neither 10 nor 12.
    const Case cases[] = {
        {{QStringLiteral("--set"), QStringLiteral("BeneficiaryAccount=40702810000000000001")},
         1,
         "5 Ошибка ключевания счета получателя Предполагаемый ключ (9я позиция счета) : 6\n"},
        {{QStringLiteral("--set"), QStringLiteral("Queue=6")},
         1,
         "13 Платеж не может иметь очередность 6\n"},
        {{QStringLiteral("--set"), QStringLiteral("Stp=01"), QStringLiteral("--set"),
          QStringLiteral("BeneficiaryKPP=770701001")},
         1,
         "12 Если данный платеж является налоговым, то необходимо заполнить ВСЕ "
         "соответствующие поля. В противном случае ВСЕ соответствующие поля должны оставаться "
         "пустыми.\n"},
        // Budget fields without a status are cleared, as the dialog clears them.
        {{QStringLiteral("--set"), QStringLiteral("F104=182")}, 0, "1\n"},
        {{QStringLiteral("--set"), QStringLiteral("BeneficiaryINN=77070 83893")},
         1,
         "8 Длина ИНН получателя должна быть равна 10 или 12\n"},
        {{QStringLiteral("--set"), QStringLiteral("NoSuchColumn=1")}, 1, ""},
        {{QStringLiteral("--set"), QStringLiteral("ID=5")}, 1, ""},
        {{QStringLiteral("--set"), QStringLiteral("Amount")}, 1, ""},
        {{QStringLiteral("--set"), QStringLiteral("Amount=сто")}, 1, ""},
        {{QStringLiteral("--set"), QStringLiteral("Queue=abc")}, 1, ""},
        {{QStringLiteral("--set"), QStringLiteral("TheDate=31.02.2024")}, 1, ""},
        {{QStringLiteral("--template"), QStringLiteral("9")}, 1, ""},
        {{QStringLiteral("--vat"), QStringLiteral("300")}, 1, ""},
        {{QStringLiteral("--user"), QStringLiteral("Nobody")}, 1, ""},
    };
    // The extra arguments are streamed into each failure so that the failing case is named.
    for (const Case &c : cases) {
        const CliResult refused = run(newOrder(c.extra));
        EXPECT_EQ(refused.code, c.code) << c.extra.join(u' ').toStdString();
        if (c.out) {
            EXPECT_EQ(refused.out, QString::fromUtf8(c.out)) << c.extra.join(u' ').toStdString();
        }
    }
    EXPECT_EQ(sqlRun(QStringLiteral("SELECT COUNT(*) AS n FROM Documents")).out,
              QStringLiteral("n\n1\n"));

    // Index 5 is the --account value: 2 is the currency account and 7 does not exist. Index 7 is
    // the --class value, and class 202 is refused too.
    QStringList currency = newOrder({});
    currency[5] = QStringLiteral("2");
    EXPECT_EQ(run(currency).code, 1);
    currency[5] = QStringLiteral("7");
    EXPECT_EQ(run(currency).code, 1);
    QStringList otherClass = newOrder({});
    otherClass[7] = QStringLiteral("202");
    EXPECT_EQ(run(otherClass).code, 1);
    // The count is still one document: none of these three calls stored anything.
    EXPECT_EQ(sqlRun(QStringLiteral("SELECT COUNT(*) AS n FROM Documents")).out,
              QStringLiteral("n\n1\n"));
}
