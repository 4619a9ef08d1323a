#pragma once

// What every fuzz target shares: a Qt application object for the plugins
// (SQLite driver) and the input as text in either code page.
#include "data/Codepage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString fuzzText(const uint8_t *data, size_t size)
{
    return decodeUtf8OrCp1251(fuzzBytes(data, size));
}

inline void fuzzApplication()
{
    static int argc = 1;
    static char name[] = "taliron-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}
