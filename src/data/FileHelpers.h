#pragma once
#include <QString>

bool CheckFileExists(const QString& path);
bool CheckFolderExists(const QString& path);

// Content names (sounds, rule pages) come from the content database and are
// untrusted: a name must not lead out of the folder it belongs to.
//
// The path of name + extension directly inside folder, or an empty text when
// the name holds a path separator, "..", a NUL, or the file resolves (through
// a link) outside the folder. Callers treat an empty path as a missing file.
QString FileInsideFolder(const QString& folder, const QString& name, const QString& extension);
// Whether path lies inside folder once links are resolved. A path that does
// not exist is judged by its cleaned text, so a missing file stays missing
// rather than forbidden.
bool ResolvesInsideFolder(const QString& path, const QString& folder);
