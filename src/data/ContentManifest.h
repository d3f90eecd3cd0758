#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Every package carries a manifest: one line per file of the data folder (or
// of the installation, for a program package) with its SHA-256, its size and
// its path. It travels inside the signed
// archive, so after an unpack the program can tell a complete folder from one
// that an interrupted or misbehaving unpacker left half written.
namespace content_manifest {

// The manifest's name inside the package and the data folder.
inline constexpr const char* kFileName = "vrndata.manifest";
// Written by the program, never packed: the SHA-256 of the manifest the folder
// was checked against. Its presence says the folder is complete.
inline constexpr const char* kCompleteMark = "vrndata.complete";
// Written by the program, never packed: what the last database check of the
// folder saw, so a start that finds the same skips reading it again.
inline constexpr const char* kCheckedRecord = "vrndata.checked";

struct Entry {
    QString path;        // relative, "/"-separated
    qint64 size = 0;
    QByteArray sha256;   // 32 raw bytes
};

// The manifest of every plain file below folder (the manifest and the mark
// themselves excepted). False with *error on a file that is not plain or
// cannot be read.
bool Describe(const QString& folder, QList<Entry>* entries, QString* error);
// The manifest text: entries sorted by path.
QByteArray Text(QList<Entry> entries);
// Parses a manifest; refuses paths that are absolute, hold "..", "\" or
// control characters, and duplicates.
bool Parse(const QByteArray& text, QList<Entry>* entries, QString* error);
// True when folder holds exactly the files the manifest names (plus the
// manifest), plain files with the stated sizes and hashes. A program
// package keeps its manifest at its own place (manifestPath, relative).
bool Check(const QString& folder, const QByteArray& manifestText, QString* error,
           const QString& manifestPath = QLatin1String(kFileName));
// The value of the complete mark for a manifest: its SHA-256 in hex.
QByteArray MarkFor(const QByteArray& manifestText);

} // namespace content_manifest
