#pragma once

#include <QByteArray>
#include <QString>

// The light symmetric scrambling shared with the bank's tools: a keystream
// from a 16-bit generator driven by the key text, XORed over the data.

struct ScrambleParams
{
    QString keyWord;      // 14 upper-case Latin letters
    quint16 multiplier;
    quint16 addend;
};

// The configured key word, multiplier and addend (environment
// TALIRON_SCRAMBLE_KEY / _MULTIPLIER / _ADDEND or [program] of taliron.ini,
// else the built-in defaults the bank's tools use too). Read once.
const ScrambleParams &scrambleParams();

// XOR of the first count bytes with the keystream of the key; applying it
// twice restores the bytes. Key text is taken in Windows-1251.
void ScrambleBytes(QByteArray &buffer, qsizetype count, const QByteArray &key,
                   const ScrambleParams &params = scrambleParams());
QByteArray HexToBytes(const QString &hex);
QByteArray XorWithKey(const QByteArray &bytes, const QString &key);

// A stored setting value in clear: "KOS:" + hex (first character dropped) or
// "KOS+" + 8 characters of salt + hex; any other text comes back unchanged.
QString UnscrambleValue(const QString &stored, const QString &keyWord);
QString UnscrambleValue(const QString &stored);

QString ScrambleToBase64(const QString &text, const QString &key);
// The text ends at the first zero byte of the unscrambled bytes.
QString UnscrambleFromBase64(const QString &base64, const QString &key);

// The bank-side producer of the stored forms (for configuration files the
// bank prepares and for tests). With an empty salt, form "KOS:" (a leading
// character of no meaning is added); otherwise "KOS+" with the 8-char salt.
QString ScrambleSettingValue(const QString &value, const QString &salt = {});
