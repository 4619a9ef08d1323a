// Payment QR codes of invoices: read from pictures and PDFs made by an
// independent encoder, in every code page, and hostile codes refused.
#include "common/QrFixtures.h"

#include "documents/PaymentQr.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The invoice's pairs, each led by '|', appended after the header by encoded();
// expectInvoiceColumns checks the order column each key lands in, and LastName, which maps to no
// column, must come back as a single note.
const QString kPairs = QStringLiteral(
    "|Name=ООО \"Бета\"|PersonalAcc=40702810600000000001|BankName=ПАО БЕТА|BIC=044525999"
    "|CorrespAcc=30101810400000000999|Sum=11805|Purpose=Оплата по счету N 15, НДС не облагается"
    "|PayeeINN=7707083893|KPP=770701001|DrawerStatus=01|CBC=18210102010011000110|OKTMO=45382000"
    "|PaytReason=ТП|TaxPeriod=МС.11.2026|DocNo=0|DocDate=0|UIN=0|LastName=Иванов");

// Builds a raw payload: the header "ST0001", the code-page digit, then the pairs in that code
// page. For example, digit '2' with kPairs gives "ST00012|Name=…" in UTF-8.
QByteArray encoded(char digit, const QString &pairs = kPairs)
{
    // '1' selects windows-1251 and '2' UTF-8; any other digit, '3' included, selects KOI8-R, while
    // the header still carries the digit as passed.
    const char *name = digit == '1' ? "windows-1251" : digit == '2' ? "UTF-8" : "KOI8-R";
    QStringEncoder encoder(name);
    return QByteArray("ST0001") + digit + encoder.encode(pairs);
}

QString column(const PaymentQrCode &code, const char *name)
{
    for (const auto &[c, value] : code.columns) {
        if (c == QLatin1String(name))
            return value;
    }
    return QStringLiteral("<none>");
}

// Checks the key-to-column mapping of kPairs: Name becomes Beneficiary, PersonalAcc
// BeneficiaryAccount, DrawerStatus Stp, CBC F104, OKTMO F105, PaytReason F106, TaxPeriod F107.
// BankName, CorrespAcc, DocNo and DocDate are not checked here.
void expectInvoiceColumns(const PaymentQrCode &code)
{
    EXPECT_EQ(column(code, "Beneficiary"), QStringLiteral("ООО \"Бета\""));
    EXPECT_EQ(column(code, "BeneficiaryAccount"), QStringLiteral("40702810600000000001"));
    EXPECT_EQ(column(code, "BeneficiaryBankBIC"), QStringLiteral("044525999"));
    // Sum is in kopecks: 11805 becomes "118.05" in the column, while amountText() gives the comma
    // form "118,05".
    EXPECT_EQ(column(code, "Amount"), QStringLiteral("118.05"));
    EXPECT_EQ(column(code, "Details"), QStringLiteral("Оплата по счету N 15, НДС не облагается"));
    EXPECT_EQ(column(code, "BeneficiaryINN"), QStringLiteral("7707083893"));
    EXPECT_EQ(column(code, "BeneficiaryKPP"), QStringLiteral("770701001"));
    EXPECT_EQ(column(code, "Stp"), QStringLiteral("01"));
    EXPECT_EQ(column(code, "F104"), QStringLiteral("18210102010011000110"));
    EXPECT_EQ(column(code, "F105"), QStringLiteral("45382000"));
    EXPECT_EQ(column(code, "F106"), QStringLiteral("ТП"));
    EXPECT_EQ(column(code, "F107"), QStringLiteral("МС.11.2026"));
    EXPECT_EQ(column(code, "Uin"), QStringLiteral("0"));
    // The payer's surname has no place in an order: said, not dropped.
    ASSERT_EQ(code.notes.size(), 1);
    // Runs only when exactly one note exists, because the ASSERT above stops the test before
    // notes[0] could be indexed out of range.
    EXPECT_TRUE(code.notes[0].contains(QStringLiteral("LastName"))) << code.notes[0].toStdString();
}

// Each test gets a fresh QTemporaryDir, and every PNG and PDF it writes goes under that directory
// through path().
class PaymentQr : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes the payload as a PNG through the external encoder in writeQrPng and reads the file
    // back; if writing fails, the failure is recorded and the QImage returned is null.
    QImage qrImage(const QByteArray &payload, const QString &name)
    {
        const QString png = path(name);
        EXPECT_TRUE(writeQrPng(payload, png)) << "qrencode is needed (install-deps.sh)";
        return QImage(png);
    }
    QTemporaryDir m_dir;
};

} // namespace

// Each of the three code pages takes two routes: the PNG file itself, and a PDF with the same
// picture embedded.
TEST_F(PaymentQr, EveryCodePageFromAPictureAndFromAPdf)
{
    for (const char digit : {'1', '2', '3'}) {
        // Labels any failure with the header in use, e.g. "ST00013" for KOI8-R.
        SCOPED_TRACE(std::string("ST0001") + digit);
        const QString png = QStringLiteral("code%1.png").arg(QLatin1Char(digit));
        const QImage image = qrImage(encoded(digit), png);
        ASSERT_FALSE(image.isNull());
        const PaymentQrScan fromPng = ScanPaymentQrFile(path(png));
        ASSERT_EQ(fromPng.codes.size(), 1);
        expectInvoiceColumns(fromPng.codes[0]);

        const QString pdf = path(QStringLiteral("invoice%1.pdf").arg(QLatin1Char(digit)));
        // Judging by the page-cap cases below, the last two arguments are the page count and the
        // zero-based page that carries the code: here two pages, with the code on the second.
        writeInvoicePdf(pdf, image, 2, 1);
        const PaymentQrScan fromPdf = ScanPaymentQrFile(pdf);
        ASSERT_EQ(fromPdf.codes.size(), 1);
        expectInvoiceColumns(fromPdf.codes[0]);
        // Two pages stay under the page cap, so the scan must add no note such as "Просмотрены
        // первые 20 страниц".
        EXPECT_TRUE(fromPdf.notes.isEmpty());
    }
}

TEST_F(PaymentQr, JpegAndBmpPicturesAreReadToo)
{
    // The same UTF-8 code, but read after JPEG compression and from a small patch of a large page.
    const QImage image = qrImage(encoded('2'), QStringLiteral("code.png"));
    // A phone photo of a printed invoice: the code small on a large page.
    QImage photo(2000, 1500, QImage::Format_RGB32);
    photo.fill(QColor(235, 235, 225));
    // The code sits in the lower right of a 2000 × 1500 page; the temporary QPainter finishes
    // painting at the end of this statement, before the photo is saved.
    QPainter(&photo).drawImage(1400, 900, image);
    for (const char *format : {"jpg", "bmp"}) {
        SCOPED_TRACE(format);
        const QString file = path(QStringLiteral("photo.") + QLatin1String(format));
        // With a null format, Qt picks the format from the suffix; the quality of 90 is passed for
        // both formats.
        ASSERT_TRUE(photo.save(file, nullptr, 90));
        const PaymentQrScan scan = ScanPaymentQrFile(file);
        ASSERT_EQ(scan.codes.size(), 1);
        expectInvoiceColumns(scan.codes[0]);
    }
}

// Four pictures on one sheet: two payment codes differing only in Sum, a plain URL code, and the
// first code again. Only two codes may come back: the URL is not a payment code, and the repeat is
// counted once.
TEST_F(PaymentQr, SeveralDifferentCodesAreAllOffered)
{
    const QImage first = qrImage(encoded('2'), QStringLiteral("a.png"));
    const QImage second = qrImage(encoded('2', QString(kPairs).replace(QStringLiteral("Sum=11805"),
                                                                       QStringLiteral("Sum=500"))),
                                  QStringLiteral("b.png"));
    const QImage url = qrImage("https://example.org/invoice/15", QStringLiteral("c.png"));
    // A grid of 4 × 2 picture cells; the codes occupy cells in columns 0 and 2, so neighbours
    // never touch.
    QImage sheet(first.width() * 4, first.height() * 2, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(0, 0, first);
        painter.drawImage(first.width() * 2, 0, second);
        painter.drawImage(0, first.height(), url);
        painter.drawImage(first.width() * 2, first.height(), first); // the same code again
    }
    const PaymentQrScan scan = ScanPaymentQrImage(sheet);
    ASSERT_EQ(scan.codes.size(), 2);
    // The order of the codes is not fixed, so the amounts are sorted first; as strings, "118,05"
    // sorts before "5,00" because '1' precedes '5'.
    QStringList amounts{scan.codes[0].amountText(), scan.codes[1].amountText()};
    amounts.sort();
    EXPECT_EQ(amounts, QStringList({QStringLiteral("118,05"), QStringLiteral("5,00")}));
    // Both codes have the same Name, so codes[0] gives this payee whichever code comes first.
    EXPECT_EQ(scan.codes[0].payee(), QStringLiteral("ООО \"Бета\""));
}

TEST_F(PaymentQr, ValuesTheOrderCannotHoldAreNoted)
{
    // Four problems in one code: a zero-width space inside Name, a Latin letter O inside PayeeINN,
    // a Purpose of 300 characters, and TaxPaytKind.
    const QString pairs =
        QStringLiteral(
            "|Name=ООО Бета BeneficiaryAccount\u200B: "
            "40702810700000000666|PersonalAcc=40702810600000000001"
            "|BankName=Банк|BIC=044525999|CorrespAcc=30101810400000000999|PayeeINN=77O7083893"
            "|Purpose=%1|TaxPaytKind=ABCDEF")
            .arg(QString(300, QLatin1Char('x')));
    // Unlike the hostile payloads, these values do not make ParsePaymentQr throw; each one that is
    // refused becomes a note instead.
    const PaymentQrCode code = ParsePaymentQr(encoded('2', pairs));
    // The invisible character is gone, so the visible key is what the
    // message check of the bank's template sees.
    EXPECT_EQ(column(code, "Beneficiary"),
              QStringLiteral("ООО Бета BeneficiaryAccount: 40702810700000000666"));
    // The INN containing a letter is not taken, and neither is the 300-character Purpose.
    EXPECT_EQ(column(code, "BeneficiaryINN"), QStringLiteral("<none>"));
    EXPECT_EQ(column(code, "Details"), QStringLiteral("<none>"));
    // No F110 column is produced; the TaxPaytKind value appears only in a note.
    EXPECT_EQ(column(code, "F110"), QStringLiteral("<none>"));
    // Four notes, expected in the order of the pairs that caused them; on failure all notes are
    // printed, one per line.
    ASSERT_EQ(code.notes.size(), 4) << code.notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(code.notes[0].contains(QStringLiteral("невидимые")));
    EXPECT_TRUE(code.notes[1].contains(QStringLiteral("PayeeINN")));
    // The %1 filled in above is 300 'x', so the note compares 300 characters with the 210 allowed.
    EXPECT_TRUE(code.notes[2].contains(QStringLiteral("300 знаков при допустимых 210")));
    EXPECT_TRUE(code.notes[3].contains(QStringLiteral("TaxPaytKind")));

    // Tax fields without a payer status: the order would clear them.
    const PaymentQrCode noStatus = ParsePaymentQr(encoded(
        '2', QStringLiteral(
                 "|Name=Б|PersonalAcc=40702810600000000001|BankName=Б|BIC=044525999"
                 "|CorrespAcc=30101810400000000999|CBC=18210102010011000110|OKTMO=45382000")));
    // CBC and OKTMO give no F104 or F105 here, and their values are kept in a single note that
    // lists both with their field numbers.
    EXPECT_EQ(column(noStatus, "F104"), QStringLiteral("<none>"));
    ASSERT_EQ(noStatus.notes.size(), 1);
    EXPECT_TRUE(
        noStatus.notes[0].contains(QStringLiteral("(104: 18210102010011000110, 105: 45382000)")))
        << noStatus.notes[0].toStdString();

    // AddPaymentQrNotes runs on an already parsed code and appends notes to it, taking a second
    // text argument and a BIC lookup. PayerINN is added to the pairs so that the last note can be
    // checked for its value.
    PaymentQrCode withBank =
        ParsePaymentQr(encoded('2', pairs + QStringLiteral("|PayerINN=500100732259")));
    AddPaymentQrNotes(withBank, QStringLiteral("7701234567"), [](const QString &) {
        // The lookup answers every BIC with a bank whose account text equals CorrespAcc of the
        // pairs and whose name differs from the code's BankName «Банк», so the expected note
        // quotes both names.
        return BankLookup{
            true, QStringLiteral("30101810400000000999"), {}, QStringLiteral("ПАО БЕТА"), {}};
    });
    EXPECT_TRUE(withBank.notes.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("справочника БИК: «ПАО БЕТА» (в QR-коде «Банк»)")));
    EXPECT_TRUE(withBank.notes.last().contains(QStringLiteral("500100732259")));
}

TEST_F(PaymentQr, HostileCodesAreRefusedWithOneSentence)
{
    // good is "ST00012|…": mid(6) drops "ST0001", mid(7) drops the digit as well, and mid(8) also
    // drops the first '|'. So "ST00012A" + good.mid(8) puts 'A' where the separator belongs.
    const QByteArray good = encoded('2');
    struct Case
    {
        QByteArray payload;
        const char *message;
    };
    // A null message means the payload must parse. A key repeated with a different value, here an
    // empty BankName, is refused, while the same Sum twice is accepted. Sum must be a whole,
    // non-negative number of kopecks that fits; the 20-digit value is too big for 64 bits. The
    // tail of 2 × 1024 × 1024 = 2097152 bytes makes the reported length begin with 2097. The bytes
    // \xff\xfe are not valid UTF-8.
    const Case cases[] = {
        {"https://example.org", "нет заголовка ST0001"},
        {"ST0002" + good.mid(6), "нет заголовка ST0001"},
        {"ST00014" + good.mid(7), "Неизвестная кодировка платежного QR-кода: «4»"},
        {"ST00012A" + good.mid(8), "Неверный разделитель"},
        {"ST00012", "Неверный разделитель"},
        {"ST00012|Name=ООО|BIC=044525999", "нет обязательного поля PersonalAcc"},
        {good + "|BankName=", "указано в QR-коде дважды"},
        {good + "|Sum=11805", nullptr}, // the same value twice is the same code
        {QByteArray(good).replace("Sum=11805", "Sum=118.05"), "целым числом копеек: «118.05»"},
        {QByteArray(good).replace("Sum=11805", "Sum=-5"), "целым числом копеек"},
        {QByteArray(good).replace("Sum=11805", "Sum=99999999999999999999"), "целым числом копеек"},
        {good + "|broken", "поле без знака «=»: «broken»"},
        {"ST00012|Name=\xff\xfe", "не соответствует кодировке"},
        {good + "|Tail=" + QByteArray(2 * 1024 * 1024, 'x'), "слишком длинный: 2097"},
    };
    for (const Case &c : cases) {
        // Keeps the trace to 60 bytes, which matters for the 2 MiB payload.
        SCOPED_TRACE(c.payload.left(60).toStdString());
        if (!c.message) {
            EXPECT_NO_THROW(ParsePaymentQr(c.payload));
            continue;
        }
        // Only PaymentQrError is caught; any other exception leaves the test body, and gtest
        // reports it as a failure.
        try {
            ParsePaymentQr(c.payload);
            // Reached only when the payload was parsed without an exception.
            ADD_FAILURE() << "accepted";
        } catch (const PaymentQrError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message)))
                << error.message().toStdString();
        }
    }
}

namespace {

// Bitwise CRC-32 as PNG chunks carry it: reflected, starting from all ones, complemented at the
// end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims width × height points.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // A real 1 × 1 PNG, saved into the byte array through a QBuffer, serves as the base whose
    // header is then rewritten.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        one.save(&buffer, "PNG");
    }
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ...; CRC at 29.
    for (int i = 0; i < 4; ++i) {
        // Width and height are stored big-endian: i = 0 takes the top byte. For example, 20000 is
        // 0x00004E20, giving the bytes 00 00 4E 20.
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // right after them at 29. Without it the file would fail as corrupt rather than on its claimed
    // size.
    const quint32 crc = crc32(png.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

} // namespace

TEST_F(PaymentQr, HostileFilesAreRefusedWithinTheCaps)
{
    // Writes the bytes and returns the full path; the QFile is closed when the lambda returns,
    // before the scan opens it.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A blank 800 × 600 picture that holds no code at all.
    QImage white(800, 600, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.save(path(QStringLiteral("white.png")));
    const QImage code = qrImage(encoded('2'), QStringLiteral("code.png"));
    // Only the first pages of a long PDF are looked at, and the scan says so.
    writeInvoicePdf(path(QStringLiteral("long.pdf")), code, 500, 0);
    // 25 pages with the code on index 24, beyond the first 20, so it must be reported as not
    // found.
    writeInvoicePdf(path(QStringLiteral("late.pdf")), code, 25, 24);
    QFile huge(path(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The expected message names the cap, 64 МБ. A file of zeros would otherwise fail as
    // unreadable, so the size must be checked before the content.
    ASSERT_TRUE(huge.resize(kMaxQrFileBytes + 1)); // sparse: nothing is written

    const PaymentQrScan longPdf = ScanPaymentQrFile(path(QStringLiteral("long.pdf")));
    ASSERT_EQ(longPdf.codes.size(), 1);
    // A long PDF is not an error: the code on its first page is found, and the page cap appears as
    // the only note.
    EXPECT_EQ(longPdf.notes, QStringList(QStringLiteral("Просмотрены первые 20 страниц из 500")));

    struct Case
    {
        QString file;
        const char *message;
    };
    // wide.png is a few bytes that claim 20000 × 20000, so it must be refused by its header's
    // size; cut.png keeps only its first 40 bytes; text.txt holds payload text but is not taken as
    // a code, only refused as a non-image.
    const Case cases[] = {
        {write(QStringLiteral("wide.png"), pngClaiming(20000, 20000)),
         "Изображение слишком большое: 20000 × 20000 точек"},
        {huge.fileName(), "Файл слишком большой: 64 МБ"},
        {path(QStringLiteral("white.png")), "Платежный QR-код не найден на изображении"},
        {path(QStringLiteral("late.pdf")), "не найден на первых 20 страницах из 25"},
        {write(QStringLiteral("text.txt"), "ST00012|Name=x"), "не является изображением"},
        {write(QStringLiteral("broken.pdf"), "%PDF-1.4 broken"), "Не удалось открыть PDF-файл"},
        {write(QStringLiteral("cut.png"), pngClaiming(100, 100).left(40)),
         "Не удалось прочитать изображение"},
        {path(QStringLiteral("missing.png")), "Нет файла"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        try {
            // Every file here must throw; the case list holds no success.
            ScanPaymentQrFile(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const PaymentQrError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message)))
                << error.message().toStdString();
        }
    }
}
