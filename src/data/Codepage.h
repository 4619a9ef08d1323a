#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the code page of bank texts, 1C files and print templates.
// Characters the code page cannot hold are written as '?'.
QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);

// Decodes a file's bytes that may be UTF-8 (with or without a byte-order mark)
// or Windows-1251: valid UTF-8 holding non-ASCII text is taken as UTF-8.
QString decodeUtf8OrCp1251(const QByteArray &bytes);
