/*
 * Reads a package once and checks its signature over exactly those bytes. The bytes are then
 * either written into a new private file, in parallel with the check, or kept in memory. Both
 * entry points share ReadPackage, which clears the bytes when reading fails.
 */
#include "VerifiedCopy.h"

#include "PrivateFiles.h"
#include "app/Failure.h"
#include "data/PackageSignature.h"

#include <QFile>

#include <thread>

namespace {

bool ReadPackage(const QString& package, QByteArray* bytes, QString* error)
{
    QFile in(package);
    if (in.open(QIODevice::ReadOnly)) {
        *bytes = in.readAll();
        if (in.error() == QFileDevice::NoError)
            return true;
    }
    bytes->clear();
    return Fail(error, QStringLiteral("cannot read package %1").arg(package));
}

} // namespace

VerifiedCopyResult CopyVerifiedPackage(const QString& package, const QString& signatureFile, const QString& copy,
                                       bool executable, QString* error)
{
    QByteArray bytes;
    if (!ReadPackage(package, &bytes, error))
        return VerifiedCopyResult::Rejected;
    // The copy is written while the signature is checked: it sits in a
    // private folder, nothing runs it before the check has passed, and it
    // goes when the check fails.
    bool written = false;
    // The thread uses bytes and written by reference, so bytes must stay unchanged and written
    // unread until join.
    std::thread writer([&] { written = WriteNewFile(copy, bytes, executable); });
    const bool verified = VerifySignedBytes(bytes, signatureFile, error);
    writer.join();
    // A failed signature takes precedence over a failed write, so the result is Rejected, and any
    // copy already written is removed.
    if (!verified) {
        if (written)
            QFile::remove(copy);
        return VerifiedCopyResult::Rejected;
    }
    if (!written) {
        Fail(error, QStringLiteral("cannot copy the package to %1").arg(copy));
        return VerifiedCopyResult::NotWritten;
    }
    return VerifiedCopyResult::Copied;
}

VerifiedCopyResult ReadVerifiedPackage(const QString& package, const QString& signatureFile, QByteArray* bytes,
                                       QString* error)
{
    if (!ReadPackage(package, bytes, error))
        return VerifiedCopyResult::Rejected;
    if (VerifySignedBytes(*bytes, signatureFile, error))
        return VerifiedCopyResult::Copied;
    // Cleared so the caller keeps no bytes that failed verification.
    bytes->clear();
    return VerifiedCopyResult::Rejected;
}
