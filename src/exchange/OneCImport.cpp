/*
 * Reads payment orders from a 1C exchange file and stores them as documents of the matching
 * accounts. ReadOneCPayments decodes the bytes into key=value lines. A "СекцияДокумент" line of
 * kind "Платежное поручение" starts a fresh record from newRecord, each known key is looked up in
 * keys() and applied by applyKey, and "КонецДокумента" adds the record to the result. Skipped
 * sections become notes, while a value the entry-text check refuses or a bad date stops reading
 * and keeps the payments already completed. ImportOneCFile caps the file size, parses the file and
 * stores each payment in one transaction under the account its payer account names, with a warning
 * for an unknown or currency account.
 */
#include "exchange/OneCImport.h"

#include "data/Database.h"
#include "data/EntryText.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/ExchangeFileText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// Each value is cut to this many characters after trimming and before "\n" is expanded, so the
// stored text can end up longer than the limit.
constexpr int ValueLimit = 2048;

// These are compared with the trimmed key, or for kPaymentOrder with the trimmed value, exactly
// and case-sensitively.
const QString kSectionStart = QStringLiteral("СекцияДокумент");
const QString kSectionEnd = QStringLiteral("КонецДокумента");
const QString kFileEnd = QStringLiteral("КонецФайла");
const QString kPaymentOrder = QStringLiteral("Платежное поручение");

// The fields a section can set. One key can come from several 1C names, as PayeeAccount does from
// both "ПолучательСчет" and "ПолучательРасчСчет".
enum class Key {
    Number,
    Date,
    Amount,
    PayerAccount,
    PayerInn,
    PayerKpp,
    Payer,
    PayerName,
    PayerBank1,
    PayerBank2,
    PayerBic,
    PayerCorrAccount,
    PayeeAccount,
    PayeeInn,
    PayeeKpp,
    Payee,
    PayeeName,
    PayeeBank1,
    PayeeBank2,
    PayeeBic,
    PayeeCorrAccount,
    OperType,
    Queue,
    Details,
    Details1,
    Details2,
    Details3,
    Details4,
    Details5,
    Stp,
    F104,
    F105,
    F106,
    F107,
    F108,
    F109,
    Uin,
};

const QHash<QString, Key> &keys()
{
    // The table is built once, on the first call. A name that is not in it is skipped by the
    // reader without a note.
    static const QHash<QString, Key> table{
        {QStringLiteral("Номер"), Key::Number},
        {QStringLiteral("Дата"), Key::Date},
        {QStringLiteral("Сумма"), Key::Amount},
        {QStringLiteral("ПлательщикСчет"), Key::PayerAccount},
        {QStringLiteral("ПлательщикИНН"), Key::PayerInn},
        {QStringLiteral("ПлательщикКПП"), Key::PayerKpp},
        {QStringLiteral("Плательщик"), Key::Payer},
        {QStringLiteral("Плательщик1"), Key::PayerName},
        {QStringLiteral("ПлательщикБанк1"), Key::PayerBank1},
        {QStringLiteral("ПлательщикБанк2"), Key::PayerBank2},
        {QStringLiteral("ПлательщикБИК"), Key::PayerBic},
        {QStringLiteral("ПлательщикКорсчет"), Key::PayerCorrAccount},
        {QStringLiteral("ПолучательСчет"), Key::PayeeAccount},
        {QStringLiteral("ПолучательРасчСчет"), Key::PayeeAccount},
        {QStringLiteral("ПолучательИНН"), Key::PayeeInn},
        {QStringLiteral("ПолучательКПП"), Key::PayeeKpp},
        {QStringLiteral("Получатель"), Key::Payee},
        {QStringLiteral("Получатель1"), Key::PayeeName},
        {QStringLiteral("ПолучательБанк1"), Key::PayeeBank1},
        {QStringLiteral("ПолучательБанк2"), Key::PayeeBank2},
        {QStringLiteral("ПолучательБИК"), Key::PayeeBic},
        {QStringLiteral("ПолучательКорсчет"), Key::PayeeCorrAccount},
        {QStringLiteral("ВидОплаты"), Key::OperType},
        {QStringLiteral("Очередность"), Key::Queue},
        {QStringLiteral("НазначениеПлатежа"), Key::Details},
        {QStringLiteral("НазначениеПлатежа1"), Key::Details1},
        {QStringLiteral("НазначениеПлатежа2"), Key::Details2},
        {QStringLiteral("НазначениеПлатежа3"), Key::Details3},
        {QStringLiteral("НазначениеПлатежа4"), Key::Details4},
        {QStringLiteral("НазначениеПлатежа5"), Key::Details5},
        {QStringLiteral("СтатусСоставителя"), Key::Stp},
        {QStringLiteral("ПоказательКБК"), Key::F104},
        {QStringLiteral("ОКАТО"), Key::F105},
        {QStringLiteral("ПоказательОснования"), Key::F106},
        {QStringLiteral("ПоказательПериода"), Key::F107},
        {QStringLiteral("ПоказательНомера"), Key::F108},
        {QStringLiteral("ПоказательДаты"), Key::F109},
        {QStringLiteral("Код"), Key::Uin},
    };
    return table;
}

// A new record of a section: what a key it lacks leaves.
TMetaDocument newRecord()
{
    TMetaDocument record;
    // These defaults stay for any key the section lacks. A section without "Дата" gets today's
    // date, and one without "ВидОплаты" gets type 1.
    record.Currency = QStringLiteral("RUR");
    record.TheDate = QDate::currentDate();
    record.Status = QStringLiteral("Новый (1c)");
    record.OperType = 1;
    return record;
}

// Digits of the text running left from before `from` (exclusive) or right
// from `from` (inclusive).
QString digitsLeftOf(const QString &text, qsizetype from)
{
    qsizetype start = from;
    // For "7701234567/770101001" with the separator at index 10, the scan walks back to index 0
    // and gives "7701234567". digitsFrom(11) then reads to the end and gives "770101001".
    while (start > 0 && IsDigit(text[start - 1]))
        --start;
    return text.mid(start, from - start);
}

QString digitsFrom(const QString &text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return text.mid(from, end - from);
}

// "INN/KPP" or "INN\KPP" (the digits next to the first backslash, else the
// first slash); each part replaces the record's value only when present.
// False when the value holds neither.
bool splitInnKpp(const QString &value, QString &inn, QString &kpp)
{
    // The backslash is searched for over the whole value before any slash. For "12/34\56" the
    // split is at the backslash, which gives INN "34" and KPP "56". A side without digits keeps
    // the record's value, yet the call still returns true, even for "abc/def".
    qsizetype at = value.indexOf(QLatin1Char('\\'));
    if (at < 0)
        at = value.indexOf(QLatin1Char('/'));
    if (at < 0)
        return false;
    const QString innPart = digitsLeftOf(value, at);
    const QString kppPart = digitsFrom(value, at + 1);
    if (!innPart.isEmpty())
        inn = innPart;
    if (!kppPart.isEmpty())
        kpp = kppPart;
    return true;
}

// Puts the value in place of the n-th line (1-based) of the text, adding
// empty lines when the text has fewer. An empty value changes nothing:
// accounting programs write "НазначениеПлатежа1=" after the whole purpose,
// which must not wipe it.
void setLine(QString &text, int n, const QString &value)
{
    if (value.isEmpty())
        return;
    // For the text "A", n 3 and the value "C", the list is padded to ["A", "", ""] and the joined
    // result is "A\r\n\r\nC".
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    while (lines.size() < n)
        lines.append(QString());
    lines[n - 1] = value;
    text = lines.join(QStringLiteral("\r\n"));
}

// DD.MM.YYYY by character positions; no date for anything else.
QDate dateOf(const QString &value)
{
    if (value.size() < 10)
        return {};
    // The day, month and year are taken from characters 0-1, 3-4 and 6-9. The separators are never
    // checked, and anything after the tenth character is ignored.
    const int day = SafeStrToInt(value.mid(0, 2), -1);
    const int month = SafeStrToInt(value.mid(3, 2), -1);
    const int year = SafeStrToInt(value.mid(6, 4), -1);
    if (day < 0 || month < 0 || year < 1)
        return {};
    // A day or month of 0, or an impossible combination such as day 31 in month 2, passes the
    // check above but gives an invalid QDate, which applyKey rejects.
    return QDate(year, month, day);
}

// Applies a key of the payer or the payee; false for any other key.
bool applyPartyKey(TMetaDocument &r, Key key, const QString &value)
{
    switch (key) {
    case Key::PayerAccount:
        r.OriginatorAccount = value;
        break;
    case Key::PayerInn:
        // A combined "INN/KPP" value fills both fields. A value with no separator goes whole into
        // the INN. The payee's INN key is stored as it stands.
        if (!splitInnKpp(value, r.OriginatorINN, r.OriginatorKPP))
            r.OriginatorINN = value;
        break;
    case Key::PayerKpp:
        r.OriginatorKPP = value;
        break;
    case Key::Payer:
        // Only the INN and KPP digits are taken from this key. The name comes from "Плательщик1".
        splitInnKpp(value, r.OriginatorINN, r.OriginatorKPP);
        break;
    case Key::PayerName:
        r.Originator = value;
        break;
    case Key::PayerBank1:
        setLine(r.OriginatorBank, 1, value);
        break;
    case Key::PayerBank2:
        setLine(r.OriginatorBank, 2, value);
        break;
    case Key::PayerBic:
        r.OriginatorBankBIC = value;
        break;
    case Key::PayerCorrAccount:
        r.OriginatorBankCA = value;
        break;
    case Key::PayeeAccount:
        r.BeneficiaryAccount = value;
        break;
    case Key::PayeeInn:
        r.BeneficiaryINN = value;
        break;
    case Key::PayeeKpp:
        r.BeneficiaryKPP = value;
        break;
    case Key::Payee:
        splitInnKpp(value, r.BeneficiaryINN, r.BeneficiaryKPP);
        break;
    case Key::PayeeName:
        r.Beneficiary = value;
        break;
    case Key::PayeeBank1:
        setLine(r.BeneficiaryBank, 1, value);
        break;
    case Key::PayeeBank2:
        setLine(r.BeneficiaryBank, 2, value);
        break;
    case Key::PayeeBic:
        r.BeneficiaryBankBIC = value;
        break;
    case Key::PayeeCorrAccount:
        r.BeneficiaryBankCA = value;
        break;
    default:
        return false;
    }
    return true;
}

// Applies one key of a section; false when the value is not a valid date.
bool applyKey(TMetaDocument &r, Key key, const QString &value)
{
    // Party keys are handled first, so the switch below only sees the rest of the keys, and its
    // default case covers the party keys.
    if (applyPartyKey(r, key, value))
        return true;
    switch (key) {
    case Key::Number:
        // The fallbacks are 0 for the number, 1 for the operation type and 6 for the queue.
        r.DocNumber = SafeStrToInt(value, 0);
        break;
    case Key::Date: {
        const QDate date = dateOf(value);
        // A bad date is the only case that returns false, and the reader then stops the whole
        // file.
        if (!date.isValid())
            return false;
        r.TheDate = date;
        break;
    }
    case Key::Amount:
        r.Amount = SafeStrToFloat(value);
        break;
    case Key::OperType:
        r.OperType = SafeStrToInt(value, 1);
        break;
    case Key::Queue:
        r.Queue = SafeStrToInt(value, 6);
        break;
    case Key::Details:
        // This replaces the whole purpose text, so "НазначениеПлатежа" after "НазначениеПлатежа1"
        // in a section overwrites the line the numbered key set.
        r.Details = value;
        break;
    case Key::Details1:
        setLine(r.Details, 1, value);
        break;
    case Key::Details2:
        setLine(r.Details, 2, value);
        break;
    case Key::Details3:
        setLine(r.Details, 3, value);
        break;
    case Key::Details4:
        setLine(r.Details, 4, value);
        break;
    case Key::Details5:
        setLine(r.Details, 5, value);
        break;
    case Key::Stp:
        r.Stp = value;
        break;
    case Key::F104:
        r.F104 = value;
        break;
    case Key::F105:
        r.F105 = value;
        break;
    case Key::F106:
        r.F106 = value;
        break;
    case Key::F107:
        r.F107 = value;
        break;
    case Key::F108:
        r.F108 = value;
        break;
    case Key::F109:
        r.F109 = value;
        break;
    case Key::Uin:
        r.UIN = value;
        break;
    default: // a key of the payer or the payee, applied above
        break;
    }
    return true;
}

// A 1C file holds a few thousand payments of about a kilobyte each; its
// text takes several times its size in memory while it is read, so a file
// far beyond any real one is refused before it is read.
constexpr qint64 kOneCMaxBytes = 64LL * 1024 * 1024;

QString tooLargeText(const QString &path, qint64 size)
{
    // The size is rounded up to whole megabytes: one byte over 64 MB is shown as 65.
    return QStringLiteral("Файл %1 слишком велик для импорта: %2 МБ (не более %3 МБ). Импорт "
                          "файла не выполнен.")
        .arg(path)
        .arg((size + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(kOneCMaxBytes / (1024 * 1024));
}

QString lineNote(int line, const QString &text)
{
    return QStringLiteral("Строка %1: %2").arg(line).arg(text);
}

} // namespace

OneCFileContents ReadOneCPayments(const QByteArray &bytes)
{
    OneCFileContents contents;
    const QStringList lines = DecodeExchangeLines(bytes);
    bool open = false;
    OneCPayment current;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i + 1);
        const QString &line = lines[i];
        // The key is the trimmed text before the first "=", or the whole trimmed line when there
        // is none.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        // The file end stops reading even inside an open section, and that section is then noted
        // below as skipped.
        if (key == kFileEnd)
            break;
        if (key == kSectionStart) {
            // A new section start drops an unfinished one, and the note gives the line where the
            // dropped section began.
            if (open)
                contents.notes.append(lineNote(
                    current.line, QStringLiteral("документ без «КонецДокумента» пропущен.")));
            const QString kind = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
            // Sections of any other kind are skipped without a note, because their lines fail the
            // open check below. Only a section with no kind at all is noted.
            open = kind == kPaymentOrder;
            if (open) {
                current.record = newRecord();
                current.line = lineNo;
            } else if (kind.isEmpty()) {
                contents.notes.append(
                    lineNote(lineNo, QStringLiteral("секция без вида документа пропущена.")));
            }
            continue;
        }
        if (!open)
            continue;
        if (key == kSectionEnd) {
            // The record is added as it stands. It is reset only when the next payment section
            // starts.
            contents.payments.append(current);
            open = false;
            continue;
        }
        const auto found = keys().constFind(key);
        if (found == keys().cend())
            continue;
        // A known key without "=" gives an empty value. That empty value clears plain fields, but
        // it leaves numbered purpose lines and bank lines unchanged.
        QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed().left(ValueLimit);
        // The two characters backslash and n become CR LF, the same separator setLine splits on.
        // "НазначениеПлатежа=a\nb" followed by "НазначениеПлатежа2=c" therefore gives "a" and "c".
        value.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        try {
            value = NormalizedEntryText(value, key);
        } catch (const EntryTextError &e) {
            contents.error =
                lineNote(lineNo, e.message() + QStringLiteral(" Импорт файла прерван."));
            // Returning here keeps the payments completed before this line. ImportOneCFile still
            // stores them alongside the error.
            return contents;
        }
        if (!applyKey(current.record, *found, value)) {
            contents.error = lineNote(
                lineNo, QStringLiteral("неверная дата «%1». Импорт файла прерван.").arg(value));
            return contents;
        }
    }
    // A section still open when the lines run out is dropped with a note.
    if (open)
        contents.notes.append(
            lineNote(current.line, QStringLiteral("документ без «КонецДокумента» пропущен.")));
    return contents;
}

QString OneCUnknownAccountWarning(const QString &account)
{
    return QStringLiteral("Лицевой счет ") + account + QStringLiteral("\r") +
           QStringLiteral("не входит в список счетов TALIRON.");
}

namespace {

bool isCurrencyAccount(const QString &designation)
{
    static const QRegularExpression accountNumber(QStringLiteral("^[0-9]{20}$"));
    // Only a designation of exactly 20 digits can count as a currency account. Any other form is
    // treated as rouble.
    return accountNumber.match(designation).hasMatch() && !IsRoubleDesignation(designation);
}

} // namespace

QString OneCCurrencyAccountWarning(const QString &account)
{
    return QStringLiteral("Лицевой счет ") + account + QStringLiteral(" валютный.\r") +
           QStringLiteral("Платежные поручения из 1С загружаются только на рублевые счета; "
                          "документ не загружен.");
}

OneCImportResult ImportOneCFile(const QString &path)
{
    OneCImportResult result;
    OneCFileContents contents;
    try {
        // The size is checked before reading, so a file far too large is never loaded into memory.
        if (const qint64 size = QFileInfo(path).size(); size > kOneCMaxBytes) {
            result.error = tooLargeText(path, size);
            return result;
        }
        const QByteArray bytes = ReadExchangeFile(path);
        if (bytes.size() > kOneCMaxBytes) { // it grew while it was read
            result.error = tooLargeText(path, bytes.size());
            return result;
        }
        contents = ReadOneCPayments(bytes);
    } catch (const ExchangeFileError &e) {
        result.error = e.message();
        return result;
    }
    // Notes and any parse error are passed on, but the payments read before an error are still
    // stored below.
    result.notes = contents.notes;
    result.error = contents.error;

    // One transaction for the file: a document and its history row are
    // written together, and what was read before a stop is kept.
    DbTransaction transaction;
    // Each distinct designation is looked up once, and 0 is cached for an unknown one. Every
    // payment of that account still adds its own warning.
    QHash<QString, qint64> accounts;
    // A document never stays without its history row.
    ImportedPaymentWriter writer(ImportedPaymentWriter::HistoryRow::Required);
    for (const OneCPayment &payment : std::as_const(contents.payments)) {
        const QString &designation = payment.record.OriginatorAccount;
        auto account = accounts.constFind(designation);
        if (account == accounts.cend())
            account = accounts.insert(designation, AccountIDByDesignation(designation));
        if (*account == 0) {
            result.warnings.append(OneCUnknownAccountWarning(designation));
            continue;
        }
        // A 1C payment order is a rouble order: on a currency account (a
        // whole account number whose currency is not the rouble) it would be
        // queued and sent as one.
        if (isCurrencyAccount(designation)) {
            result.warnings.append(OneCCurrencyAccountWarning(designation));
            continue;
        }
        // The account id is the one found for the payer's account designation.
        writer.store(*account, payment.record);
        ++result.stored;
    }
    transaction.commit();

    // The file is removed only when something was stored, the import did not stop and the setting
    // is on. deleted holds whether the removal succeeded.
    if (result.stored > 0 && !result.stopped() &&
        GetSettingBool(QStringLiteral("1C.DELETEALTERIMPORT"), false))
        result.deleted = QFile::remove(path);
    return result;
}
