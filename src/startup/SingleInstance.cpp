#include "SingleInstance.h"

#include "app/AppValues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {
// The folder's path with links and "." / ".." resolved, also before it
// exists: the deepest existing ancestor is resolved and the rest appended.
QString CanonicalPath(const QString& path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    while (!existing.isEmpty()) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        const QFileInfo info(existing);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        const QString up = info.path();
        if (up == existing)
            break;
        existing = up;
    }
    return QDir::cleanPath(path);
}
} // namespace

QString SingleInstance::LockPathFor(const QString& dataFolder)
{
    const QByteArray key = QCryptographicHash::hash(CanonicalPath(dataFolder).toUtf8(), QCryptographicHash::Sha256)
                               .toHex()
                               .left(32);
    const QString folder = UserLockFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/varnelo-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

SingleInstance::SingleInstance()
{
    const QString path = LockPathFor(TempFolderFromEnvironment() + PathSep() + QStringLiteral("Varnelo"));
    if (path.isEmpty()) {
        // No private place for a lock: better one copy too many than none.
        m_acquired = true;
        return;
    }
    m_raiseSocketPath = path.chopped(int(qstrlen(".lock"))) + QStringLiteral(".sock");
    ExclusiveFileLock::Result r = m_lock.tryLock(path);
    if (r == ExclusiveFileLock::Unavailable) {
        // Something that is no lock file sits under the lock's name (a link,
        // a folder): it is in this user's own folder, so clear it and retry.
        RemoveTree(path);
        r = m_lock.tryLock(path);
    }
    // Only a living copy keeps this one from starting; a lock that cannot be
    // taken at all must not keep the learner out for good.
    m_acquired = r != ExclusiveFileLock::HeldElsewhere;
}
