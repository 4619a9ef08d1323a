// What a document may say, as a user meets it on the command line: a text
// with a character the bank cannot be sent is refused where it enters (a new
// order, a 1C file), and an order whose message the bank would read otherwise
// is not queued.
#include "common/CliProcess.h"
#include "common/TestDatabasePath.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Account = QStringLiteral("40702810900000000002");
const QString Planted = QStringLiteral("40702810700000000666");
// Fills the first row of the payee's name in the message to its last column.
const QString FullRow = QStringLiteral("ООО Бета Ромашка-Ромашка-Ромашка-Ромашка-Ромашка-Ромашка-");

class DocumentTextCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const CliResult init = initCliInstallation(m_dir.path(), m_db);
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
        sql(QStringLiteral("INSERT INTO Accounts (Designation) VALUES ('") + Account +
            QStringLiteral("')"));
        sql(QStringLiteral("INSERT INTO BNKSEEK (BIC, NAME, CITY, CORRACC) VALUES ('044525999', "
                           "'ПАО БЕТА', 'МОСКВА', '30101810400000000999')"));
    }
    QString sql(const QString &statement)
    {
        const CliResult run =
            runCli({QStringLiteral("sql"), QStringLiteral("--db"), m_db, statement});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return run.out;
    }
    // taliron-cli document new for a rouble order, the columns given set
    // after the usual ones.
    CliResult newOrder(const QStringList &sets, const QStringList &extra = {})
    {
        QStringList args = {QStringLiteral("document"),  QStringLiteral("new"),
                            QStringLiteral("--db"),      m_db,
                            QStringLiteral("--account"), QStringLiteral("1"),
                            QStringLiteral("--class"),   QStringLiteral("101")};
        for (const QString &set :
             QStringList{QStringLiteral("Amount=250000"),
                         QStringLiteral("BeneficiaryBankBIC=044525999"),
                         QStringLiteral("BeneficiaryAccount=40702810600000000001"),
                         QStringLiteral("BeneficiaryINN=7707083893"),
                         QStringLiteral("Beneficiary=ООО Бета"), QStringLiteral("Details=Оплата")} +
                 sets)
            args << QStringLiteral("--set") << set;
        return runCliTrimmed(args + extra);
    }
    CliResult queue(const QString &id)
    {
        return runCliTrimmed({QStringLiteral("queue"), QStringLiteral("--db"), m_db,
                              QStringLiteral("--user"), QStringLiteral("Admin"),
                              QStringLiteral("--document"), id});
    }
    // Whether the document's column holds exactly the text (line breaks
    // included: the sql command writes them all as backslash-n).
    bool holds(const QString &name, const QString &id, const QString &text)
    {
        QString literal = text;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        return sql(QStringLiteral("SELECT COUNT(*) AS n FROM Documents WHERE ID=") + id +
                   QStringLiteral(" AND ") + name + QStringLiteral("='") + literal +
                   QStringLiteral("'")) == QStringLiteral("n\n1\n");
    }
    QTemporaryDir m_dir;
    TestDatabasePath m_database{m_dir.path()};
    QString m_db = m_database.path();
};

} // namespace

TEST_F(DocumentTextCli, NewOrderRefusesWhatTheBankCannotBeSentAndStoresOneFormOfText)
{
    const struct
    {
        QString set;
        const char16_t *refused; // the one line of the refusal, empty when stored
    } refusedCases[] = {
        {QStringLiteral("Beneficiary=") + FullRow + QStringLiteral(" BeneficiaryAccount\u200b: ") +
             Planted,
         u"taliron-cli: Поле «Получатель» содержит знак U+200B"},
        {QStringLiteral("Details=Оплата\ufeff по счету"),
         u"taliron-cli: Поле «Назначение платежа» содержит знак U+FEFF"},
        {QStringLiteral("Uin=0\u00ad"), u"taliron-cli: Поле «Uin» содержит знак U+00AD"},
        {QStringLiteral("Beneficiary=ООО 北京"),
         u"taliron-cli: Поле «Получатель» содержит знак U+5317"},
    };
    for (const auto &c : refusedCases) {
        const CliResult refused = newOrder({c.set});
        EXPECT_EQ(refused.code, 1) << c.set.toStdString();
        EXPECT_TRUE(refused.err.startsWith(QString::fromUtf16(c.refused)))
            << refused.err.toStdString();
        EXPECT_FALSE(refused.err.contains(QLatin1Char('\n'))) << refused.err.toStdString();
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) AS n FROM Documents")), QStringLiteral("n\n0\n"));

    // A no-break space is a blank; every line break is stored as CR LF, the
    // VAT line included.
    const CliResult made = newOrder({QStringLiteral("Beneficiary=ООО\u00a0Бета"),
                                     QStringLiteral("Details=Оплата за канцтовары\nпо счету 5")},
                                    {QStringLiteral("--vat"), QStringLiteral("20")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(holds(QStringLiteral("Beneficiary"), made.out, QStringLiteral("ООО Бета")));
    EXPECT_TRUE(holds(QStringLiteral("Details"), made.out,
                      QStringLiteral("Оплата за канцтовары\r\nпо счету 5\r\nВ том числе НДС 20%: "
                                     "41666.67 руб.")));
}

TEST_F(DocumentTextCli, QueueRefusesAnOrderTheBankWouldReadOtherwise)
{
    // Nothing in it is refused on entry: only the read-back sees that the
    // wrapped name begins a row with the key of the payee's account.
    const CliResult planted = newOrder({QStringLiteral("Beneficiary=") + FullRow +
                                        QStringLiteral(" BeneficiaryAccount: ") + Planted});
    ASSERT_EQ(planted.code, 0) << planted.err.toStdString();
    const CliResult refused = queue(planted.out);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.out.startsWith(planted.out + QStringLiteral("\tskipped\t")))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(QStringLiteral("Получатель"))) << refused.out.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) AS n FROM OutBox")), QStringLiteral("n\n0\n"));

    // Texts that only look like keys go.
    const CliResult harmless =
        newOrder({QStringLiteral("Details=Queue: вне очереди, счет № NNNN-1")});
    ASSERT_EQ(harmless.code, 0) << harmless.err.toStdString();
    const CliResult queued = queue(harmless.out);
    EXPECT_EQ(queued.code, 0) << queued.out.toStdString();
    EXPECT_TRUE(queued.out.startsWith(harmless.out + QStringLiteral("\tqueued")));
}

TEST_F(DocumentTextCli, OneCImportOfAUtf8FileRefusesAnInvisibleCharacter)
{
    const struct
    {
        QString line; // the payee's line of the file
        int code;     // of import-1c
        const char16_t *said;
    } cases[] = {
        {QStringLiteral("Получатель1=") + FullRow + QStringLiteral(" BeneficiaryAccount\u200b: ") +
             Planted,
         1, u"Строка 7: Поле «Получатель1» содержит знак U+200B"},
        {QStringLiteral("Получатель1=ООО\u00a0Бета"), 0, u""},
    };
    for (const auto &c : cases) {
        QFile file(m_dir.filePath(QStringLiteral("1c.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("1CClientBankExchange\r\n"
                                  "СекцияДокумент=Платежное поручение\r\n"
                                  "Номер=5\r\n"
                                  "Дата=05.03.2024\r\n"
                                  "Сумма=100.00\r\n"
                                  "ПлательщикСчет=%1\r\n"
                                  "%2\r\n"
                                  "ПолучательСчет=40702810600000000001\r\n"
                                  "НазначениеПлатежа=Оплата\\nпо счету 5\r\n"
                                  "КонецДокумента\r\nКонецФайла\r\n")
                       .arg(Account, c.line)
                       .toUtf8());
        file.close();
        const CliResult imported =
            runCliTrimmed({QStringLiteral("import-1c"), QStringLiteral("--db"), m_db,
                           QStringLiteral("--user"), QStringLiteral("Admin"), file.fileName()});
        EXPECT_EQ(imported.code, c.code) << imported.err.toStdString();
        EXPECT_TRUE(imported.err.contains(QString::fromUtf16(c.said)))
            << imported.err.toStdString();
    }
    // Only the second file was stored, with a blank and CR LF.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) AS n FROM Documents")), QStringLiteral("n\n1\n"));
    EXPECT_TRUE(
        holds(QStringLiteral("Beneficiary"), QStringLiteral("1"), QStringLiteral("ООО Бета")));
    EXPECT_TRUE(holds(QStringLiteral("Details"), QStringLiteral("1"),
                      QStringLiteral("Оплата\r\nпо счету 5")));
}
