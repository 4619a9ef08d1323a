#pragma once

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QString>

// Payment QR codes made by an independent encoder (qrencode, a Debian
// package the tests need) and invoices that carry them.

// Writes the bytes as a QR symbol (byte mode, error correction M) into a
// PNG file; false when qrencode could not make it.
inline bool writeQrPng(const QByteArray &payload, const QString &path)
{
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"), {QStringLiteral("-8"), QStringLiteral("-l"),
                                                QStringLiteral("M"), QStringLiteral("-o"), path});
    qrencode.write(payload);
    qrencode.closeWriteChannel();
    return qrencode.waitForFinished(30000) && qrencode.exitStatus() == QProcess::NormalExit &&
           qrencode.exitCode() == 0;
}

// An A4 PDF of `pages` pages with the picture printed 2 cm wide near the
// top right of page `codePage` (0-based; -1: on none), some text on each.
inline void writeInvoicePdf(const QString &path, const QImage &code, int pages, int codePage)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    const int twoCm = qRound(2 / 2.54 * 300);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QRect(100, 100, 1800, 100),
                         QStringLiteral("Счет на оплату № 15 от 1 декабря 2026 г."));
        if (page == codePage)
            painter.drawImage(QRect(1900, 300, twoCm, twoCm), code);
    }
}
