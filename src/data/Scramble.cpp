/*
 * Scrambles text by XOR with a keystream and builds the stored and Base64 forms on top of that.
 * ScrambleBytes seeds a 16-bit state with the sum of the key's bytes, then advances it once per
 * data byte using the next key byte, the multiplier and the addend. The state's high byte is XORed
 * into the data. XorWithKey applies this to a copy, with the key converted from text. The setting
 * functions wrap the result as "KOS:" or "KOS+" hex, and the Base64 pair as Latin-1 text. Each of
 * them reads its parameters through scrambleParams.
 */
#include "data/Scramble.h"

#include "data/Codepage.h"
#include "data/ProgramConfig.h"

const ScrambleParams &scrambleParams()
{
    // The lambda runs only on the first call, so configuration changed later is not seen. A value
    // that is not a number gives 0 from toUInt(), and anything above 65535 is cut to 16 bits.
    static const ScrambleParams params = [] {
        ScrambleParams p;
        p.keyWord = ProgramConfigValue(QStringLiteral("ScrambleKey"), "TALIRON_SCRAMBLE_KEY",
                                       QStringLiteral("TALIRONSCRAMBL"));
        p.multiplier = quint16(ProgramConfigValue(QStringLiteral("ScrambleMultiplier"),
                                                  "TALIRON_SCRAMBLE_MULTIPLIER",
                                                  QStringLiteral("52845"))
                                   .toUInt());
        p.addend = quint16(ProgramConfigValue(QStringLiteral("ScrambleAddend"),
                                              "TALIRON_SCRAMBLE_ADDEND", QStringLiteral("22719"))
                               .toUInt());
        return p;
    }();
    return params;
}

void ScrambleBytes(QByteArray &buffer, qsizetype count, const QByteArray &key,
                   const ScrambleParams &params)
{
    const qsizetype n = key.size();
    // With an empty key there is no keystream, so the buffer is left exactly as it was.
    if (n == 0)
        return;
    count = qMin(count, buffer.size());
    // The seed is the key's byte sum taken modulo 65536. For key bytes 65 and 66 it is 131.
    quint16 h = 0;
    for (const char b : key)
        h = quint16(h + quint8(b));
    qsizetype j = 0;
    for (qsizetype k = 0; k < count; ++k) {
        if (j >= n)
            j = 0;
        // The state depends only on the key and the position, never on the data, so applying the
        // same key a second time restores the bytes.
        h = quint16(quint16(h + quint8(key[j])) * params.multiplier + params.addend);
        buffer[k] = char(quint8(buffer[k]) ^ quint8(h >> 8));
        ++j;
    }
}

QByteArray HexToBytes(const QString &hex)
{
    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return 0; // not a digit: the byte is meaningless, as the bank's tools expect
    };
    // Two hex characters make one byte, and an odd last character is ignored. For example, "ABC"
    // gives the single byte 0xAB.
    QByteArray bytes(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
    return bytes;
}

QByteArray XorWithKey(const QByteArray &bytes, const QString &key)
{
    QByteArray copy = bytes;
    ScrambleBytes(copy, copy.size(), toCp1251(key));
    return copy;
}

QString UnscrambleValue(const QString &stored, const QString &keyWord)
{
    // At most 1024 hex characters are read, which is 512 bytes. The dropped first character is the
    // '#' that ScrambleSettingValue puts in front.
    if (stored.startsWith(QStringLiteral("KOS:"))) {
        const QByteArray bytes = XorWithKey(HexToBytes(stored.mid(4, 1024)), keyWord);
        return fromCp1251(bytes).mid(1);
    }
    if (stored.startsWith(QStringLiteral("KOS+"))) {
        // The salt is the eight characters after the prefix, and the hex starts at index 12. The
        // key is the salt, a space and then the key word.
        const QString salt = stored.mid(4, 8);
        const QByteArray bytes =
            XorWithKey(HexToBytes(stored.mid(12)), salt + QLatin1Char(' ') + keyWord);
        return fromCp1251(bytes);
    }
    return stored;
}

QString UnscrambleValue(const QString &stored)
{
    return UnscrambleValue(stored, scrambleParams().keyWord);
}

QString ScrambleToBase64(const QString &text, const QString &key)
{
    if (text.isEmpty())
        return QString();
    return QString::fromLatin1(XorWithKey(toCp1251(text), key).toBase64());
}

QString UnscrambleFromBase64(const QString &base64, const QString &key)
{
    if (base64.isEmpty())
        return QString();
    QByteArray bytes = XorWithKey(QByteArray::fromBase64(base64.toLatin1()), key);
    // Bytes from the first zero onward are cut off before the text is decoded.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return fromCp1251(bytes);
}

QString ScrambleSettingValue(const QString &value, const QString &salt)
{
    const QString keyWord = scrambleParams().keyWord;
    if (salt.isEmpty()) {
        const QByteArray bytes = XorWithKey(toCp1251(QLatin1Char('#') + value), keyWord);
        return QStringLiteral("KOS:") + QString::fromLatin1(bytes.toHex().toUpper());
    }
    // The salt is cut or padded with '0' to eight characters, so "ab" becomes "ab000000". This
    // matches the fixed mid(4, 8) that UnscrambleValue reads.
    const QString salt8 = salt.left(8).leftJustified(8, QLatin1Char('0'));
    const QByteArray bytes = XorWithKey(toCp1251(value), salt8 + QLatin1Char(' ') + keyWord);
    return QStringLiteral("KOS+") + salt8 + QString::fromLatin1(bytes.toHex().toUpper());
}
