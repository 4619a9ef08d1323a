#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

// The text of a PDF file as pdftotext reads it, blanks and line ends folded
// to one blank, so a wrapped line still reads as one sentence.
inline QString PdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput())
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}
