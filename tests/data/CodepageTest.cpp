// Windows-1251 both ways: the bank's messages travel in it.
#include "data/Codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Every character of the basic plane and every byte convert exactly as the
// system's converter does, alone and inside a text, however they are mixed
// with the characters that take the short way.
TEST(Codepage, ConvertsAsTheSystemConverter)
{
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
    ASSERT_TRUE(encoder.isValid());
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const QString alone{QChar(char16_t(u))};
        const QString mixed = QStringLiteral("Aя") + alone + QStringLiteral("Ж1");
        ASSERT_EQ(toCp1251(alone), encoder.encode(alone)) << int(u);
        ASSERT_EQ(toCp1251(mixed), encoder.encode(mixed)) << int(u);
    }
    for (int b = 0; b < 256; ++b) {
        const QByteArray alone(1, char(b));
        const QByteArray mixed = "A\xFF" + alone + "\xC0" "1";
        ASSERT_EQ(fromCp1251(alone), QString(decoder.decode(alone))) << b;
        ASSERT_EQ(fromCp1251(mixed), QString(decoder.decode(mixed))) << b;
    }
    // A lone half of a surrogate pair goes the converter's way too.
    const QString lone{QChar(char16_t(0xD800))};
    EXPECT_EQ(toCp1251(lone), encoder.encode(lone));
    EXPECT_TRUE(toCp1251(QString()).isEmpty());
    EXPECT_TRUE(fromCp1251(QByteArray()).isEmpty());
}

} // namespace
