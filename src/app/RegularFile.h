#pragma once
#include <QString>

class QFile;

// Files of the data folder may have been replaced by anything: a FIFO or a
// device would block an open or a read for ever, before any window appears.
// Opens path for reading into file only when it is a regular file (links
// followed), without ever blocking on the open; false otherwise.
bool OpenRegularFile(QFile& file, const QString& path);
// Whether path is a regular file right now, asked without blocking. For files
// another library opens itself (SQLite, a copy).
bool IsRegularFile(const QString& path);
// The number of hard links to the file at path (links followed); 0 when it
// cannot be asked.
quint64 HardLinkCount(const QString& path);
