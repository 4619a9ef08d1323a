// The installation's printed forms: each one loads and prints, and a printed
// document carries what the bank and the accountant read from it.
#include "common/PdfFiles.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "data/DataPool.h"
#include "data/Query.h"
#include "data/Settings.h"
#include "print/FieldFunctions.h"
#include "print/FishProcessor.h"
#include "print/PdfOutput.h"
#include "print/PrintDocument.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh installation built from the generated seed, one account, and a temporary
// folder for the PDFs it prints.
class Forms : public ::testing::Test
{
protected:
    // An installation from the build's generated seed, which holds the
    // compiled forms, and one rouble account.
    Forms() : m_installation({QStringLiteral(TALIRON_BINARY_DIR "/seed")})
    {
        // The account is inserted in the constructor body, after m_installation has been built in
        // the initializer list.
        TableRecord account(QStringLiteral("Accounts"));
        account.setValue(QStringLiteral("Designation"), QStringLiteral("40702810900000000001"));
        m_accountId = account.insert();
    }

    // Builds a payment order from a full set of columns, then sets the caller's changes. A changed
    // column is set last, for example DocClass 205 after the default 101.
    qint64 addPaymentOrder(const QList<QPair<QString, QVariant>> &changes = {})
    {
        TableRecord document(QStringLiteral("Documents"));
        const QList<QPair<QString, QVariant>> values = {
            {QStringLiteral("AccountID"), m_accountId},
            {QStringLiteral("DocClass"), 101},
            {QStringLiteral("Direction"), 0},
            {QStringLiteral("Sign"), -1},
            {QStringLiteral("DocNumber"), 417},
            {QStringLiteral("TheDate"), QDate(2024, 3, 5)},
            {QStringLiteral("Caption"), QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ")},
            {QStringLiteral("Amount"), 12345.6},
            {QStringLiteral("OperType"), 1},
            {QStringLiteral("Queue"), 5},
            {QStringLiteral("Originator"), QStringLiteral("ООО \"Ромашка\"")},
            {QStringLiteral("OriginatorINN"), QStringLiteral("7701234567")},
            {QStringLiteral("OriginatorKPP"), QStringLiteral("770101001")},
            {QStringLiteral("OriginatorAccount"), QStringLiteral("40702810900000000001")},
            {QStringLiteral("OriginatorBank"), QStringLiteral("ПАО \"ТАЛИРОН-БАНК\" г. Москва")},
            {QStringLiteral("OriginatorBankBIC"), QStringLiteral("044525999")},
            {QStringLiteral("OriginatorBankCA"), QStringLiteral("30101810400000000999")},
            {QStringLiteral("Beneficiary"), QStringLiteral("ООО \"Вектор\"")},
            {QStringLiteral("BeneficiaryINN"), QStringLiteral("7708123456")},
            {QStringLiteral("BeneficiaryKPP"), QStringLiteral("770801001")},
            {QStringLiteral("BeneficiaryAccount"), QStringLiteral("40702810123450000002")},
            {QStringLiteral("BeneficiaryBank"), QStringLiteral("АО \"АЛЬФА-БАНК\"")},
            {QStringLiteral("BeneficiaryBankBIC"), QStringLiteral("044525593")},
            {QStringLiteral("BeneficiaryBankCA"), QStringLiteral("30101810200000000593")},
            {QStringLiteral("BeneficiaryCity"), QStringLiteral("г. Москва")},
            {QStringLiteral("Details"),
             QStringLiteral("Оплата по счету № 45 от 01.03.2024 за поставку оборудования. "
                            "В том числе НДС 20%: 2057.60 руб.")},
        };
        for (const auto &[column, value] : values)
            document.setValue(column, value);
        for (const auto &[column, value] : changes)
            document.setValue(column, value);
        return document.insert();
    }

    // The printer lives only in the inner block, so it is gone before the path is returned and the
    // file is read back. Each document id gets its own file name.
    QString printDocument(qint64 id)
    {
        const QString path = m_out.filePath(QStringLiteral("document-%1.pdf").arg(id));
        {
            const auto printer = CreatePdfPrinter(path, QStringLiteral("ДОКУМЕНТ"));
            PrintDocument(id, *printer);
        }
        return path;
    }

    // Declared before m_installation, so it is built first and destroyed last.
    QTemporaryDir m_out;
    TestInstallation m_installation;
    qint64 m_accountId = 0;
};

// A form of the same name in a later seed folder replaces the earlier one.
TEST(FormsSeed, LaterSeedFolderReplacesAFormOfTheSameName)
{
    // Both folders hold forms/101.fsh with different bytes. The loop writes into each in turn,
    // first then second.
    QTemporaryDir first, second;
    for (const auto &[dir, bytes] :
         {std::pair{&first, QByteArray("first")}, std::pair{&second, QByteArray("second")}}) {
        QDir(dir->path()).mkdir(QStringLiteral("forms"));
        QFile form(dir->filePath(QStringLiteral("forms/101.fsh")));
        ASSERT_TRUE(form.open(QIODevice::WriteOnly));
        form.write(bytes);
    }
    TestInstallation installation({first.path(), second.path()});
    // The bytes of the later folder are the ones stored.
    EXPECT_EQ(LoadPrintTemplate(QStringLiteral("101")), QByteArray("second"));
    // The earlier form is replaced, not kept beside the later one: one row remains.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM [Fishes]")), 1);
}

// Every form the callers name, with the sections they add.
struct FormSections
{
    const char16_t *form;
    std::vector<const char16_t *> sections;
};

// Every form in the list shares the first three section names except 243, 244 and the braced one,
// which have their own layouts.
const std::vector<FormSections> kForms = {
    {u"101", {u"Document.1", u"Document.Stamp.1", u"Document.NoStamp"}},
    {u"000", {u"Document.1", u"Document.Stamp.1", u"Document.NoStamp"}},
    {u"001", {u"Document.1", u"Document.Stamp.1", u"Document.NoStamp"}},
    {u"201", {u"Document.1", u"Document.Stamp.1", u"Document.NoStamp"}},
    {u"202", {u"Document.1", u"Document.Stamp.1", u"Document.NoStamp"}},
    {u"203", {u"Document.1", u"Document.Stamp.1", u"Document.NoStamp"}},
    {u"204", {u"Document.1", u"Document.Stamp.1", u"Document.NoStamp"}},
    {u"243", {u"body.1", u"row", u"body.2", u"note", u"body.3", u"stamp.1", u"stamp.2"}},
    {u"244", {u"body.1", u"row", u"body.2", u"note", u"body.3", u"stamp.1", u"stamp.2"}},
    {u"{0011-000B-0000-0000}", {u"Header", u"Body", u"Footer", u"Page.Header", u"Page.Footer"}},
};

// For each form, the stored bytes must be non-empty and hold every listed section. Then every
// section not starting with "Page." is added with no field data and printed.
TEST_F(Forms, EveryFormIsStoredHasItsSectionsAndPrints)
{
    for (const FormSections &expected : kForms) {
        const QString name = QString::fromUtf16(expected.form);
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = LoadPrintTemplate(name);
        ASSERT_FALSE(bytes.isEmpty());
        // The field callback is set before loading, so fields the sections hold can ask
        // ReturnFieldValue for their values.
        TFishProcessor processor;
        processor.OnReturnField = ReturnFieldValue;
        processor.LoadFromBytes(bytes);
        for (const char16_t *section : expected.sections)
            EXPECT_NE(processor.FindSection(QString::fromUtf16(section)), nullptr)
                << QString::fromUtf16(section).toStdString();
        // The body sections with no data at all: literal texts and borders only.
        for (const char16_t *section : expected.sections)
            if (!QString::fromUtf16(section).startsWith(u"Page."))
                processor.AddSection(QString::fromUtf16(section));
        // One path is reused for every form; each print overwrites the last one's file.
        const QString path = m_out.filePath(QStringLiteral("form.pdf"));
        {
            const auto printer = CreatePdfPrinter(path, name);
            processor.Print(*printer);
        }
        EXPECT_GE(PdfPages(path), 1);
        // More than 20 characters of text must come out, so a form that prints only borders fails.
        EXPECT_GT(PdfText(path).trimmed().size(), 20);
    }
}

// A document with all defaults: number 417, amount 12345.6. The amount is expected both as
// "12345-60" and in words.
TEST_F(Forms, PaymentOrderShowsNumberAmountPartiesAndPurpose)
{
    const QString text = PdfText(printDocument(addPaymentOrder()));
    for (const char *expected :
         {"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ №", "417", "05.03.2024", "0401060", "12345-60",
          "Двенадцать тысяч триста сорок пять рублей 60 копеек", "7701234567", "770101001",
          "7708123456", "770801001", "40702810900000000001", "40702810123450000002", "044525593",
          "30101810200000000593", "ООО \"Вектор\"", "ООО \"Ромашка\"",
          "Оплата по счету № 45 от 01.03.2024 за поставку оборудования. В том числе НДС 20%: "
          "2057.60 руб.",
          "Назначение платежа", "Отметки банка"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // Not executed yet: no stamp.
    EXPECT_FALSE(text.contains(u"Проведено банком"));
}

// Sets the tax-payment columns on top of the default order and expects each value to appear in the
// printed text.
TEST_F(Forms, TaxPaymentPrintsStatusAndBudgetFields)
{
    const QString text = PdfText(printDocument(addPaymentOrder({
        {QStringLiteral("Stp"), QStringLiteral("01")},
        {QStringLiteral("F104"), QStringLiteral("18210102010011000110")},
        {QStringLiteral("F105"), QStringLiteral("45382000")},
        {QStringLiteral("F106"), QStringLiteral("ТП")},
        {QStringLiteral("F107"), QStringLiteral("МС.02.2024")},
        {QStringLiteral("F108"), QStringLiteral("0")},
        {QStringLiteral("F109"), QStringLiteral("0")},
        {QStringLiteral("Uin"), QStringLiteral("18210301000012345678")},
    })));
    for (const char *expected :
         {"01", "18210102010011000110", "45382000", "ТП", "МС.02.2024", "18210301000012345678"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

// The bank's stamp: the reported event, else the comply date, else the
// newest executed event of the history.
TEST_F(Forms, StampComesFromTheEventTheComplyDateOrTheHistory)
{
    // historyStatus and stampText are pointers so that null can mean no history row and no
    // expected stamp.
    struct Case
    {
        const char *name;
        QList<QPair<QString, QVariant>> changes;
        const char16_t *historyStatus; // an "OK" history row, when not null
        QDateTime historyDate;
        const char16_t *stampText; // null: no stamp
        const char16_t *stampDate;
    };
    // The first case sets both an event and a comply date, and 07.03.2024 must win. The spaced "
    // 06.03.2024 " case shows the comply date is trimmed before it is read.
    const std::vector<Case> cases = {
        {"event reported",
         {{QStringLiteral("ev"), QStringLiteral("исполнен")},
          {QStringLiteral("evdate"), QDate(2024, 3, 7)},
          {QStringLiteral("complydate"), QStringLiteral("20240306")}},
         nullptr,
         {},
         u"исполнен",
         u"07.03.2024"},
        {"comply date as yyyymmdd",
         {{QStringLiteral("complydate"), QStringLiteral("20240306")}},
         nullptr,
         {},
         u"Проведено банком",
         u"06.03.2024"},
        {"comply date as dd.mm.yyyy",
         {{QStringLiteral("complydate"), QStringLiteral(" 06.03.2024 ")}},
         nullptr,
         {},
         u"Проведено банком",
         u"06.03.2024"},
        {"history with the reply date",
         {},
         u"Исполнен",
         QDateTime(QDate(2024, 3, 9), QTime(10, 0)),
         u"Проведено банком",
         u"09.03.2024"},
        {"history with the date in the status",
         {},
         u"Проведено банком 11.03.2024",
         {},
         u"Проведено банком",
         u"11.03.2024"},
        {"unreadable comply date, no history",
         {{QStringLiteral("complydate"), QStringLiteral("soon")}},
         nullptr,
         {},
         nullptr,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = addPaymentOrder(c.changes);
        if (c.historyStatus) {
            TableRecord event(QStringLiteral("DocEvents"));
            event.setValue(QStringLiteral("DocumentID"), id);
            event.setValue(QStringLiteral("Status"), QString::fromUtf16(c.historyStatus));
            // Every history row in these cases carries the IconName "OK".
            event.setValue(QStringLiteral("IconName"), QStringLiteral("OK"));
            // MessageDate is set only when the case gives one, so the fifth case must take its
            // date from the status text.
            if (c.historyDate.isValid())
                event.setValue(QStringLiteral("MessageDate"), c.historyDate);
            event.insert();
        }
        const QString text = PdfText(printDocument(id));
        if (c.stampText) {
            EXPECT_TRUE(text.contains(QString::fromUtf16(c.stampText))) << text.toStdString();
            // The date both in the stamp and as "Списано со сч. плат." or the event's own.
            EXPECT_TRUE(text.contains(QString::fromUtf16(c.stampDate))) << text.toStdString();
        } else {
            EXPECT_FALSE(text.contains(u"Проведено банком"));
            // 06.03.2024 must be absent too, so "soon" was not read as a date and no other
            // fallback filled the stamp.
            EXPECT_FALSE(text.contains(u"06.03.2024"));
        }
    }
}

TEST_F(Forms, ReceiveDateIsPrinted)
{
    const QString text = PdfText(printDocument(
        addPaymentOrder({{QStringLiteral("receivedate"), QStringLiteral("20240304")}})));
    EXPECT_TRUE(text.contains(u"04.03.2024"));
    EXPECT_TRUE(text.contains(u"Поступ. в банк плат."));
}

// Three failures: an id with no row, a DocClass with no form, and form 101 deleted from Fishes.
// Each must throw PrintFormError.
TEST_F(Forms, MissingDocumentOrFormIsAnErrorAndLeavesThePoolsAsTheyWere)
{
    const QString path = m_out.filePath(QStringLiteral("none.pdf"));
    const auto printer = CreatePdfPrinter(path, QStringLiteral("ДОКУМЕНТ"));
    EXPECT_THROW(PrintDocument(999, *printer), PrintFormError);

    const qint64 id = addPaymentOrder({{QStringLiteral("DocClass"), 205}});
    EXPECT_THROW(PrintDocument(id, *printer), PrintFormError);
    // After the failures no data pool is left pushed.
    EXPECT_EQ(DataPools().Count(), 0);

    ExecSQL(QStringLiteral("DELETE FROM [Fishes] WHERE [Name]='101'"));
    EXPECT_THROW(PrintDocument(addPaymentOrder(), *printer), PrintFormError);
}

// Sixty orders numbered 901 to 960, with amounts of 100 times the number and a sign of +1 on every
// tenth.
TEST_F(Forms, DocumentsListPrintsEveryRowAndThePeriod)
{
    QList<qint64> ids;
    // Every tenth document is a credit: the totals tell what came and went.
    for (int number = 1; number <= 60; ++number)
        ids.append(addPaymentOrder({{QStringLiteral("DocNumber"), 900 + number},
                                    {QStringLiteral("Amount"), 100.0 * number},
                                    {QStringLiteral("Sign"), number % 10 == 0 ? 1 : -1}}));
    const QString path = m_out.filePath(QStringLiteral("list.pdf"));
    {
        const auto printer = CreatePdfPrinter(path, QStringLiteral("ДОКУМЕНТ"));
        PrintDocumentList({m_accountId, QDate(2024, 3, 1), QDate(2024, 3, 31), ids}, *printer);
    }
    const QString text = PdfText(path);
    EXPECT_TRUE(text.contains(u"40702810900000000001"));
    EXPECT_TRUE(text.contains(u"01.03.2024"));
    EXPECT_TRUE(text.contains(u"31.03.2024"));
    for (int number : {901, 930, 960})
        EXPECT_TRUE(text.contains(QString::number(number))) << number;
    // The amount of document 960, 100 × 60, printed with a space between thousands.
    EXPECT_TRUE(text.contains(u"6 000.00"));
    // Sixty rows take more than one page, and the pages are numbered.
    EXPECT_GE(PdfPages(path), 2);
    EXPECT_TRUE(text.contains(u"Страница 1"));
    // 100 * (10 + 20 + ... + 60) in, the rest of 100 * (1 + ... + 60) out.
    EXPECT_TRUE(text.contains(u"Итого документов: 60, приход: 21 000.00, расход: 162 000.00"))
        << text.toStdString();
}

// taliron-cli print as a user runs it against an installation file.
TEST_F(Forms, CliPrintsADocumentAndExplainsFailures)
{
    const qint64 id = addPaymentOrder();
    // Runs the command-line print against this fixture's installation file and returns the exit
    // code with the decoded standard error.
    const auto run = [&](const QStringList &args) {
        QProcess process;
        process.start(
            QStringLiteral(TALIRON_BINARY_DIR "/taliron-cli"),
            QStringList{QStringLiteral("print"), QStringLiteral("--db"), m_installation.path()} +
                args);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(),
                              QString::fromUtf8(process.readAllStandardError()));
    };
    const QString pdf = m_out.filePath(QStringLiteral("cli.pdf"));
    EXPECT_EQ(run({QStringLiteral("--document"), QString::number(id), QStringLiteral("--pdf"), pdf})
                  .first,
              0);
    EXPECT_TRUE(PdfText(pdf).contains(u"7708123456"));

    const auto missing =
        run({QStringLiteral("--document"), QStringLiteral("999"), QStringLiteral("--pdf"), pdf});
    // A missing document exits with 1, and the message names the id it could not find.
    EXPECT_EQ(missing.first, 1);
    EXPECT_TRUE(missing.second.contains(u"999")) << missing.second.toStdString();
    // A failed print keeps the earlier file and leaves nothing of its own.
    EXPECT_TRUE(PdfText(pdf).contains(u"7708123456"));
    // Hidden files are listed as well, so a leftover temporary file would also show.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("cli.pdf")});

    // A document without --pdf exits with 2. So does an account without --from and --to, in the
    // next call.
    EXPECT_EQ(run({QStringLiteral("--document"), QString::number(id)}).first, 2);
    EXPECT_EQ(
        run({QStringLiteral("--account"), QStringLiteral("1"), QStringLiteral("--pdf"), pdf}).first,
        2);
    // A full account request with both dates succeeds and replaces cli.pdf with the list.
    EXPECT_EQ(run({QStringLiteral("--account"), QString::number(m_accountId),
                   QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"),
                   QStringLiteral("2024-03-31"), QStringLiteral("--pdf"), pdf})
                  .first,
              0);
    EXPECT_TRUE(PdfText(pdf).contains(u"СПИСОК ДОКУМЕНТОВ"));
}

} // namespace
