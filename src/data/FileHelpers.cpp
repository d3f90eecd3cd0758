/*
 * Existence tests and containment checks for names read from the content database.
 * FileInsideFolder first rejects names whose text could step out of the folder. It then confirms
 * the result with ResolvesInsideFolder, which compares canonical paths, or cleaned absolute paths
 * when the file does not exist.
 */
#include "FileHelpers.h"

#include <QDir>
#include <QFileInfo>

bool CheckFileExists(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile();
}

bool CheckFolderExists(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isDir();
}

namespace {
QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
}

bool ResolvesInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString root = ResolvedPath(folder);
    const QString resolved = ResolvedPath(path);
    // Adding "/" stops "/a/sounds2/x" from passing for folder "/a/sounds", and the size test
    // rejects the folder itself.
    return resolved.startsWith(root + QLatin1Char('/')) && resolved.size() > root.size() + 1;
}

QString FileInsideFolder(const QString& folder, const QString& name, const QString& extension)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(u'\0')) || name.contains(QLatin1String("..")))
        return QString();
    const QString path = folder + QDir::separator() + name + extension;
    return ResolvesInsideFolder(path, folder) ? path : QString();
}
