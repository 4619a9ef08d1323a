/*
 * Reads and writes key files: Windows-1251 XML whose root carries uid and net and whose child
 * element holds the key bytes as hexadecimal digits with len and crc attributes. LoadKey fills the
 * process-wide key from one named child. NewKeyFields and CurrentKeyFields gather field values,
 * and KeyFileText fills keyLayout's "[key]" line with KeyElement's output. SaveKeyFile writes the
 * "sec" form to disk, while KeyMessage wraps the "pub" form in the bank envelope and
 * QueueKeyMessage puts it in the out box.
 */
#include "webbank/VrlKey.h"

#include "data/Codepage.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "webbank/VrlKeyPair.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QXmlStreamReader>

namespace {

// Length of the random uid and net codes.
constexpr int kIdLength = 40;
// Hexadecimal digits per line of a key element, that is 16 bytes.
constexpr int kDigitsPerLine = 32;
constexpr qint64 kMaxKeyFileSize = 1024 * 1024;

// q(): the text without double quotes, trimmed, in double quotes. The few
// characters that would break the XML are written as entities.
QString q(const QString &text)
{
    // Quotes go before trimming, so an input like space, quote, x becomes "x" with no leading
    // space; "a&b" becomes "a&amp;b".
    QString clean = text;
    clean.remove(QLatin1Char('"'));
    clean = clean.trimmed();
    clean.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    clean.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    clean.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return QLatin1Char('"') + clean + QLatin1Char('"');
}

// "[key]" is a placeholder line that KeyFileText replaces; the creation date is written as
// yyyyMMdd HH:mm:ss.
QString keyLayout(const KeyFileFields &fields)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?> ") + crlf +
           QStringLiteral("<orange uid=") + q(fields.uid) + QStringLiteral(" cnum=") +
           q(fields.clientNumber) + QStringLiteral(" net=") + q(fields.net) +
           QStringLiteral(" version=\"tl.6\">") + crlf + crlf + QStringLiteral("[key]") + crlf +
           crlf + QStringLiteral("<created>") + crlf + QStringLiteral("  <host>") + q(fields.host) +
           QStringLiteral("</host>") + crlf + QStringLiteral("  <date>") +
           q(fields.created.toString(QStringLiteral("yyyyMMdd HH:mm:ss"))) +
           QStringLiteral("</date>") + crlf + QStringLiteral("</created>") + crlf + crlf +
           QStringLiteral("</orange>") + crlf;
}

// Every line break (CR, LF or CR LF) as CR LF.
QString withCrLf(const QString &text)
{
    // The alternation tries CR LF first, so one CR LF pair stays one break instead of becoming
    // two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString out = text;
    out.replace(breaks, QStringLiteral("\r\n"));
    return out;
}

// Clears the key before throwing, so a failed load never leaves an earlier or partial key loaded.
[[noreturn]] void failLoad(const QString &path, const QString &reason)
{
    UnloadKey();
    throw KeyFileError(QStringLiteral("Ошибка загрузки файла электронного ключа\r") + path, reason);
}

// The bytes of the hexadecimal text; an empty array when a character is not
// a hexadecimal digit.
QByteArray hexBytes(const QString &digits)
{
    // The pattern requires an even count of digits: "0A1" gives an empty array, "0A1B" gives two
    // bytes.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hex.match(digits).hasMatch())
        return {};
    return QByteArray::fromHex(digits.toLatin1());
}

} // namespace

TVIRELINEKEY &VirelineKey()
{
    // One key for the whole process, created on first use.
    static TVIRELINEKEY key;
    return key;
}

void UnloadKey()
{
    // Every field goes back to its default value.
    VirelineKey() = TVIRELINEKEY{};
}

// Returns false without throwing for a missing file, a len that is absent, non-numeric or not
// positive, or an empty element. Read errors, XML errors, a missing element, non-hex text and too
// few bytes throw KeyFileError. The key is cleared first, so any outcome but true leaves no key
// loaded.
bool LoadKey(const QString &path, const QString &name)
{
    UnloadKey();
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failLoad(path, file.errorString());
    // A key file is a few kilobytes; anything far larger is not one.
    if (file.size() > kMaxKeyFileSize)
        failLoad(path, QStringLiteral("файл слишком велик"));
    // The file is Windows-1251; read as text, its encoding declaration is moot.
    QXmlStreamReader xml(fromCp1251(file.readAll()));
    QString uid, net, lenText, text;
    bool found = false;
    // The root element is at depth 1, and uid and net are read from it; the key element is looked
    // for among its direct children at depth 2.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                uid = xml.attributes().value(QStringLiteral("uid")).toString();
                net = xml.attributes().value(QStringLiteral("net")).toString();
            } else if (depth == 2 && !found && xml.name() == name) {
                found = true;
                lenText = xml.attributes().value(QStringLiteral("len")).toString();
                text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText consumes the element's end tag, so no EndElement token arrives
                // for it and the depth is lowered here instead.
                --depth;
            }
        }
    }
    if (xml.hasError())
        failLoad(path,
                 QStringLiteral("%1 (строка %2)").arg(xml.errorString()).arg(xml.lineNumber()));
    if (!found)
        failLoad(path, QStringLiteral("нет элемента ") + name);
    bool isNumber = false;
    const int length = lenText.trimmed().toInt(&isNumber);
    if (!isNumber || length <= 0)
        return false;
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    // Whitespace is removed because KeyElement splits the digits over indented lines.
    text.remove(blanks);
    if (text.isEmpty())
        return false;
    QByteArray bytes = hexBytes(text);
    if (bytes.isEmpty())
        failLoad(path, QStringLiteral("ключ записан не шестнадцатеричными цифрами"));
    // A length beyond the digits read is refused rather than filled with
    // bytes that were never in the file.
    if (bytes.size() < length)
        failLoad(path, QStringLiteral("ключ короче указанной длины %1").arg(length));
    // More bytes than len are cut off: with len 3 and four bytes read, the first three stay.
    bytes.truncate(length);
    TVIRELINEKEY &key = VirelineKey();
    key.uid = uid;
    key.net = net;
    key.key = bytes;
    return true;
}

KeyFileFields NewKeyFields()
{
    KeyFileFields fields;
    // Only uid and net are filled; the other fields keep their defaults.
    fields.uid = RandomCode(kIdLength);
    fields.net = RandomCode(kIdLength);
    return fields;
}

// The client number comes from settings and the host name from the system, with the current time
// as the creation date.
KeyFileFields CurrentKeyFields(const QString &uid, const QString &net)
{
    KeyFileFields fields;
    fields.uid = uid;
    fields.net = net;
    fields.clientNumber = GetSetting(QStringLiteral("client.number"));
    fields.host = QSysInfo::machineHostName();
    fields.created = QDateTime::currentDateTime();
    return fields;
}

// A 20-byte block gives len="20", crc as upper-case MD5 hex, and 40 digits on two lines of 32 and
// 8, each indented by two spaces. Lines are separated by CR alone. An empty block has no digit
// lines.
QString KeyElement(const QString &name, const QByteArray &block)
{
    const QString cr = QStringLiteral("\r");
    const QString crc = QString::fromLatin1(
        QCryptographicHash::hash(block, QCryptographicHash::Md5).toHex().toUpper());
    QString element = QLatin1Char('<') + name + QStringLiteral(" len=\"") +
                      QString::number(block.size()) + QStringLiteral("\" crc=\"") + crc +
                      QStringLiteral("\">");
    const QString digits = QString::fromLatin1(block.toHex().toUpper());
    for (qsizetype at = 0; at < digits.size(); at += kDigitsPerLine)
        element += cr + QStringLiteral("  ") + digits.mid(at, kDigitsPerLine);
    return element + cr + QStringLiteral("</") + name + QLatin1Char('>');
}

QString KeyFileText(const KeyFileFields &fields, const QString &name, const QByteArray &block)
{
    // The message to the bank ends at a line "NNNN": no value may carry the
    // envelope's markers.
    for (const auto &[value, what] : {std::pair{fields.clientNumber, "номер клиента"},
                                      std::pair{fields.host, "имя компьютера"}}) {
        // Only the client number and the host name are checked; uid and net go in unchecked.
        if (value.contains(QStringLiteral("YZYZ")) || value.contains(QStringLiteral("NNNN")))
            throw AppError(QStringLiteral("Недопустимое значение: ") + QString::fromUtf8(what),
                           value);
    }
    QString text = keyLayout(fields);
    // The placeholder is matched without regard to case.
    text.replace(QStringLiteral("[key]"), KeyElement(name, block), Qt::CaseInsensitive);
    return text;
}

void SaveKeyFile(const QString &path, const KeyFileFields &fields, const QByteArray &privateBlock)
{
    // withCrLf evens out the layout's CR LF and KeyElement's bare CR before the Windows-1251
    // encoding.
    WritePrivateFile(path,
                     toCp1251(withCrLf(KeyFileText(fields, QStringLiteral("sec"), privateBlock))));
}

QString KeyFileName(const QString &uid)
{
    // For uid "abc" the name is "vrl_abc.key".
    return QStringLiteral("vrl_") + uid + QStringLiteral(".key");
}

QString KeyMessage(const KeyFileFields &fields, const QByteArray &publicBlock)
{
    // Here the text is not passed through withCrLf, so the key element's lines keep their bare CR
    // breaks inside the envelope.
    return QStringLiteral("YZYZ\r\n;TALIRON7 DATA RECORD\r\nSUBJECT: vireline.orange\r\n"
                          "::vireline.orange\r\n\r\n") +
           KeyFileText(fields, QStringLiteral("pub"), publicBlock) + QStringLiteral("\r\n\r\nNNNN");
}

qint64 QueueKeyMessage(const QString &message)
{
    // Queued with "vireline.orange", the subject named in the envelope, and the result of
    // AddOutBoxMessage is returned as it is.
    return AddOutBoxMessage(0, 0, QString(), message, QStringLiteral("vireline.orange"), 0,
                            QStringLiteral("Ключ доступа vireline "));
}
