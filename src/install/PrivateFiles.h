#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// Files written where they must not meet anything planted: every new file is
// created exclusively (an entry already at the name, a link included, makes
// the creation fail instead of being opened or followed), and a file that
// replaces another is written beside it under a fresh name and renamed over
// it, which replaces a link rather than writing through it.

// Opens path as a new file for writing, readable and writable by its owner
// only (plus executable when asked). False when anything is at path.
bool OpenNewFile(QFile& file, const QString& path, bool executable = false);

// Opens a new file beside path, named path + ".part-" + random characters;
// its path, or empty when none could be made.
QString OpenNewSibling(QFile& file, const QString& path, bool executable = false);

// Copies from into a new file at to; false (nothing left at to) when to
// exists or the copy fails.
bool CopyToNewFile(const QString& from, const QString& to, bool executable = false);

// Writes bytes into a new file at path; false (nothing left at path) when
// path exists or the write fails.
bool WriteNewFile(const QString& path, const QByteArray& bytes, bool executable = false);

// Puts bytes at path, replacing what is there without following it.
bool ReplaceFileWith(const QString& path, const QByteArray& bytes);
// Puts a copy of from at to, replacing what is there without following it.
bool ReplaceFileWithCopy(const QString& from, const QString& to, bool executable = false);

// Renames from over to in one step (an entry at to is replaced, never followed).
bool RenameOver(const QString& from, const QString& to);
