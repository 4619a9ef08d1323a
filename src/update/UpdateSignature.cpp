/*
 * Checks and produces Ed25519 signatures for update files with OpenSSL. The public key can be
 * base64 of the 32 raw bytes or a PEM key, while signing takes a PEM private key; OpenSSL objects
 * are held in unique_ptr with deleters that call the library's free functions. The
 * ProgramSignedBytes and PackageSignedBytes helpers build the exact byte strings that get signed
 * and verified, so the signing side and the checking side must both go through them.
 */
#include "update/UpdateSignature.h"

#include "data/Settings.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <memory>

namespace {

// The maker's public key; its private key never leaves the maker.
constexpr char kMakerPublicKey[] = "R1i/o8X2w8fVU79JJCn1pu89SMi6xJQOuGxlT4h5ffk=";
// Ed25519 public keys are 32 bytes and its signatures 64 bytes; inputs of any other length are
// rejected before OpenSSL sees them.
constexpr int kKeySize = 32;
constexpr int kSignatureSize = 64;

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Returns null for anything unusable: malformed base64, a wrong length, a PEM that does not parse,
// or a PEM key of another type.
KeyPtr readPublicKey(const QString &text)
{
    const QByteArray trimmed = text.trimmed().toLatin1();
    // A leading "-----BEGIN" picks the PEM path; anything else is treated as base64 of the raw
    // key.
    if (trimmed.startsWith("-----BEGIN")) {
        std::unique_ptr<BIO, BioFree> bio(
            BIO_new_mem_buf(trimmed.constData(), int(trimmed.size())));
        KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
        // A PEM key of another algorithm is refused, so only Ed25519 keys are used for checking.
        if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
            return nullptr;
        return key;
    }
    // Strict decoding fails on any character outside base64 instead of skipping it.
    const auto decoded =
        QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeySize)
        return nullptr;
    return KeyPtr(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char *>(decoded.decoded.constData()), kKeySize));
}

KeyPtr readPrivateKey(const QByteArray &pem)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // Unlike the public key reader, this one throws, for both an unparsable PEM and a key of
    // another type.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw SignatureError(QStringLiteral("Ключ подписи обновлений не является ключом Ed25519"));
    return key;
}

} // namespace

// The built-in key is passed as the fallback for when the setting gives no value.
QString UpdatePublicKey()
{
    return GetSettingNonEmpty(QStringLiteral("update.publickey"),
                              QString::fromLatin1(kMakerPublicKey));
}

// Every failure path returns false rather than throwing, so a bad key, a bad signature and a
// mismatch all look the same to the caller.
bool VerifyUpdateSignature(const QString &publicKey, const QByteArray &data,
                           const QString &signatureBase64)
{
    const KeyPtr key = readPublicKey(publicKey);
    const auto signature = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!key || !signature || signature.decoded.size() != kSignatureSize)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the digest argument is null and the check is the
    // one-shot EVP_DigestVerify over the whole data.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a return of 1 means valid; OpenSSL returns 0 for a mismatch and a negative value for
    // errors.
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char *>(signature.decoded.constData()),
                            size_t(signature.decoded.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size())) == 1;
}

QString SignUpdateData(const QByteArray &privateKeyPem, const QByteArray &data)
{
    const KeyPtr key = readPrivateKey(privateKeyPem);
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // length goes in as the buffer size and comes back as the number of bytes written.
    QByteArray signature(kSignatureSize, '\0');
    size_t length = size_t(signature.size());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) != 1)
        throw SignatureError(QStringLiteral("Не удалось подписать обновление"));
    // The buffer is cut to the length OpenSSL reports, which is 64 for Ed25519.
    signature.truncate(qsizetype(length));
    return QString::fromLatin1(signature.toBase64());
}

QByteArray GenerateSigningKeyPem()
{
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // The PEM is written with no cipher, so the private key comes out unencrypted.
    if (!key || !bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw SignatureError(QStringLiteral("Не удалось создать ключ подписи обновлений"));
    // BIO_get_mem_data points into the BIO's own buffer; the QByteArray constructor copies it
    // before the BIO is freed.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

QString PublicKeyOfPrivateKey(const QByteArray &privateKeyPem)
{
    // The raw public key comes out as 32 bytes in base64, the form readPublicKey accepts on its
    // non-PEM path.
    const KeyPtr key = readPrivateKey(privateKeyPem);
    QByteArray raw(kKeySize, '\0');
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()),
                                    &length) != 1)
        throw SignatureError(QStringLiteral("Не удалось прочитать открытый ключ"));
    return QString::fromLatin1(raw.left(qsizetype(length)).toBase64());
}

// For build "1234" the signed bytes are "taliron-program\n1234\n" followed by the file's bytes.
// The prefix differs from the package one, so a signature over one kind never checks as the other.
QByteArray ProgramSignedBytes(const QString &build, const QByteArray &data)
{
    return "taliron-program\n" + build.toUtf8() + '\n' + data;
}

QByteArray PackageSignedBytes(const QString &uid, const QString &name, const QString &dbver,
                              const QString &datatype, const QString &file, const QByteArray &data)
{
    // Each of the five attributes is UTF-8 followed by a newline, in the fixed order uid, name,
    // dbver, datatype, file, and the decoded data comes last.
    QByteArray bytes = "taliron-package\n";
    for (const QString &part : {uid, name, dbver, datatype, file})
        bytes += part.toUtf8() + '\n';
    return bytes + data;
}
