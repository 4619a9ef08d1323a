#include "exchange/ExchangeFileText.h"

#include "data/Codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

bool hasNonAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

QString decodeLine(QByteArrayView line)
{
    if (!hasNonAscii(line))
        return QString::fromLatin1(line);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    return fromCp1251(line.toByteArray());
}

} // namespace

QStringList DecodeExchangeLines(const QByteArray &bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringList lines;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        const qsizetype next = end < 0 ? body.size() : end + 1;
        if (end < 0)
            end = body.size();
        QByteArrayView line = body.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(decodeLine(line));
        start = next;
    }
    return lines;
}

QByteArray EncodeExchangeText(const QString &text)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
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
