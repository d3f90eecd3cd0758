#include "PackageSignature.h"

#include "BuildConfig.h"
#include "app/Failure.h"

#include <QFile>

#include <sodium.h>

namespace {

// The detached signature of signaturePath over bytes, checked with
// publicKey; mismatch is the reason given when they do not match.
bool VerifyWithKey(const QByteArray& bytes, const QString& signaturePath, const QByteArray& publicKey,
                   const QString& mismatch, QString* error)
{
    if (sodium_init() < 0)
        return Fail(error, QStringLiteral("the signature library cannot start"));
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return Fail(error, QStringLiteral("no valid public key for content packages"));

    QFile sigFile(signaturePath);
    if (!sigFile.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("no signature file %1").arg(sigFile.fileName()));
    const QByteArray signature = sigFile.read(crypto_sign_BYTES + 1);
    if (signature.size() != crypto_sign_BYTES)
        return Fail(error, QStringLiteral("signature file %1 is not %2 bytes")
                               .arg(sigFile.fileName())
                               .arg(crypto_sign_BYTES));
    // One detached signature over the whole file, as crypto_sign_detached made it.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    static_cast<unsigned long long>(bytes.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()))
        != 0)
        return Fail(error, mismatch);
    return true;
}

} // namespace

QByteArray BuiltInPackagePublicKey()
{
    const QByteArray key = QByteArray::fromHex(QByteArrayLiteral(VARNELO_PACKAGE_PUBLIC_KEY));
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

bool VerifyPackageSignature(const QString& packagePath, QString* error)
{
    return VerifyPackageSignatureWithKey(packagePath, BuiltInPackagePublicKey(), error);
}

bool VerifyPackageSignatureWithKey(const QString& packagePath, const QByteArray& publicKey, QString* error)
{
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("cannot read package %1").arg(packagePath));
    const QByteArray bytes = package.readAll();
    if (package.error() != QFileDevice::NoError)
        return Fail(error, QStringLiteral("cannot read package %1").arg(packagePath));
    return VerifyWithKey(bytes, packagePath + QStringLiteral(".sig"), publicKey,
                         QStringLiteral("package %1 does not match its signature").arg(packagePath), error);
}

bool VerifySignedBytes(const QByteArray& bytes, const QString& signatureFile, QString* error)
{
    return VerifyWithKey(bytes, signatureFile, BuiltInPackagePublicKey(),
                         QStringLiteral("the package does not match its signature %1").arg(signatureFile), error);
}
