#pragma once

#include "data/AppError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text of the files exchanged with accounting programs (the 1C exchange
// file and the INI document file).

// A file that cannot be read, written or taken in: carries a Russian text
// naming the file and, where it applies, the line and the value.
class ExchangeFileError : public AppError
{
public:
    using AppError::AppError;
};

// The lines of a file's bytes (CR LF or LF end a line; a UTF-8 byte-order
// mark is dropped). Accounting programs write Windows-1251 or UTF-8, and the
// header's "Кодировка=" is not always true to the bytes, so each line is
// read as UTF-8 when it is valid UTF-8 and as Windows-1251 otherwise:
// Russian Windows-1251 text is practically never valid UTF-8. A file an
// editor saved half in each encoding reads right too.
QStringList DecodeExchangeLines(const QByteArray &bytes);

// Text as an accounting program reads it: Windows-1251 (characters it
// cannot hold become "?"), every line ending in CR LF.
QByteArray EncodeExchangeText(const QString &text);

// The whole file's bytes; throws ExchangeFileError naming the file.
QByteArray ReadExchangeFile(const QString &path);
// Writes the bytes in place of the file's contents; throws ExchangeFileError.
void WriteExchangeFile(const QString &path, const QByteArray &bytes);
