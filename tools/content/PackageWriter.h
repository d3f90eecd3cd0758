#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

struct PackageOptions {
    QString dataDir;        // the data folder to pack
    QString outPath;        // the package; its signature goes to outPath + ".sig"
    QString secretKeyFile;  // 128 hex digits: the libsodium Ed25519 secret key
    QString stubPath;       // the self-extracting stub executable
    QString expectedPublicKeyHex;  // when set, the secret key must belong to it
};

// Writes the self-extracting content package (stub + gzip-compressed tar of
// every file below dataDir + trailer) and its detached Ed25519 signature.
bool WritePackage(const PackageOptions& options, QString* error);

// Writes a new key pair as hex text files.
bool WriteKeyPair(const QString& secretKeyFile, const QString& publicKeyFile, QString* error);
// Reads a secret key file; its public half in *publicKey when given.
bool ReadSecretKey(const QString& path, QByteArray* secretKey, QByteArray* publicKey, QString* error);
// Signs a whole file into file + ".sig" (64 raw bytes).
bool SignFile(const QString& path, const QByteArray& secretKey, QString* error);
// The archive (gzip-compressed tar) of every file below a data folder, names
// relative to it; refused when the folder holds no content data.
bool WriteArchive(const QString& dataDir, QByteArray* archive, QString* error);
// More files, from memory, packed after the others in the given order.
struct ExtraEntry {
    QString path;
    QByteArray bytes;
};
// The archive of the given files, relative to folder, in the given order.
// Executable files are packed as 0755, all others as 0644.
bool WriteFilesArchive(const QString& folder, const QStringList& files, QByteArray* archive, QString* error,
                       const QList<ExtraEntry>& extras = {});

// Writes a program package: the archive of an install tree (bin/varnelo
// must be in it) with its manifest (the content manifest's format: hash,
// size and path of every file) and the plain list of its files that
// updaters installed before the manifest read, as outPath, signed into
// outPath + ".sig" like a content package.
bool WriteProgramPackage(const QString& installTree, const QString& outPath, const QString& secretKeyFile,
                         const QString& expectedPublicKeyHex, QString* error);
// The stub with the archive and the trailer appended.
QByteArray SelfExtracting(const QByteArray& stub, const QByteArray& archive);
