#pragma once
// For tests that make their own signed packages: files read and written
// whole, and detached signatures made with the demo key the development
// build trusts, as the package builder makes them (libsodium: a test that
// includes this links PkgConfig::SODIUM).
#include "data/PackageSignature.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sodium.h>

// Writes bytes to path, making the folders above it.
inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The demo secret key (64 bytes), or empty when this build does not trust
// it (a build with a deployment key): such a test skips.
inline QByteArray DemoSecretKey()
{
    QFile f(QStringLiteral(VARNELO_SOURCE_DIR "/content/keys/demo-secret.key"));
    const QByteArray key = f.open(QIODevice::ReadOnly) ? QByteArray::fromHex(f.readAll().trimmed()) : QByteArray();
    if (sodium_init() < 0 || key.size() != crypto_sign_SECRETKEYBYTES
        || key.right(crypto_sign_PUBLICKEYBYTES) != BuiltInPackagePublicKey())
        return QByteArray();
    return key;
}

// The detached signature of bytes (64 raw bytes).
inline QByteArray SignDetached(const QByteArray& bytes, const QByteArray& secretKey)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.constData()), quint64(bytes.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}
