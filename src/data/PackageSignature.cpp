/*
 * Verifies detached Ed25519 signatures over content packages with OpenSSL. Each public entry point
 * first settles on a key (the built-in one decoded from a hex build value, or one the caller
 * passes) and on the signed bytes (read from the package file, or passed in). All of them then go
 * through VerifyWithKey. It checks the key length, reads exactly 64 signature bytes and runs a
 * one-shot EVP verification. Every failure returns false through Fail, with a message left in
 * error.
 */
#include "PackageSignature.h"

#include "BuildConfig.h"
#include "app/Failure.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace {

// Raw Ed25519 key and signature sizes; VerifyWithKey rejects any other length before OpenSSL sees
// the data.
constexpr qsizetype kPublicKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

// The detached signature of signaturePath over bytes, checked with
// publicKey; mismatch is the reason given when they do not match.
// Standard Ed25519, as the package builder signs; OpenSSL checks it in
// about two thirds of the time the builder's library takes, and the
// check is most of the wait between a finished download and the unpack.
bool VerifyWithKey(const QByteArray& bytes, const QString& signaturePath, const QByteArray& publicKey,
                   const QString& mismatch, QString* error)
{
    // An empty key from BuiltInPackagePublicKey (a malformed build value) fails here, so such a
    // build verifies nothing at all.
    if (publicKey.size() != kPublicKeyBytes)
        return Fail(error, QStringLiteral("no valid public key for content packages"));

    QFile sigFile(signaturePath);
    if (!sigFile.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("no signature file %1").arg(sigFile.fileName()));
    // Asks for one byte more than a signature so that a longer file is caught: a 65-byte file
    // reads 65 and fails, a 63-byte file reads 63 and fails, and only an exact 64 passes.
    const QByteArray signature = sigFile.read(kSignatureBytes + 1);
    if (signature.size() != kSignatureBytes)
        return Fail(error, QStringLiteral("signature file %1 is not %2 bytes")
                               .arg(sigFile.fileName())
                               .arg(kSignatureBytes));
    // The free functions act as deleters, so the key and the context are released on every return
    // below, failures included.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), size_t(publicKey.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest, library context and engine arguments are null, and
    // the message must go to the one-shot EVP_DigestVerify below rather than to update calls.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Fail(error, QStringLiteral("the signature library cannot start"));
    // One detached signature over the whole file.
    if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                         reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()))
        != 1) {
        // Empties OpenSSL's per-thread error queue from the failed verify so it does not carry
        // over to later OpenSSL calls on this thread.
        ERR_clear_error();
        return Fail(error, mismatch);
    }
    return true;
}

} // namespace

QByteArray BuiltInPackagePublicKey()
{
    // QByteArray::fromHex skips characters that are not hex digits, so only the length check
    // catches a malformed value: 64 hex digits give 32 bytes, while 62 give 31 and an empty key is
    // returned.
    const QByteArray key = QByteArray::fromHex(QByteArrayLiteral(VARNELO_PACKAGE_PUBLIC_KEY));
    return key.size() == kPublicKeyBytes ? key : QByteArray();
}

bool VerifyPackageSignature(const QString& packagePath, QString* error)
{
    // Any key other than 32 bytes, including the empty one from a malformed build value, ends as
    // the "no valid public key" failure.
    return VerifyPackageSignatureWithKey(packagePath, BuiltInPackagePublicKey(), error);
}

bool VerifyPackageSignatureWithKey(const QString& packagePath, const QByteArray& publicKey, QString* error)
{
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("cannot read package %1").arg(packagePath));
    // The whole package is held in memory because the one-shot Ed25519 verify needs the complete
    // message at once.
    const QByteArray bytes = package.readAll();
    // readAll has no failure result of its own; error() tells a failed read from a package that is
    // simply empty.
    if (package.error() != QFileDevice::NoError)
        return Fail(error, QStringLiteral("cannot read package %1").arg(packagePath));
    // The signature is looked for beside the package, at its path with ".sig" appended.
    return VerifyWithKey(bytes, packagePath + QStringLiteral(".sig"), publicKey,
                         QStringLiteral("package %1 does not match its signature").arg(packagePath), error);
}

bool VerifySignedBytes(const QByteArray& bytes, const QString& signatureFile, QString* error)
{
    // No file is read here: the caller's bytes are what gets checked, against a signature file at
    // any path.
    return VerifyWithKey(bytes, signatureFile, BuiltInPackagePublicKey(),
                         QStringLiteral("the package does not match its signature %1").arg(signatureFile), error);
}
