#pragma once
#include <QByteArray>
#include <QString>

// What tells one state of a file from another without reading it: its
// identity, size, and the times of its last change of content and of its
// entry (any write, rename or replacement moves the latter), to the
// nanosecond where the system keeps them. Empty when the file is missing.
QByteArray FileStamp(const QString& path);
