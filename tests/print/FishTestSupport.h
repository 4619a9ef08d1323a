#pragma once

#include "data/Codepage.h"
#include "print/FishProcessor.h"
#include "print/FishSource.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

// Writes template streams byte by byte, independently of the writer under test.
class StreamBuilder
{
public:
    StreamBuilder &i(qint32 v)
    {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        m_bytes.append(b, 4);
        return *this;
    }
    // A text: byte count with the terminating zero, the bytes, the zero.
    StreamBuilder &s(const QString &text)
    {
        const QByteArray b = toCp1251(text);
        i(qint32(b.size() + 1));
        m_bytes.append(b);
        m_bytes.append('\0');
        return *this;
    }
    StreamBuilder &raw(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }
    // Signature, version and header with the given margins, then F fonts of Arial 10.
    StreamBuilder &header(qint32 version, int fonts = 1)
    {
        i(0x54565251).i(version).i(0).i(1).i(21000).i(29700).i(1000).i(2000).i(1000).i(1500);
        i(fonts);
        for (int f = 0; f < fonts; ++f)
            s(QStringLiteral("Arial")).i(10).i(0).i(204).i(0).i(0xFFFFFF);
        return *this;
    }
    qsizetype size() const { return m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A small 24-bit BMP file of w x h pixels.
inline QByteArray smallBmp(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::red);
    return FishImageToBmp(image);
}

inline FishTemplate templateFromJson(const char *json)
{
    return FishTemplateFromSource(ParseFishSource(QByteArray(json)), QDir::current());
}

// Prints through a real PDF writer (A4, 600 dpi, no device margins) and returns
// the drawing operations; the PDF file is kept in the fixture's folder.
struct PrintRun
{
    std::vector<FishDrawOp> ops;
    QByteArray pdf;
    int pages() const
    {
        int n = 0;
        for (const FishDrawOp &op : ops)
            n = std::max(n, op.page);
        return n;
    }
    std::vector<FishDrawOp> texts() const
    {
        std::vector<FishDrawOp> out;
        for (const FishDrawOp &op : ops)
            if (op.kind == FishDrawOp::Kind::Text)
                out.push_back(op);
        return out;
    }
    std::vector<FishDrawOp> of(FishDrawOp::Kind kind) const
    {
        std::vector<FishDrawOp> out;
        for (const FishDrawOp &op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
};

inline std::unique_ptr<QPdfWriter> a4Writer(const QString &path)
{
    auto writer = std::make_unique<QPdfWriter>(path);
    writer->setResolution(600);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return writer;
}

inline PrintRun printToPdf(TFishProcessor &fish)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    PrintRun run;
    {
        auto writer = a4Writer(path);
        fish.Print(*writer, &run.ops);
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        run.pdf = file.readAll();
    return run;
}

// A field handler answering from a map; unknown names give an empty text.
inline TEventFishReturnField mapHandler(const QMap<QString, QString> &values)
{
    return [values](TFishProcessor &, const QString &, const QString &field, const QString &,
                    TFishReturn &value) { value.text = values.value(field); };
}
