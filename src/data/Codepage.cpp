#include "data/Codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

// Text that reads the same in Windows-1251: ASCII and the Russian alphabet
// without Ё. Most bank texts are only that, and skip the converter.
bool plainCp1251(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && (u < 0x410 || u > 0x44F))
            return false;
    }
    return true;
}

} // namespace

QByteArray toCp1251(const QString &text)
{
    if (plainCp1251(text)) {
        QByteArray bytes(text.size(), Qt::Uninitialized);
        char *out = bytes.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = char(u < 0x80 ? u : u - 0x410 + 0xC0);
        }
        return bytes;
    }
    // Opening the converter costs more than converting a message: one per thread.
    thread_local QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString fromCp1251(const QByteArray &bytes)
{
    const auto plain = [](char b) {
        const auto u = uchar(b);
        return u < 0x80 || u >= 0xC0;
    };
    if (std::all_of(bytes.cbegin(), bytes.cend(), plain)) {
        QString text(bytes.size(), Qt::Uninitialized);
        QChar *out = text.data();
        for (const char b : bytes) {
            const auto u = uchar(b);
            *out++ = QChar(u < 0x80 ? char16_t(u) : char16_t(u - 0xC0 + 0x410));
        }
        return text;
    }
    thread_local QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString decodeUtf8OrCp1251(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromCp1251(bytes);
}
