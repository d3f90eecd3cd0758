#pragma once
#include <QByteArray>
#include <QString>

// The first step of every install: a package is read once, its detached
// signature is checked over exactly the bytes read, and those bytes are
// written into a new private file. What is later run or unpacked is that
// file: what was verified, whatever the package's own path holds meanwhile.
enum class VerifiedCopyResult {
    Copied,    // the copy holds the verified package
    Rejected,  // the package (or its signature) is missing, unreadable or does not verify
    NotWritten // verified, but the copy could not be made
};

// signatureFile: 64 raw bytes, checked with the built-in key. The copy is
// created exclusively (nothing already at copy is used) and readable by its
// owner only, executable when asked; it is left only on Copied. The reason
// of a failure goes to *error.
VerifiedCopyResult CopyVerifiedPackage(const QString& package, const QString& signatureFile, const QString& copy,
                                       bool executable, QString* error = nullptr);
// The same check, with the verified bytes kept in memory (*bytes) instead of
// written: for a package the program unpacks itself, memory is the private
// place, and nothing of it is written below TMP a second time. Copied or
// Rejected.
VerifiedCopyResult ReadVerifiedPackage(const QString& package, const QString& signatureFile, QByteArray* bytes,
                                       QString* error = nullptr);
