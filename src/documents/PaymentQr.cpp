/*
 * Turns the bytes of a payment QR code into a PaymentQrCode, and finds such codes on pictures and
 * PDF pages. ParsePaymentQr checks the header and decodes the text by its code-page digit. It then
 * splits the text into pairs, cleans each value and maps known keys through kKeys to order
 * columns, with a note for each value not carried over. AddPaymentQrNotes and
 * ApplyPaymentQrColumns work on a code already parsed: the first adds comparison notes, the second
 * writes the columns into a record and runs the order's rules. ScanPaymentQrFile and
 * ScanPaymentQrImage read symbols with ZXing through ReadQrPayloads, parse each distinct payload,
 * and throw the first refusal when no payment code is left.
 */
#include "documents/PaymentQr.h"

#include "data/TextUtils.h"
#include "documents/DataRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace {

// A key of the code the order takes: its column, the width of the order's
// field and whether only digits belong there.
struct QrKey
{
    // The key as written in the code; findKey matches it without regard to case.
    const char *key;
    const char *column; // nullptr: compared, not stored
    // Most characters the column takes; a longer value becomes a note. It is zero for BankName,
    // which has no column and so is never checked, and for Sum, which goes through
    // roublesFromKopecks instead.
    int width;
    // When set, a value holding anything but ASCII digits is not carried over; for Sum this is a
    // refusal instead of a note.
    bool digits;
    // The Russian name shown in notes and in the missing-key refusal.
    const char *caption;
};

// The table does not decide the order of columns: they follow the order of keys in the code. Every
// key of kRequired must be here, because the missing-key message dereferences findKey's result.
constexpr QrKey kKeys[] = {
    {"Name", "Beneficiary", 160, false, "наименование получателя"},
    {"PersonalAcc", "BeneficiaryAccount", 20, true, "счет получателя"},
    {"BankName", nullptr, 0, false, "банк получателя"},
    {"BIC", "BeneficiaryBankBIC", 9, true, "БИК банка получателя"},
    {"CorrespAcc", nullptr, 20, true, "корреспондентский счет банка получателя"},
    {"Sum", "Amount", 0, true, "сумма"},
    {"Purpose", "Details", 210, false, "назначение платежа"},
    {"PayeeINN", "BeneficiaryINN", 12, true, "ИНН получателя"},
    {"KPP", "BeneficiaryKPP", 9, true, "КПП получателя"},
    {"PayerINN", nullptr, 12, true, "ИНН плательщика"},
    {"DrawerStatus", "Stp", 2, false, "статус плательщика (101)"},
    {"CBC", "F104", 20, false, "КБК (104)"},
    {"OKTMO", "F105", 11, false, "ОКТМО (105)"},
    {"PaytReason", "F106", 2, false, "основание платежа (106)"},
    {"TaxPeriod", "F107", 10, false, "налоговый период (107)"},
    {"DocNo", "F108", 15, false, "номер документа (108)"},
    {"DocDate", "F109", 10, false, "дата документа (109)"},
    {"TaxPaytKind", "F110", 2, false, "тип платежа (110)"},
    {"UIN", "Uin", 25, false, "УИН"},
};

// A linear lookup that ignores case, so "bic" and "BIC" find the same entry; nullptr for a key the
// table lacks.
const QrKey *findKey(const QString &key)
{
    for (const QrKey &known : kKeys) {
        if (key.compare(QLatin1String(known.key), Qt::CaseInsensitive) == 0)
            return &known;
    }
    return nullptr;
}

// Keys whose value must be present and non-empty. BankName and CorrespAcc are still required,
// although they are only compared with the BIC directory later.
constexpr const char *kRequired[] = {"Name", "PersonalAcc", "BankName", "BIC", "CorrespAcc"};

QString quoted(const QString &text)
{
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// Only '1', '2' and '3' reach here, so the last branch serves '3'. A stateless decoder reports
// bytes that are invalid in the named encoding through hasError, so broken UTF-8, for example,
// becomes a refusal instead of replacement characters.
QString decodePayload(const QByteArray &bytes, char encoding)
{
    const char *name = encoding == '1' ? "windows-1251" : encoding == '2' ? "UTF-8" : "KOI8-R";
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw PaymentQrError(
            QStringLiteral("Текст QR-кода не соответствует кодировке, указанной в заголовке (%1)")
                .arg(QLatin1String(name)));
    return text;
}

// Invisible characters (zero-width spaces, direction marks) and line breaks
// in a value could hide text from the user or change the message to the
// bank: they are taken out, and the note says so.
QString visibleText(const QString &key, const QString &value, QStringList &notes)
{
    QString clean;
    clean.reserve(value.size());
    bool changed = false;
    for (const QChar c : value) {
        const QChar::Category category = c.category();
        // Categories Cf and Cc. Tab, CR and LF become spaces so that the words on either side stay
        // apart; the rest are dropped.
        if (category == QChar::Other_Format || category == QChar::Other_Control) {
            changed = true;
            if (c == u'\n' || c == u'\r' || c == u'\t')
                clean += QLatin1Char(' ');
            continue;
        }
        clean += c;
    }
    // Whitespace is collapsed only when something was removed, so an untouched value keeps its
    // inner spacing. The note quotes the cleaned value.
    if (changed) {
        clean = clean.simplified();
        notes << QStringLiteral("Из поля %1 удалены невидимые и управляющие символы: %2")
                     .arg(key, quoted(clean));
    }
    return clean;
}

// Accepts only ASCII digits, so full-width or other scripts' digits fail; empty text fails too.
bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// The sum in kopecks as roubles written "118.05".
QString roublesFromKopecks(const QString &sum)
{
    // At most 15 digits keeps the number well inside qint64. Example: "11805" gives 118 and 5,
    // written "118.05"; "7" gives "0.07".
    if (!allDigits(sum) || sum.size() > 15)
        throw PaymentQrError(QStringLiteral("Сумма в QR-коде должна быть целым числом копеек: ") +
                             quoted(sum));
    const qint64 kopecks = sum.toLongLong();
    return QStringLiteral("%1.%2").arg(kopecks / 100).arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}

// Keys without a column end here before any check, so BankName, CorrespAcc and PayerINN never
// produce a width or digit note. Sum skips the width check and throws on a bad value; every other
// failed check leaves the column out and adds a note.
void takeValue(PaymentQrCode &code, const QrKey &known, const QString &key, const QString &value)
{
    if (!known.column)
        return;
    if (qstrcmp(known.key, "Sum") == 0) {
        code.columns.append({QString::fromLatin1(known.column), roublesFromKopecks(value)});
        return;
    }
    const QString caption = QString::fromUtf8(known.caption);
    if (known.digits && !allDigits(value)) {
        code.notes << QStringLiteral("Поле %1 (%2) содержит не только цифры и не перенесено: %3")
                          .arg(key, caption, quoted(value));
        return;
    }
    // Example: a PersonalAcc of 21 digits passes the digit check but is over 20 characters, so it
    // becomes a note.
    if (value.size() > known.width) {
        code.notes << QStringLiteral("Поле %1 (%2) длиннее поля поручения (%3 знаков при "
                                     "допустимых %4) и не перенесено: %5")
                          .arg(key, caption)
                          .arg(value.size())
                          .arg(known.width)
                          .arg(quoted(value));
        return;
    }
    code.columns.append({QString::fromLatin1(known.column), value});
}

// The order keeps its tax fields (104-110) only with a payer status (101):
// without one they would be cleared on the way, so the note says so here.
void dropTaxFieldsWithoutStatus(PaymentQrCode &code)
{
    // Tax columns are recognised by shape: four characters starting with F, which among kKeys
    // matches F104 to F110.
    const auto isTax = [](const QPair<QString, QString> &column) {
        return column.first.size() == 4 && column.first.startsWith(QLatin1Char('F'));
    };
    const bool hasStatus = std::any_of(code.columns.cbegin(), code.columns.cend(),
                                       [](const auto &column) { return column.first == u"Stp"; });
    // Nothing to do when Stp was carried over or when there is no tax column.
    if (hasStatus || std::none_of(code.columns.cbegin(), code.columns.cend(), isTax))
        return;
    QStringList dropped;
    // Collected before removeIf so that the note can list each dropped field as its number, a
    // colon and its value.
    for (const auto &column : std::as_const(code.columns)) {
        if (isTax(column))
            dropped << column.first.mid(1) + QStringLiteral(": ") + column.second;
    }
    code.columns.removeIf(isTax);
    code.notes << QStringLiteral("В QR-коде нет статуса плательщика (DrawerStatus, поле 101): "
                                 "налоговые поля не перенесены (%1)")
                      .arg(dropped.join(QStringLiteral(", ")));
}

// Searches the raw fields, not the columns, and ignores case. The first match wins, and a missing
// key gives an empty string, the same as an empty value.
QString fieldValue(const PaymentQrCode &code, const char *key)
{
    for (const auto &[name, value] : code.fields) {
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

// The value as written in the code after cleaning, even when it was too long for the Beneficiary
// column.
QString PaymentQrCode::payee() const
{
    return fieldValue(*this, "Name");
}

// Reads the Amount column, which roublesFromKopecks wrote with a dot, and reformats it with the
// Russian locale's separators and two decimals. Empty when the code had no usable sum.
QString PaymentQrCode::amountText() const
{
    for (const auto &[column, value] : columns) {
        if (column == u"Amount")
            return QLocale(QLocale::Russian).toString(value.toDouble(), 'f', 2);
    }
    return {};
}

PaymentQrCode ParsePaymentQr(const QByteArray &payload)
{
    // The size cap comes before anything else, so an oversized payload is never decoded.
    if (payload.size() > kMaxQrPayloadBytes)
        throw PaymentQrError(QStringLiteral("QR-код слишком длинный: %1 байт при допустимых %2")
                                 .arg(payload.size())
                                 .arg(kMaxQrPayloadBytes));
    if (!payload.startsWith("ST0001"))
        throw PaymentQrError(QStringLiteral("QR-код не является платежным: нет заголовка ST0001"));
    // Byte 6 is the code-page digit and byte 7 the separator. A payload too short for them yields
    // '\0', which both checks refuse.
    const char encoding = payload.size() > 6 ? payload.at(6) : '\0';
    if (encoding != '1' && encoding != '2' && encoding != '3')
        throw PaymentQrError(QStringLiteral("Неизвестная кодировка платежного QR-кода: ") +
                             quoted(QString::fromLatin1(payload.mid(6, 1))));
    const char separator = payload.size() > 7 ? payload.at(7) : '\0';
    // The separator must be printable, non-space ASCII other than '=', a letter or a digit.
    if (separator <= ' ' || separator > '~' || separator == '=' ||
        QChar::fromLatin1(separator).isLetterOrNumber())
        throw PaymentQrError(QStringLiteral("Неверный разделитель полей платежного QR-кода"));

    PaymentQrCode code;
    // Kept whole so that addCodes can skip a symbol it has already read, such as the same code on
    // two pages.
    code.payload = payload;
    const QString text = decodePayload(payload.mid(8), encoding);
    // Empty pieces are skipped, so a trailing or doubled separator does no harm. Only the first
    // '=' splits a pair, so a value may itself contain '='.
    for (const QString &pair : text.split(QLatin1Char(separator), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // A pair with no '=', or with nothing before it, is a refusal; the message quotes at most
        // 40 characters.
        if (equals <= 0)
            throw PaymentQrError(QStringLiteral("В QR-коде поле без знака «=»: ") +
                                 quoted(pair.left(40)));
        const QString key = pair.left(equals).trimmed();
        const QString value = visibleText(key, pair.mid(equals + 1).trimmed(), code.notes);
        const QrKey *known = findKey(key);
        // Repeats are matched through the table's key, so only known keys are checked. A repeat
        // with the same cleaned value is dropped; one with another value is a refusal.
        const auto same = [&](const QPair<QString, QString> &field) {
            return known &&
                   field.first.compare(QLatin1String(known->key), Qt::CaseInsensitive) == 0;
        };
        const auto earlier = std::find_if(code.fields.cbegin(), code.fields.cend(), same);
        if (earlier != code.fields.cend()) {
            if (earlier->second != value)
                throw PaymentQrError(QStringLiteral("Поле %1 указано в QR-коде дважды").arg(key));
            continue;
        }
        code.fields.append({key, value});
    }
    // An empty value counts as missing, because fieldValue returns the same empty string for both.
    for (const char *required : kRequired) {
        if (fieldValue(code, required).isEmpty())
            throw PaymentQrError(
                QStringLiteral("В QR-коде нет обязательного поля %1 (%2)")
                    .arg(QLatin1String(required),
                         QString::fromUtf8(findKey(QLatin1String(required))->caption)));
    }
    // A second pass over the fields in code order. Unknown keys become notes, known keys with
    // empty values are skipped without a note, and the rest go through takeValue.
    for (const auto &[key, value] : std::as_const(code.fields)) {
        const QrKey *known = findKey(key);
        if (!known) {
            code.notes << QStringLiteral("Поле %1 в платежное поручение не переносится: %2")
                              .arg(key, quoted(value));
            continue;
        }
        if (!value.isEmpty())
            takeValue(code, *known, key, value);
    }
    // Runs after all columns exist, because the status may come after the tax fields in the code.
    dropTaxFieldsWithoutStatus(code);
    return code;
}

// Adds notes only; the code's columns stay as they are.
void AddPaymentQrNotes(PaymentQrCode &code, const QString &clientInn,
                       const BankDirectory &directory)
{
    const QString bic = fieldValue(code, "BIC");
    // The directory gets the BIC exactly as the code has it. When no bank is found, neither bank
    // note is written.
    const BankLookup bank = directory(bic);
    if (bank.found) {
        const QString name = fieldValue(code, "BankName");
        // Compared after collapsing whitespace and ignoring case, so differences in spacing or
        // capitals alone make no note.
        if (name.simplified().compare(bank.name.simplified(), Qt::CaseInsensitive) != 0)
            code.notes << QStringLiteral(
                              "Банк получателя взят из справочника БИК: %1 (в QR-коде %2)")
                              .arg(quoted(bank.name), quoted(name));
        const QString corr = fieldValue(code, "CorrespAcc");
        if (corr != bank.corrAccount.trimmed())
            code.notes << QStringLiteral("Корреспондентский счет взят из справочника БИК: %1 (в "
                                         "QR-коде %2)")
                              .arg(bank.corrAccount.trimmed(), corr);
    }
    const QString payerInn = fieldValue(code, "PayerINN");
    // No note when the code has no PayerINN. The client's INN is trimmed before the comparison.
    if (!payerInn.isEmpty() && payerInn != clientInn.trimmed())
        code.notes << QStringLiteral("ИНН плательщика в QR-коде (%1) не совпадает с ИНН "
                                     "клиента (%2); плательщиком будет клиент")
                          .arg(payerInn, clientInn.trimmed());
}

void ApplyPaymentQrColumns(DataRecord &record, const PaymentQrCode &code)
{
    // Amount is stored as a number parsed from its dot-separated text; every other column is
    // stored as text.
    for (const auto &[column, value] : code.columns) {
        if (column == u"Amount")
            record.setValue(column, value.toDouble());
        else
            record.setValue(column, value);
    }
    // The rules run after every column is set, so they see the code's status and BIC just as they
    // would for a typed order.
    ApplyPayerStatusRule(record);
    ApplyBankLookup(record);
}

QList<QByteArray> ReadQrPayloads(const QImage &image)
{
    // Grayscale8 gives one byte per pixel, which matches ZXing's Lum format. bytesPerLine is
    // passed because Qt may pad each row. gray must outlive view, which holds inside this
    // function.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // A slower search that finds small or damaged symbols; at most kMaxQrCodesPerPicture results.
    hints.setTryHarder(true);
    hints.setMaxNumberOfSymbols(kMaxQrCodesPerPicture);
    QList<QByteArray> payloads;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        // Unreadable symbols are skipped. The raw bytes are kept instead of ZXing's text, so the
        // code page named in the payload decides the decoding.
        if (!result.isValid())
            continue;
        const ZXing::ByteArray &bytes = result.bytes();
        payloads.append(
            QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    }
    return payloads;
}

namespace {

// Adds the payment codes among the payloads to the scan; the refusal of the
// first code that is not a payment code is kept for when none is.
void addCodes(PaymentQrScan &scan, const QList<QByteArray> &payloads, QString &firstRefusal)
{
    for (const QByteArray &payload : payloads) {
        // Duplicates are found by exact bytes against everything already in scan, so a code
        // repeated on later PDF pages is parsed once.
        const bool seen = std::any_of(scan.codes.cbegin(), scan.codes.cend(),
                                      [&](const PaymentQrCode &c) { return c.payload == payload; });
        if (seen)
            continue;
        try {
            scan.codes.append(ParsePaymentQr(payload));
        } catch (const PaymentQrError &error) {
            if (firstRefusal.isEmpty())
                firstRefusal = error.message();
        }
    }
}

// Throws only when no code was accepted. The message is the first refusal if any symbol was read,
// and otherwise a not-found sentence ending with where.
void requireCodes(const PaymentQrScan &scan, const QString &firstRefusal, const QString &where)
{
    if (!scan.codes.isEmpty())
        return;
    if (!firstRefusal.isEmpty())
        throw PaymentQrError(firstRefusal);
    throw PaymentQrError(QStringLiteral("Платежный QR-код не найден ") + where);
}

void checkPixels(qint64 width, qint64 height)
{
    // The inputs are qint64, so the product cannot overflow for int sizes. The message gives the
    // cap in millions, which is 50 with the current constant.
    if (width * height > kMaxQrImagePixels)
        throw PaymentQrError(QStringLiteral("Изображение слишком большое: %1 × %2 точек (не более "
                                            "%3 млн точек)")
                                 .arg(width)
                                 .arg(height)
                                 .arg(kMaxQrImagePixels / 1'000'000));
}

PaymentQrScan scanPdf(const QString &path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        throw PaymentQrError(QStringLiteral("Не удалось открыть PDF-файл ") + path);
    PaymentQrScan scan;
    QString firstRefusal;
    // Only the first kMaxQrPdfPages pages are rendered.
    const int pages = qMin(document.pageCount(), kMaxQrPdfPages);
    for (int page = 0; page < pages; ++page) {
        const QSizeF points = document.pagePointSize(page);
        // 300 dpi over 72 points per inch gives about 4.17 pixels per point. An A4 page of 595 ×
        // 842 points renders near 2479 × 3508, about 8.7 million pixels.
        double scale = kQrPdfDpi / 72.0;
        const double pixels = points.width() * points.height() * scale * scale;
        // A page over the cap is scaled down so its area equals the cap. Example: a 2000 × 2000
        // point page would need about 69.4 million pixels, so scale is multiplied by sqrt(50/69.4)
        // ≈ 0.85.
        if (pixels > double(kMaxQrImagePixels))
            scale *= std::sqrt(double(kMaxQrImagePixels) / pixels);
        const QSize size((points * scale).toSize());
        // A page with zero size, or one that fails to render, is skipped rather than refused.
        if (size.isEmpty())
            continue;
        const QImage image = document.render(page, size);
        if (image.isNull())
            continue;
        // Transparent page areas would read as black: the page is laid on white.
        QImage sheet(image.size(), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter(&sheet).drawImage(0, 0, image);
        addCodes(scan, ReadQrPayloads(sheet), firstRefusal);
    }
    // The not-found sentence names the page limit when pages were left unread.
    const QString where = document.pageCount() > kMaxQrPdfPages
                              ? QStringLiteral("на первых %1 страницах из %2")
                                    .arg(kMaxQrPdfPages)
                                    .arg(document.pageCount())
                              : QStringLiteral("в PDF-файле");
    requireCodes(scan, firstRefusal, where);
    // Reached only when at least one code was found, since requireCodes throws otherwise.
    if (document.pageCount() > kMaxQrPdfPages)
        scan.notes << QStringLiteral("Просмотрены первые %1 страниц из %2")
                          .arg(kMaxQrPdfPages)
                          .arg(document.pageCount());
    return scan;
}

} // namespace

PaymentQrScan ScanPaymentQrImage(const QImage &image)
{
    if (image.isNull())
        throw PaymentQrError(QStringLiteral("Нет изображения"));
    // Checked here as well, because a caller may pass an image that was not read through
    // ScanPaymentQrFile.
    checkPixels(image.width(), image.height());
    PaymentQrScan scan;
    QString firstRefusal;
    addCodes(scan, ReadQrPayloads(image), firstRefusal);
    requireCodes(scan, firstRefusal, QStringLiteral("на изображении"));
    return scan;
}

PaymentQrScan ScanPaymentQrFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw PaymentQrError(QStringLiteral("Нет файла ") + path);
    // Refused by its size on disk before it is opened: 64 MB with the current constant.
    if (info.size() > kMaxQrFileBytes)
        throw PaymentQrError(QStringLiteral("Файл слишком большой: %1 МБ (не более %2 МБ)")
                                 .arg(info.size() / (1024 * 1024))
                                 .arg(kMaxQrFileBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PaymentQrError(QStringLiteral("Не удалось открыть файл ") + path, file.errorString());
    // The type is chosen by the PDF signature in the first five bytes, not by the file name. The
    // file is closed because scanPdf loads it again by path.
    const QByteArray start = file.peek(5);
    file.close();
    if (start == "%PDF-")
        return scanPdf(path);

    QImageReader reader(path);
    const QByteArray format = reader.format();
    // Any other format the reader knows is refused.
    if (format != "png" && format != "jpeg" && format != "bmp")
        throw PaymentQrError(QStringLiteral("Файл не является изображением PNG, JPEG, BMP или "
                                            "PDF-документом: ") +
                             path);
    // The size comes from the picture's header, so the pixel cap is checked before any decoding.
    const QSize size = reader.size();
    if (!size.isValid())
        throw PaymentQrError(QStringLiteral("Не удалось прочитать изображение ") + path,
                             reader.errorString());
    checkPixels(size.width(), size.height());
    // The limit is in megabytes, at four bytes per pixel at the cap: 200 million bytes / 1 048 576
    // gives 190, plus one for the rounding down, 191.
    reader.setAllocationLimit(int(kMaxQrImagePixels * 4 / (1024 * 1024)) + 1);
    const QImage image = reader.read();
    if (image.isNull())
        throw PaymentQrError(QStringLiteral("Не удалось прочитать изображение ") + path,
                             reader.errorString());
    // ScanPaymentQrImage repeats the pixel check and runs the search.
    return ScanPaymentQrImage(image);
}
