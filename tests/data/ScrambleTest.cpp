// Scrambled setting values and the base64 form of scrambled exchange data.
#include "data/Scramble.h"

#include <gtest/gtest.h>

namespace {

// ScrambleSettingValue output, with or without the second argument, unscrambles with the
// 14-character key from scrambleParams back to the input, also for Cyrillic text and for empty
// text.
TEST(Scramble, StoredFormsComeBackInClear)
{
    const QString key = scrambleParams().keyWord;
    ASSERT_EQ(key.size(), 14);
    for (const QString &value :
         {QStringLiteral("secret"), QStringLiteral("Пароль №1"), QString()}) {
        EXPECT_EQ(UnscrambleValue(ScrambleSettingValue(value), key), value);
        EXPECT_EQ(UnscrambleValue(ScrambleSettingValue(value, QStringLiteral("ab12cd34")), key),
                  value);
    }
}

TEST(Scramble, OtherTextsAreReturnedAsStored)
{
    const QString form1 = ScrambleSettingValue(QStringLiteral("secret"));
    QString lower = form1;
    // Replaces the first four characters with the prefix in lower case; the prefix only counts in
    // its own case.
    lower.replace(0, 4, QStringLiteral("kos:"));
    EXPECT_EQ(UnscrambleValue(lower), lower);
    // A bare prefix with no data, and plain text, are returned as given.
    EXPECT_EQ(UnscrambleValue(QStringLiteral("KOS")), QStringLiteral("KOS"));
    EXPECT_EQ(UnscrambleValue(QStringLiteral("plain value")), QStringLiteral("plain value"));
}

TEST(Scramble, FirstCharacterOfTheShortFormIsDropped)
{
    // Whatever the first unscrambled character is, it carries no meaning.
    const QByteArray bytes = XorWithKey(QByteArray("Zvalue"), scrambleParams().keyWord);
    // Builds the short form by hand: the prefix, then the hex of the key-XORed bytes.
    const QString stored = QStringLiteral("KOS:") + QString::fromLatin1(bytes.toHex());
    EXPECT_EQ(UnscrambleValue(stored), QStringLiteral("value"));
}

// ScrambleBytes is its own inverse under one key; the keystream changes with the key and does not
// repeat with the key's length.
TEST(Scramble, KeystreamDependsOnKeyAndPosition)
{
    QByteArray zeros(8, '\0');
    QByteArray a = zeros, b = zeros;
    ScrambleBytes(a, a.size(), QByteArray("KEY"));
    ScrambleBytes(b, b.size(), QByteArray("KEZ"));
    EXPECT_NE(a, b);
    EXPECT_NE(a.left(3), a.mid(3, 3)); // not a repeating pad of the key's length
    // A second run with the same key restores the zeros.
    ScrambleBytes(a, a.size(), QByteArray("KEY"));
    EXPECT_EQ(a, zeros);
    // Only the first count bytes are touched.
    QByteArray partial("abcdef");
    ScrambleBytes(partial, 2, QByteArray("K"));
    EXPECT_EQ(partial.mid(2), QByteArray("cdef"));
}

TEST(Scramble, Base64RoundTripNeedsTheSameKey)
{
    const QString text = QStringLiteral("Письмо банка\r\nстрока 2");
    const QString b64 = ScrambleToBase64(text, QStringLiteral("netpass"));
    EXPECT_NE(b64, QString());
    EXPECT_EQ(UnscrambleFromBase64(b64, QStringLiteral("netpass")), text);
    EXPECT_NE(UnscrambleFromBase64(b64, QStringLiteral("netpasz")), text);
    // Empty text stays empty in both directions.
    EXPECT_EQ(ScrambleToBase64(QString(), QStringLiteral("k")), QString());
    EXPECT_EQ(UnscrambleFromBase64(QString(), QStringLiteral("k")), QString());

    // The text ends at the first zero byte.
    QByteArray raw("abc");
    raw.append('\0');
    raw.append("tail");
    // Builds by hand a payload that has a zero byte after "abc".
    const QString withZero = QString::fromLatin1(XorWithKey(raw, QStringLiteral("k")).toBase64());
    EXPECT_EQ(UnscrambleFromBase64(withZero, QStringLiteral("k")), QStringLiteral("abc"));
}

TEST(Scramble, HexDigitsOfEitherCase)
{
    // HexToBytes accepts hex digits in upper and lower case.
    EXPECT_EQ(HexToBytes(QStringLiteral("0aFf10")), QByteArray("\x0a\xff\x10", 3));
    // Three digits give only one whole byte.
    EXPECT_EQ(HexToBytes(QStringLiteral("abc")).size(), 1);
}

} // namespace
