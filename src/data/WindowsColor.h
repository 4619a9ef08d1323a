#pragma once

#include <QColor>

// A colour as stored by the installation (Color columns, print templates):
// a Windows colour value 0x00BBGGRR.
inline QColor ColorFromWindows(qint64 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
