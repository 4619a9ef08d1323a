#pragma once

#include "data/AppError.h"

#include <QByteArray>
#include <QString>

// Signatures of what the update server hands out: the program file and every
// database package carry an Ed25519 signature by the maker's key. The program
// holds only the public key (the setting `update.publickey`); the private key
// stays with whoever publishes updates.

class SignatureError : public AppError
{
public:
    using AppError::AppError;
};

// The public key updates are checked against: the setting `update.publickey`,
// else the maker's key. Base64 of the 32 raw key bytes, or a PEM public key.
QString UpdatePublicKey();

// Whether signature (raw 64 bytes, or base64 of them) is a valid Ed25519
// signature of data by publicKey (as UpdatePublicKey). A malformed key or
// signature gives false; never throws.
bool VerifyUpdateSignature(const QString &publicKey, const QByteArray &data,
                           const QString &signatureBase64);

// Signs data with an Ed25519 private key in PEM (PKCS#8, as
// "openssl genpkey -algorithm ed25519" writes it); returns base64 of the
// signature. For the publishing side (the simulator, tests). Throws
// SignatureError for a key that is not an Ed25519 private key.
QString SignUpdateData(const QByteArray &privateKeyPem, const QByteArray &data);
// A new Ed25519 private key in PEM, for a publisher that has none (the demo's
// bank). Throws SignatureError.
QByteArray GenerateSigningKeyPem();
// Base64 of the raw public key of a PEM private key. Throws SignatureError.
QString PublicKeyOfPrivateKey(const QByteArray &privateKeyPem);

// What the program file's signature covers: its build number and its bytes,
// so an older signed build cannot be served as a newer one.
QByteArray ProgramSignedBytes(const QString &build, const QByteArray &data);
// What a package's signature covers: its attributes and its decoded data, so
// a signed package cannot be replayed under another uid, type or name.
QByteArray PackageSignedBytes(const QString &uid, const QString &name, const QString &dbver,
                              const QString &datatype, const QString &file, const QByteArray &data);
