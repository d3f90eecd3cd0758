/*
 * Turns a file's metadata into one comparable line, so that comparing it with a stamp taken
 * earlier shows whether the file changed, without reading the file.
 */
#include "FileStamp.h"

#include <QFile>
#include <QFileInfo>
#include <QDateTime>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

QByteArray FileStamp(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    // Without a device or inode number, this stamp is the size plus both change times in
    // milliseconds.
    return QByteArray::number(info.size()) + ' '
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' '
           + QByteArray::number(info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch());
#else
    struct stat st {};
    // lstat stamps a link itself, not its target; any failure gives the empty stamp.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
           + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.'
           + QByteArray::number(qint64(st.st_ctim.tv_nsec));
#endif
}
