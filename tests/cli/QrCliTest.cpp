// taliron-cli document from-qr as a user runs it on invoices whose codes
// qrencode made.
#include "common/CliProcess.h"
#include "common/QrFixtures.h"
#include "common/TestDatabasePath.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The payload uses the pipe-separated key=value form: ST0001, then a digit that selects the text
// encoding, then the fields. Sum is in kopecks, so 1234567 is stored as 12345.67. BIC and
// CorrespAcc match the directory row from SetUp, while BankName differs from that row's name.
const QByteArray kInvoice =
    "ST00012|Name=ООО Бета|PersonalAcc=40702810600000000001|BankName=Бета банк"
    "|BIC=044525999|CorrespAcc=30101810400000000999|Sum=1234567"
    "|Purpose=Оплата по счету 15 от 01.12.2026|PayeeINN=7707083893|KPP=770701001"
    "|DrawerStatus=01|CBC=18210102010011000110|OKTMO=45382000|PaytReason=ТП"
    "|TaxPeriod=МС.11.2026|DocNo=0|DocDate=0|UIN=18209965161234567890";

// Each test gets a fresh installation, with account 1 as the payer and bank 044525999 in the
// directory.
class QrCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const CliResult init = initCliInstallation(m_dir.path(), m_db);
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
        for (const char *statement :
             {"INSERT INTO Accounts (Designation) VALUES ('40702810900000000002')",
              "INSERT INTO BNKSEEK (BIC, NAME, CITY, CORRACC) VALUES ('044525999', 'ПАО БЕТА', "
              "'МОСКВА', '30101810400000000999')"})
            ASSERT_EQ(sql(QString::fromUtf8(statement)).code, 0);
    }
    CliResult sql(const QString &statement)
    {
        return runCli({QStringLiteral("sql"), QStringLiteral("--db"), m_db, statement});
    }
    // Writes the payload as a QR PNG and returns its path even when writing failed, so a failure
    // shows here and again in the checks that follow.
    QString png(const QByteArray &payload, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(writeQrPng(payload, path)) << "qrencode is needed (install-deps.sh)";
        return path;
    }
    // Runs from-qr against account 1 as Admin. extra options come before the file, which is always
    // last.
    CliResult fromQr(const QString &file, const QStringList &extra = {})
    {
        return runCli(QStringList{QStringLiteral("document"), QStringLiteral("from-qr"),
                                  QStringLiteral("--db"), m_db, QStringLiteral("--account"),
                                  QStringLiteral("1"), QStringLiteral("--user"),
                                  QStringLiteral("Admin")} +
                      extra + QStringList{file});
    }
    // The count alone: the engines name the column differently.
    QString documents()
    {
        // Takes the second line of the output, after the header: a header line followed by 1
        // returns "1".
        return sql(QStringLiteral("SELECT COUNT(*) FROM Documents")).out.section(u'\n', 1, 1);
    }
    QTemporaryDir m_dir;
    TestDatabasePath m_database{m_dir.path()};
    QString m_db = m_database.path();
};

} // namespace

TEST_F(QrCli, AnInvoicePdfBecomesACheckedOrder)
{
    const QString code = png(kInvoice, QStringLiteral("code.png"));
    const QString pdf = m_dir.filePath(QStringLiteral("invoice.pdf"));
    // writeInvoicePdf places the code image into invoice.pdf, so from-qr has to find the code
    // inside that file.
    writeInvoicePdf(pdf, QImage(code), 1, 0);
    const CliResult made = fromQr(pdf);
    ASSERT_EQ(made.code, 0) << made.err.toStdString() << made.out.toStdString();
    EXPECT_EQ(made.out, QStringLiteral("1\n"));
    // The bank's name is the directory's, and the note says so.
    EXPECT_TRUE(made.err.contains(QStringLiteral("«ПАО БЕТА» (в QR-коде «Бета банк»)")))
        << made.err.toStdString();
    // Shows how the code maps onto the order. Name goes to Beneficiary, DrawerStatus to Stp, and
    // CBC, OKTMO, PaytReason, TaxPeriod, DocNo and DocDate to F104 through F109. UIN goes to Uin,
    // and the payer account comes from --account 1.
    EXPECT_EQ(sql(QStringLiteral("SELECT Beneficiary, BeneficiaryAccount, BeneficiaryBankBIC, "
                                 "BeneficiaryBank, BeneficiaryBankCA, BeneficiaryINN, "
                                 "BeneficiaryKPP, Amount, Details, Stp, F104, F105, F106, F107, "
                                 "F108, F109, Uin, OriginatorAccount FROM Documents"))
                  .out.split(QLatin1Char('\n'))
                  .value(1),
              QStringLiteral("ООО Бета\t40702810600000000001\t044525999\tПАО БЕТА\t"
                             "30101810400000000999\t7707083893\t770701001\t12345.67\t"
                             "Оплата по счету 15 от 01.12.2026\t01\t18210102010011000110\t"
                             "45382000\tТП\tМС.11.2026\t0\t0\t18209965161234567890\t"
                             "40702810900000000002"));
    EXPECT_EQ(sql(QStringLiteral("SELECT Status, AUser FROM DocEvents")).out,
              QStringLiteral("Status\tAUser\nВведен\tAdmin\n"));

    // --dump needs no database. It prints the decoded fields one per line without the ST header
    // and stores nothing, so the count stays 1.
    const CliResult dump = runCli(
        {QStringLiteral("document"), QStringLiteral("from-qr"), QStringLiteral("--dump"), code});
    EXPECT_EQ(dump.code, 0);
    EXPECT_TRUE(dump.out.startsWith(QStringLiteral("Name=ООО Бета\nPersonalAcc=4070281060")))
        << dump.out.toStdString();
    EXPECT_EQ(documents(), QStringLiteral("1"));
}

TEST_F(QrCli, RefusedCodesStoreNothing)
{
    // A white image with no code in it.
    QImage white(400, 400, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString blank = m_dir.filePath(QStringLiteral("blank.png"));
    white.save(blank);
    struct Case
    {
        QString file;
        const char *out;
        const char *err;
    };
    // An empty out or err checks nothing, because left(0) and contains("") always match. The first
    // three payloads in turn put 0 at position 9 of the account, drop CBC while status 01 stays,
    // and name a BIC missing from the directory. The next two use the unknown encoding digit 9 and
    // drop BIC.
    const Case cases[] = {
        // The order's own checks, as for a typed order.
        {png(QByteArray(kInvoice).replace("40702810600000000001", "40702810000000000001"),
             QStringLiteral("key.png")),
         "5 Ошибка ключевания счета получателя Предполагаемый ключ (9я позиция счета) : 6\n", ""},
        {png(QByteArray(kInvoice).replace("|CBC=18210102010011000110", ""),
             QStringLiteral("tax.png")),
         "12 Если данный платеж является налоговым", ""},
        {png(QByteArray(kInvoice).replace("044525999", "044525000"), QStringLiteral("bic.png")),
         "2 Неправильно введен БИК банка получателя\n", ""},
        // Codes and files refused before an order is made.
        {png(QByteArray(kInvoice).replace("ST00012", "ST00019"), QStringLiteral("digit.png")), "",
         "Неизвестная кодировка платежного QR-кода: «9»"},
        {png(QByteArray(kInvoice).replace("|BIC=044525999", ""), QStringLiteral("nobic.png")), "",
         "нет обязательного поля BIC"},
        {blank, "", "Платежный QR-код не найден на изображении"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CliResult refused = fromQr(c.file);
        EXPECT_EQ(refused.code, 1);
        // Only the start of stdout is compared, so the long message 12 is matched by its opening
        // words.
        EXPECT_EQ(refused.out.left(qsizetype(QString::fromUtf8(c.out).size())),
                  QString::fromUtf8(c.out));
        EXPECT_TRUE(refused.err.contains(QString::fromUtf8(c.err))) << refused.err.toStdString();
    }
    // None of the cases stored a document.
    EXPECT_EQ(documents(), QStringLiteral("0"));
}

TEST_F(QrCli, AHiddenKeyInTheNameIsMadeVisible)
{
    // The name now ends with text that looks like a second account line, with an invisible
    // character before its colon.
    const QByteArray hidden = QByteArray(kInvoice).replace(
        "Name=ООО Бета", "Name=ООО Бета BeneficiaryAccount\xE2\x80\x8B: 40702810700000000666");
    const CliResult made = fromQr(png(hidden, QStringLiteral("hidden.png")));
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // The warning on stderr mentions invisible characters, and the order is still made.
    EXPECT_TRUE(made.err.contains(QStringLiteral("невидимые"))) << made.err.toStdString();
    // What is stored is what the user sees: nothing invisible goes on to
    // the bank.
    EXPECT_EQ(sql(QStringLiteral("SELECT Beneficiary FROM Documents")).out,
              QStringLiteral("Beneficiary\nООО Бета BeneficiaryAccount: 40702810700000000666\n"));
    // The message to the bank names one payee's account, the code's own:
    // the key inside the name stays inside the name's line.
    const CliResult message = runCli({QStringLiteral("message"), QStringLiteral("--db"), m_db,
                                      QStringLiteral("--document"), QStringLiteral("1")});
    ASSERT_EQ(message.code, 0) << message.err.toStdString();
    // Only lines that begin with BeneficiaryAccount are collected, with whitespace simplified. The
    // lookalike inside Beneficiary does not begin its line, so exactly one line is expected: the
    // PersonalAcc from the code.
    QStringList accounts;
    for (const QString &line : message.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("BeneficiaryAccount")))
            accounts << line.simplified();
    }
    EXPECT_EQ(accounts, QStringList(QStringLiteral("BeneficiaryAccount: 40702810600000000001")));
    const CliResult queued =
        runCli({QStringLiteral("queue"), QStringLiteral("--db"), m_db, QStringLiteral("--user"),
                QStringLiteral("Admin"), QStringLiteral("--document"), QStringLiteral("1")});
    // The document made from the code can then be queued.
    EXPECT_EQ(queued.code, 0) << queued.out.toStdString() << queued.err.toStdString();
}

TEST_F(QrCli, SeveralCodesAskWhichOne)
{
    QImage first(png(kInvoice, QStringLiteral("a.png")));
    const QImage second(
        png(QByteArray(kInvoice).replace("Sum=1234567", "Sum=500"), QStringLiteral("b.png")));
    // The sheet is three code widths wide with the second code at twice the width, which leaves a
    // white gap of one code width between the two codes.
    QImage sheet(first.width() * 3, first.height(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(0, 0, first);
        painter.drawImage(first.width() * 2, 0, second);
    }
    const QString both = m_dir.filePath(QStringLiteral("both.png"));
    sheet.save(both);
    // The two codes differ only by Sum. Without --code, from-qr refuses and stores nothing.
    const CliResult ask = fromQr(both);
    EXPECT_EQ(ask.code, 1);
    EXPECT_TRUE(ask.err.contains(QStringLiteral("2 different payment codes")))
        << ask.err.toStdString();
    EXPECT_EQ(documents(), QStringLiteral("0"));
    const CliResult picked = fromQr(both, {QStringLiteral("--code"), QStringLiteral("2")});
    ASSERT_EQ(picked.code, 0) << picked.err.toStdString();
    const QString amount = sql(QStringLiteral("SELECT Amount FROM Documents")).out;
    // Which code is number 2 is not fixed, so either amount is accepted: Sum=500 gives 5, and the
    // original gives 12345.67.
    EXPECT_TRUE(amount == QStringLiteral("Amount\n5\n") ||
                amount == QStringLiteral("Amount\n12345.67\n"))
        << amount.toStdString();
}
