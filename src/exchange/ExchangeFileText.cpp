#include "exchange/ExchangeFileText.h"

#include "data/Codepage.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += length;
    }
    return true;
}

bool hasNonAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// Calls f(begin, length) for every line of the text or bytes (LF ends a
// line, a CR before it is dropped).
template <typename View, typename Char, typename F>
void forEachLine(View text, Char lf, Char cr, F f)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(lf, start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        qsizetype length = end - start;
        if (length > 0 && text[start + length - 1] == cr)
            --length;
        f(start, length);
        start = next;
    }
}

} // namespace

QStringList DecodeExchangeLines(const QByteArray &bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringList lines;
    if (isUtf8(body)) {
        const QString text = QString::fromUtf8(body);
        forEachLine(
            QStringView(text), QChar(u'\n'), QChar(u'\r'),
            [&](qsizetype start, qsizetype length) { lines.append(text.mid(start, length)); });
        return lines;
    }
    // Windows-1251 has one character per byte, so the lines of the decoded
    // text sit where they sit in the bytes. Russian Windows-1251 text is
    // practically never valid UTF-8, so a line that is was written in UTF-8.
    const QString text = fromCp1251(body.toByteArray());
    const bool aligned = text.size() == body.size();
    forEachLine(body, '\n', '\r', [&](qsizetype start, qsizetype length) {
        const QByteArrayView line = body.sliced(start, length);
        if (hasNonAscii(line) && isUtf8(line))
            lines.append(QString::fromUtf8(line));
        else if (aligned)
            lines.append(text.mid(start, length));
        else
            lines.append(fromCp1251(line.toByteArray()));
    });
    return lines;
}

QByteArray EncodeExchangeText(const QString &text)
{
    // One pass: CR LF stays, a lone CR or LF becomes CR LF.
    QString crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            crlf += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            crlf += c;
        }
    }
    return toCp1251(crlf);
}

QByteArray ReadExchangeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeFileError(QStringLiteral("Не удалось открыть файл ") + path +
                                QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

void WriteExchangeFile(const QString &path, const QByteArray &bytes)
{
    // The old contents stay until the new ones are complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ExchangeFileError(QStringLiteral("Не удалось записать файл ") + path +
                                QStringLiteral(": ") + file.errorString());
}
