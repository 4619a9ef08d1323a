/*
 * Makes, stores and exports the RSA signature pair through OpenSSL. GenerateSignatureKey creates a
 * pair and writes it as PEM into the container through WritePrivateFile. ExportKeyBlocks reads
 * that PEM back and turns both halves into key blobs, and signatureBlock rewrites the algorithm id
 * in each to the signature value. PublicBlockOfPrivateBlock derives the public blob from a private
 * one in the same way. Failures are read from OpenSSL's per-thread error queue: KeyErrorName maps
 * the earliest code to a name, and takeLibraryErrorText empties the queue into text.
 */
#include "webbank/VrlKeyPair.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/proverr.h>
#include <openssl/rsa.h>

namespace {

// With these deleters, unique_ptr frees OpenSSL objects on every return and throw path, so no
// early exit leaks a BIO or a key.
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

constexpr int kKeyBits = 2048;
// ALG_ID of an RSA signature key (CALG_RSA_SIGN); the library writes the
// exchange key's 0xA400.
constexpr quint32 kSignatureAlgId = 0x2400;

QString takeLibraryErrorText()
{
    QString text;
    // ERR_get_error removes each code as it reads it, oldest first, so the loop empties the queue;
    // an empty queue gives an empty text.
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buffer);
    }
    return text;
}

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // QByteArray copies the bytes, so the result outlives the BIO; an empty BIO gives an empty
    // array.
    return size > 0 ? QByteArray(data, size) : QByteArray();
}

// The block as the library writes it, with the key's algorithm id set to
// that of a signature key (bytes 4..7 of the BLOBHEADER, little-endian).
QByteArray signatureBlock(const EVP_PKEY *key, bool privatePart)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return {};
    const int written =
        privatePart ? i2b_PrivateKey_bio(bio.get(), key) : i2b_PublicKey_bio(bio.get(), key);
    QByteArray block = written > 0 ? bioBytes(bio.get()) : QByteArray();
    // Fewer than 8 bytes means there is no complete header to patch, so the export counts as
    // failed.
    if (block.size() < 8)
        return {};
    // Writes 0x2400 low byte first, so bytes 4..7 become 00 24 00 00.
    for (int i = 0; i < 4; ++i)
        block[4 + i] = char((kSignatureAlgId >> (8 * i)) & 0xFF);
    return block;
}

KeyPtr readContainer(const QString &containerPath)
{
    QFile file(containerPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.readAll();
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    // No password callback is given. ERR_clear_error then drops any parse error, so it cannot
    // later be read as the cause of another failure.
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    ERR_clear_error();
    return key;
}

} // namespace

QString KeyContainerFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return folder;
}

QString KeyContainerPath()
{
    return KeyContainerFolder() + QLatin1Char('/') + QString::fromUtf16(kKeyContainerName);
}

void WritePrivateFile(const QString &path, const QByteArray &bytes)
{
    // A fresh file of ours with mode 0600 from its creation, renamed over the
    // old one: the secret is never readable by others, not even for a moment.
    const QString temporary = path + QStringLiteral(".new");
    // A leftover .new file from an earlier failed run would make the NewOnly open fail, so it is
    // removed first.
    QFile::remove(temporary);
    QFile file(temporary);
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(temporary);
        throw AppError(QStringLiteral("Не удалось записать файл ") + path, reason);
    }
    file.close();
    // QFile::rename does not replace an existing file, so the old file is removed before it.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw AppError(QStringLiteral("Не удалось записать файл ") + path);
    }
    QFile::setPermissions(path, owner);
}

void GenerateSignatureKey(const QString &containerPath)
{
    // The queue is emptied first so that ERR_peek_error below sees this generation's code. The
    // peek must come before takeLibraryErrorText, which drains the queue.
    ERR_clear_error();
    KeyPtr key(EVP_RSA_gen(kKeyBits));
    if (!key) {
        const unsigned long code = ERR_peek_error();
        const QString text = takeLibraryErrorText();
        throw KeyGenerationError(KeyErrorName(code), text);
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    // The PEM is written without a cipher or password, so the container holds the private key in
    // clear and relies on its 0600 mode.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
        const unsigned long code = ERR_peek_error();
        throw KeyGenerationError(KeyErrorName(code), takeLibraryErrorText());
    }
    try {
        WritePrivateFile(containerPath, bioBytes(bio.get()));
    } catch (const AppError &e) {
        // The container cannot be opened for the new pair.
        throw KeyGenerationError(QStringLiteral("ERROR_INVALID_HANDLE"),
                                 e.message() + QLatin1Char(' ') + e.detail());
    }
}

KeyBlocks ExportKeyBlocks(const QString &containerPath)
{
    const KeyPtr key = readContainer(containerPath);
    if (!key)
        return {};
    // The private block is made first, then the public one from the same key. If either is empty
    // the caller gets two empty blocks, never just one.
    KeyBlocks blocks{signatureBlock(key.get(), true), signatureBlock(key.get(), false)};
    ERR_clear_error();
    if (blocks.privateBlock.isEmpty() || blocks.publicBlock.isEmpty())
        return {};
    return blocks;
}

QByteArray PublicBlockOfPrivateBlock(const QByteArray &privateBlock)
{
    BioPtr bio(BIO_new_mem_buf(privateBlock.constData(), int(privateBlock.size())));
    // The private block is parsed back into a key, so the public block gets the same rewritten
    // algorithm id as one from ExportKeyBlocks.
    const KeyPtr key(bio ? b2i_PrivateKey_bio(bio.get()) : nullptr);
    const QByteArray block = key ? signatureBlock(key.get(), false) : QByteArray();
    ERR_clear_error();
    return block;
}

QString KeyErrorName(unsigned long libraryError)
{
    if (libraryError == 0)
        return QStringLiteral("Unknown error");
    const int library = ERR_GET_LIB(libraryError);
    const int reason = ERR_GET_REASON(libraryError);
    // Generic reasons are tested before library-specific ones, so an invalid argument from any
    // library gives ERROR_INVALID_PARAMETER. An RSA key-size-too-small code gives NTE_BAD_FLAGS,
    // and any code not matched here gives NTE_FAIL.
    if (reason == ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT) ||
        reason == ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER))
        return QStringLiteral("ERROR_INVALID_PARAMETER");
    if (reason == ERR_GET_REASON(ERR_R_UNSUPPORTED) ||
        reason == ERR_GET_REASON(ERR_R_FETCH_FAILED) ||
        (library == ERR_LIB_EVP && reason == EVP_R_UNSUPPORTED_ALGORITHM))
        return QStringLiteral("NTE_BAD_ALGID");
    // The key length travels in the flags of the platform's call.
    if ((library == ERR_LIB_RSA &&
         (reason == RSA_R_KEY_SIZE_TOO_SMALL || reason == RSA_R_KEY_PRIME_NUM_INVALID)) ||
        (library == ERR_LIB_PROV && reason == PROV_R_KEY_SIZE_TOO_SMALL))
        return QStringLiteral("NTE_BAD_FLAGS");
    return QStringLiteral("NTE_FAIL");
}
