#pragma once

#include "data/AppError.h"

#include <QByteArray>
#include <QString>

// The internet-bank signature key pair of the current user: a 2048-bit RSA
// pair kept in a per-user container file, exported in the PRIVATEKEYBLOB and
// PUBLICKEYBLOB layouts the bank reads (a signature key: aiKeyAlg 0x2400).

// Key generation failed; name() is the error name shown after
// "Ошибка создания ключа подписи: ", detail() the library's text.
class KeyGenerationError : public AppError
{
public:
    KeyGenerationError(const QString &name, const QString &detail)
        : AppError(QStringLiteral("Ошибка создания ключа подписи: ") + name, detail), m_name(name)
    {
    }
    QString name() const { return m_name; }

private:
    QString m_name;
};

// The fixed name of the container.
inline constexpr char16_t kKeyContainerName[] = u"DSTZJZK_1_25";

// The program's per-user data folder (created when missing) and the
// container file in it.
QString KeyContainerFolder();
QString KeyContainerPath();

// Writes bytes to path with mode 0600, replacing the file in one step (a
// failed write leaves the old file as it was). Throws AppError.
void WritePrivateFile(const QString &path, const QByteArray &bytes);

// Generates a new exportable 2048-bit signature pair and stores it in the
// container file (mode 0600), replacing the pair there. Throws
// KeyGenerationError.
void GenerateSignatureKey(const QString &containerPath = KeyContainerPath());

// The pair of the container exported as blocks; both empty when the
// container cannot be read or an export fails.
struct KeyBlocks
{
    QByteArray privateBlock; // PRIVATEKEYBLOB, not encrypted
    QByteArray publicBlock;  // PUBLICKEYBLOB, 276 bytes for 2048 bits
};
KeyBlocks ExportKeyBlocks(const QString &containerPath = KeyContainerPath());

// The PUBLICKEYBLOB of the pair held in a PRIVATEKEYBLOB; empty when the
// block cannot be read.
QByteArray PublicBlockOfPrivateBlock(const QByteArray &privateBlock);

// The error name for a library error code of a failed generation:
// "ERROR_INVALID_PARAMETER", "NTE_BAD_ALGID", "NTE_BAD_FLAGS", "NTE_FAIL" or
// "Unknown error" (code 0: the library gave no reason).
QString KeyErrorName(unsigned long libraryError);
