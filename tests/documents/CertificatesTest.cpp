// Currency-control certificates: storing rows and notes, copying, the message
// to the bank, the send queue and the printed certificate, over a real
// installation with the program's printed forms.
#include "common/PdfFiles.h"
#include "common/TestInstallation.h"

#include "app/Installation.h"
#include "app/MainData.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/TextUtils.h"
#include "documents/Certificates.h"
#include "documents/DataRecord.h"
#include "print/PdfOutput.h"

#include <QPdfWriter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Builds one detail row from name and value pairs; the names are given as Latin-1 literals.
CertificateDetail detail(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    CertificateDetail row;
    for (const auto &[name, value] : values)
        row.insert(QString::fromLatin1(name), value);
    return row;
}

// The installation member is built before SetUp runs, so the settings pool is loaded from that
// test's own installation.
struct CertificatesTest : ::testing::Test
{
    TestInstallation inst{DefaultSeedFolders()};

    void SetUp() override { LoadSettingsPool(); }

    // A new certificate written as the editor writes it.
    static qint64 addCertificate(CertificateKind kind, const QVariantMap &header,
                                 const CertificateDetails &rows, const CertificateDetails &notes)
    {
        // Opening with ID 0 gives an empty record to append to. InitNewCertificate fills in the
        // defaults first, so the header values set afterwards override them.
        DataRecord record(QStringLiteral("SELECT * FROM ") + CertificateInfo(kind).table +
                          QStringLiteral(" WHERE ID=:ID"));
        record.open(0);
        record.append();
        InitNewCertificate(kind, record);
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            record.setValue(it.key(), it.value());
        return SaveCertificate(kind, record, rows, notes);
    }

    // Collects the text values that the query returns, in the order it returns them.
    static QStringList column(const QString &sql)
    {
        QStringList values;
        FillTextList(values, sql);
        return values;
    }
};

TEST_F(CertificatesTest, RowsAreStoredByTheirNumbersAndRewrittenOnSave)
{
    // Rows are given as nrow 3, 1, 2 and notes as 2, 1, and one row has a column that the table
    // lacks. The save still succeeds and stores rows and notes in nrow order.
    const qint64 id = addCertificate(
        CertificateKind::Spd, {{QStringLiteral("Ps"), QStringLiteral("12345678/0001/0000/2/1")}},
        {detail({{"nrow", 3}, {"docnumber", QStringLiteral("C")}}),
         detail({{"nrow", 1}, {"docnumber", QStringLiteral("A")}, {"docdate", QDate(2024, 3, 5)}}),
         detail({{"nrow", 2}, {"docnumber", QStringLiteral("B")}, {"nosuchcolumn", 1}})},
        {detail({{"nrow", 2}, {"note", QStringLiteral("второе")}}),
         detail({{"nrow", 1}, {"note", QStringLiteral("первое")}})});
    EXPECT_EQ(column(QStringLiteral("SELECT docnumber FROM v138_spdrows ORDER BY id")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(column(QStringLiteral("SELECT note FROM v138_spdnotes ORDER BY id")),
              (QStringList{QStringLiteral("первое"), QStringLiteral("второе")}));
    // A freshly saved certificate gets the status "Новый".
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT Status FROM v138_spd WHERE ID=") + IntToText(id)),
              QStringLiteral("Новый"));

    const CertificateDetails loaded = LoadCertificateDetails(QStringLiteral("v138_spdrows"), id);
    ASSERT_EQ(loaded.size(), 3);
    // loaded[0] is the nrow 1 row, so its date is the one stored as 5 March 2024.
    EXPECT_EQ(loaded[0].value(QStringLiteral("docdate")).toDate(), QDate(2024, 3, 5));
    // Dates are written to the message as yyyyMMdd: 2024-03-05 becomes "20240305".
    EXPECT_TRUE(
        CertificateMessage(CertificateKind::Spd, id)
            .contains(QStringLiteral("<row nrow=\"1\" docnumber=\"A\" docdate=\"20240305\" ")));

    // Editing again replaces the stored details; those of another certificate stay.
    const qint64 other = addCertificate(
        CertificateKind::Spd, {}, {detail({{"nrow", 1}, {"docnumber", QStringLiteral("X")}})}, {});
    // Rewriting leaves this certificate one row, Z, and no notes. X belongs to the other
    // certificate and was stored earlier, so it sorts first by id.
    WriteCertificateDetails(CertificateKind::Spd, id,
                            {detail({{"nrow", 1}, {"docnumber", QStringLiteral("Z")}})}, {});
    EXPECT_EQ(column(QStringLiteral("SELECT docnumber FROM v138_spdrows ORDER BY id")),
              (QStringList{QStringLiteral("X"), QStringLiteral("Z")}));
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spdnotes")), 0);
    EXPECT_EQ(LoadCertificateDetails(QStringLiteral("v138_spdrows"), other).size(), 1);
}

TEST_F(CertificatesTest, AFailedSaveWritesNeitherHeaderNorDetails)
{
    // Making the note insert fail means the save breaks after the header and rows were attempted.
    RefuseWrites(QStringLiteral("v138_spdnotes"), QStringLiteral("INSERT"),
                 QStringLiteral("notes refused"));
    DataRecord record(QStringLiteral("SELECT * FROM v138_spd WHERE ID=:ID"));
    record.open(0);
    record.append();
    InitNewCertificate(CertificateKind::Spd, record);
    EXPECT_THROW(SaveCertificate(CertificateKind::Spd, record,
                                 {detail({{"nrow", 1}, {"docnumber", QStringLiteral("A")}})},
                                 {detail({{"nrow", 1}, {"note", QStringLiteral("n")}})}),
                 AppError);
    // Zero headers and zero rows show that the whole save is undone together.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spd")), 0);
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM v138_spdrows")), 0);
    // After the failure the record is still in edit mode.
    EXPECT_TRUE(record.isEditing());
}

TEST_F(CertificatesTest, ACopyTakesRowsAndNotesButNotTheBankMarks)
{
    const qint64 id = addCertificate(
        CertificateKind::Svo,
        {{QStringLiteral("Account"), QStringLiteral("40702840900000000002")},
         {QStringLiteral("BANKRE1"), QStringLiteral("принято")},
         {QStringLiteral("IconName"), QStringLiteral("OK")},
         {QStringLiteral("Status"), QStringLiteral("Принято банком")}},
        {detail({{"nrow", 1}, {"document", QStringLiteral("п/п 5")}, {"amount", 1500.25}}),
         detail({{"nrow", 2}, {"document", QStringLiteral("п/п 6")}})},
        {detail({{"nrow", 1}, {"note", QStringLiteral("примечание")}})});
    // The copy gets a new id; the source id must not be reused.
    const qint64 copy = CopyCertificate(CertificateKind::Svo, id);
    ASSERT_NE(copy, id);
    const auto header =
        OpenQuery(QStringLiteral("SELECT * FROM v138_svo WHERE ID=") + IntToText(copy));
    EXPECT_EQ(header->field(QStringLiteral("Account")).asString(),
              QStringLiteral("40702840900000000002"));
    // The copy keeps Account, but its status goes back to "Новый", and IconName and BANKRE1 come
    // back empty.
    EXPECT_EQ(header->field(QStringLiteral("Status")).asString(), QStringLiteral("Новый"));
    EXPECT_TRUE(header->field(QStringLiteral("IconName")).asString().isEmpty());
    EXPECT_TRUE(header->field(QStringLiteral("BANKRE1")).asString().isEmpty());
    const CertificateDetails rows = LoadCertificateDetails(QStringLiteral("v138_svorows"), copy);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("document")).toString(), QStringLiteral("п/п 5"));
    // A numeric amount survives the copy as 1500.25.
    EXPECT_DOUBLE_EQ(rows[0].value(QStringLiteral("amount")).toDouble(), 1500.25);
    EXPECT_EQ(LoadCertificateDetails(QStringLiteral("v138_svonotes"), copy).size(), 1);
    // Copying leaves the source's two rows in place.
    EXPECT_EQ(LoadCertificateDetails(QStringLiteral("v138_svorows"), id).size(), 2);
    // Copying an id that does not exist, here 999, throws CertificateError.
    EXPECT_THROW(CopyCertificate(CertificateKind::Svo, 999), CertificateError);
}

TEST_F(CertificatesTest, TheMessageIsWellFormedAndCarriesValuesIntact)
{
    // The string holds all five characters that XML escapes: &, ", <, > and '.
    const QString awkward = QStringLiteral("A&B \"1\" <x> 'y'");
    const qint64 id =
        addCertificate(CertificateKind::Spd,
                       {{QStringLiteral("CLIENTNAME"), QStringLiteral("ООО Ромашка")},
                        {QStringLiteral("Ps"), awkward},
                        {QStringLiteral("TheDate"), QDate(2024, 3, 5)}},
                       {}, {detail({{"nrow", 1}, {"note", QStringLiteral("две\nстроки\x01")}})});
    const QString message = CertificateMessage(CertificateKind::Spd, id);
    // The expected text shows attribute names lower-cased, each special character escaped, a
    // newline in the note written as &#10;, the \x01 control character dropped, and empty bankre1
    // and bankre2 attributes.
    const QString expected =
        QStringLiteral("YZYZ\r\nSUBJECT: V138.SPD\r\n\r\n"
                       ":: СПРАВКА О ПОДТВЕРЖДАЮЩИХ ДОКУМЕНТАХ (V138)\r\n\r\n"
                       "<data><record id=\"%1\" >\r\n"
                       "<rec clientname=\"ООО Ромашка\" ps=\"A&amp;B &quot;1&quot; &lt;x&gt; "
                       "&apos;y&apos;\" thedate=\"20240305\" bankre1=\"\" bankre2=\"\"  />\r\n"
                       "<rows>\r\n</rows>\r\n"
                       "<notes>\r\n<note nrow=\"1\" note=\"две&#10;строки\" />\r\n</notes>\r\n"
                       "</record></data>\r\n\r\nNNNN\r\n")
            .arg(id);
    EXPECT_EQ(message, expected);

    const qsizetype begin = message.indexOf(QStringLiteral("<data>"));
    // Adding 7, the length of "</data>", keeps the closing tag inside the slice.
    const qsizetype end = message.indexOf(QStringLiteral("</data>")) + 7;
    // Parsing the slice proves that the body is well-formed XML and that the escaped values read
    // back unchanged.
    QXmlStreamReader xml(message.mid(begin, end - begin));
    QString ps, note;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("rec"))
            ps = xml.attributes().value(QStringLiteral("ps")).toString();
        if (xml.name() == QStringLiteral("note"))
            note = xml.attributes().value(QStringLiteral("note")).toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(ps, awkward);
    // The newline survives the round trip; the control character does not.
    EXPECT_EQ(note, QStringLiteral("две\nстроки"));
    // Asking for the message of a missing certificate throws.
    EXPECT_THROW(CertificateMessage(CertificateKind::Svo, id + 100), CertificateError);
}

TEST_F(CertificatesTest, SendingQueuesTheMessageUnderTheCertificatesReference)
{
    const qint64 id = addCertificate(CertificateKind::Svo, {}, {}, {});
    const CertificateSendResult sent = SendCertificate(CertificateKind::Svo, id);
    // On failure, the printout shows why the message was not queued.
    ASSERT_TRUE(sent.queued) << sent.reason.toStdString();
    const QString reference = FindReference(id, RefTabV138Svo);
    ASSERT_FALSE(reference.isEmpty());
    const auto outbox =
        OpenQuery(QStringLiteral("SELECT * FROM OutBox WHERE ID=") + IntToText(sent.outBoxId));
    ASSERT_FALSE(outbox->eof());
    EXPECT_EQ(outbox->field(QStringLiteral("MsgType")).asString(), QStringLiteral("v138_svo"));
    EXPECT_EQ(outbox->field(QStringLiteral("Title")).asString(),
              QStringLiteral("Справка о валютных операциях"));
    // The queued message has Bpay 0 and no AccountID.
    EXPECT_EQ(outbox->field(QStringLiteral("Bpay")).asInteger(), 0);
    EXPECT_TRUE(outbox->field(QStringLiteral("AccountID")).isNull());
    EXPECT_TRUE(
        outbox->field(QStringLiteral("Message"))
            .asString()
            .startsWith(QStringLiteral(
                "YZYZ\r\nSUBJECT: V138.SVO\r\n\r\n:: СПРАВКА О ВАЛЮТНЫХ ОПЕРАЦИЯХ (V138)")));
    const auto header =
        OpenQuery(QStringLiteral("SELECT * FROM v138_svo WHERE ID=") + IntToText(id));
    EXPECT_EQ(header->field(QStringLiteral("Status")).asString(), QStringLiteral("На отправку"));
    EXPECT_EQ(header->field(QStringLiteral("Color")).asInteger(), 9689968);
    // The reference is recorded in refs with p set to 1.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT p FROM refs WHERE referenceID='") + reference +
                        QLatin1Char('\'')),
              1);

    // Sent again: the queued message is replaced, the reference kept.
    EXPECT_TRUE(SendCertificate(CertificateKind::Svo, id).queued);
    // Sending again replaces the queued message instead of adding a second OutBox row.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 1);
    EXPECT_EQ(FindReference(id, RefTabV138Svo), reference);

    // Skipped, with nothing written: no id, no such certificate, an icon set.
    ExecSQL(QStringLiteral("UPDATE v138_svo SET IconName='OK' WHERE ID=") + IntToText(id));
    // Three cases are skipped: id 0, an id with no certificate, and a certificate that already has
    // an icon.
    for (const qint64 skipped : {qint64(0), id + 1, id})
        EXPECT_FALSE(SendCertificate(CertificateKind::Svo, skipped).queued) << skipped;
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM OutBox")), 1);
    // Nothing was written by the skipped sends: still one outbox row and one reference.
    EXPECT_EQ(ScalarInt(QStringLiteral("SELECT COUNT(*) FROM refs")), 1);
}

TEST(CertificateStamp, ChosenByTheBankMarks)
{
    // A blank or whitespace-only first mark gives no stamp. A first mark alone gives stamp.1, and
    // both marks give stamp.2.
    const struct
    {
        const char16_t *mark1, *mark2, *section;
    } cases[] = {
        {u"принято", u"", u"stamp.1"},
        {u"принято", u"  ", u"stamp.1"},
        {u"принято", u"исп.", u"stamp.2"},
        {u"", u"исп.", u""},
        {u"  ", u"", u""},
    };
    // On failure the two marks are printed, separated by "|".
    for (const auto &c : cases)
        EXPECT_EQ(CertificateStampSection(QString::fromUtf16(c.mark1), QString::fromUtf16(c.mark2)),
                  QString::fromUtf16(c.section))
            << QString::fromUtf16(c.mark1).toStdString() << "|"
            << QString::fromUtf16(c.mark2).toStdString();
}

TEST_F(CertificatesTest, ThePrintedCertificateHoldsRowsNotesAndTheBankMark)
{
    QTemporaryDir dir;
    const qint64 spd =
        addCertificate(CertificateKind::Spd,
                       {{QStringLiteral("CLIENTNAME"), QStringLiteral("ООО Ромашка")},
                        {QStringLiteral("BANKRE1"), QStringLiteral("Принято банком")}},
                       {detail({{"nrow", 2}, {"docnumber", QStringLiteral("ГТД-22")}}),
                        detail({{"nrow", 1},
                                {"docnumber", QStringLiteral("ГТД-11")},
                                {"amountcurrency", QStringLiteral("USD")},
                                {"amount", QStringLiteral("1000.50")},
                                {"contractamount", QStringLiteral("2000")}})},
                       {detail({{"nrow", 1}, {"note", QStringLiteral("Поставка частями")}})});
    const qint64 svo = addCertificate(
        CertificateKind::Svo, {{QStringLiteral("Account"), QStringLiteral("40702840900000000002")}},
        {detail({{"nrow", 1}, {"document", QStringLiteral("ПП-77")}, {"amount", 1234.5}})},
        {detail({{"nrow", 1}, {"note", QStringLiteral("Аванс")}})});
    // Prints one certificate to a PDF named after its kind's code, inside the temporary folder,
    // and returns the text read back from it.
    const auto print = [&](CertificateKind kind, qint64 id) {
        const QString path = dir.filePath(CertificateInfo(kind).code + QStringLiteral(".pdf"));
        PrintCertificate(kind, id, *CreatePdfPrinter(path, QStringLiteral("СПРАВКА")));
        return PdfText(path);
    };
    const QString spdText = print(CertificateKind::Spd, spd);
    EXPECT_TRUE(spdText.contains(QStringLiteral("СПРАВКА О ПОДТВЕРЖДАЮЩИХ ДОКУМЕНТАХ")))
        << spdText.toStdString();
    // ГТД-11 (nrow 1) must print before ГТД-22 (nrow 2), even though the rows were given in the
    // reverse order.
    EXPECT_LT(spdText.indexOf(QStringLiteral("ГТД-11")), spdText.indexOf(QStringLiteral("ГТД-22")));
    // Needed alongside the ordering check, because a missing ГТД-11 would give -1 and pass the
    // less-than test.
    EXPECT_GE(spdText.indexOf(QStringLiteral("ГТД-11")), 0);
    EXPECT_TRUE(spdText.contains(QStringLiteral("Поставка частями")));
    EXPECT_TRUE(spdText.contains(QStringLiteral("Принято банком")));
    // The amounts as typed, in the currency of the row: no rouble sign.
    EXPECT_TRUE(spdText.contains(QStringLiteral("USD 1000.50"))) << spdText.toStdString();
    EXPECT_FALSE(spdText.contains(QStringLiteral("₽"))) << spdText.toStdString();
    // The amount is stored as the typed text "1000.50", not reformatted as a number.
    EXPECT_EQ(ScalarText(QStringLiteral("SELECT amount FROM v138_spdrows WHERE docnumber='ГТД-11'")),
              QStringLiteral("1000.50"));
    // The message carries the amounts as typed, with the unset contract currency as an empty
    // attribute.
    EXPECT_TRUE(CertificateMessage(CertificateKind::Spd, spd)
                    .contains(QStringLiteral("amount=\"1000.50\" contractcurrency=\"\" "
                                             "contractamount=\"2000\"")))
        << CertificateMessage(CertificateKind::Spd, spd).toStdString();
    const QString svoText = print(CertificateKind::Svo, svo);
    EXPECT_TRUE(svoText.contains(QStringLiteral("ПП-77"))) << svoText.toStdString();
    EXPECT_TRUE(svoText.contains(QStringLiteral("Аванс")));
    EXPECT_TRUE(svoText.contains(QStringLiteral("40702840900000000002")));
    // Printing a certificate that does not exist throws CertificateError.
    EXPECT_THROW(
        PrintCertificate(CertificateKind::Svo, svo + 50,
                         *CreatePdfPrinter(dir.filePath(QStringLiteral("x.pdf")), QString())),
        CertificateError);
}

} // namespace
