#pragma once

#include "SourceDir.h"
#include <QString>
#include <QStringList>

#include <string>

// The seed folders of an installation made from this build: the source
// tree's db/seed and the generated seed of the build tree.
inline QStringList contentSeedFolders()
{
    return {QStringLiteral(TALIRON_SOURCE_DIR "/db/seed"),
            QStringLiteral(TALIRON_BINARY_DIR "/seed")};
}

// A UTF-16 literal as test output.
inline std::string u8(const char16_t *text)
{
    return QString::fromUtf16(text).toStdString();
}
