/*
 * Checks that a file's permission bits are exactly owner read and write, as these tests require of
 * the key file and the signature container.
 */
#pragma once

#include <QFile>
#include <QString>

// Mode 0600: read and write for the owner, nothing for anyone else.
inline bool ownerOnly(const QString &path)
{
    const QFileDevice::Permissions p = QFile::permissions(path);
    // Owner execute is in this mask too, so a file with mode 0700 fails the check.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther |
                                            QFileDevice::ExeOwner;
    return !(p & others) && (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner);
}
