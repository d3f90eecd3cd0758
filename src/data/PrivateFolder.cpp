/*
 * File-system primitives for keeping per-user folders private, plus an exclusive process lock. On
 * POSIX, InspectFolder uses lstat and compares the owner with the effective user and the group and
 * other write bits. UserLockFolder, RemoveTree and RenameFolder build on it. On Windows the checks
 * reduce to type and link tests, and exchanging folders is reported as not supported.
 * ExclusiveFileLock wraps QLockFile on Windows and flock elsewhere; the POSIX holder deletes its
 * file on the way out, and tryLock re-checks the path so it copes with that deletion.
 */
#include "PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QLockFile>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Bytes for direct system calls: native separators first, then the file-name encoding Qt uses for
// this platform.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

QString RandomTail()
{
    // sizeof kChars - 1 leaves out the terminating NUL, so bounded picks among 62 characters; six
    // picks give about 5.7e10 tails.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail;
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return tail;
}
}

#ifdef Q_OS_WIN

// Windows keeps per-user folders private through their access lists; there is
// no owner or mode to check here.
FolderState InspectFolder(const QString& path)
{
    const QFileInfo info(path);
    // Tested before exists(), which follows links, so a link whose target is gone reads as Link
    // rather than Missing.
    if (info.isSymLink() || info.isJunction())
        return FolderState::Link;
    if (!info.exists())
        return FolderState::Missing;
    return info.isDir() ? FolderState::Private : FolderState::NotAFolder;
}

bool IsPrivateFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

bool IsOpenWithoutSticky(const QString&)
{
    // Windows has no sticky-bit rule to check, so no folder is reported as open without it.
    return false;
}

bool MakePrivateFolder(const QString& path)
{
    // mkdir fails when anything is already at the path, which keeps the false-when-present rule of
    // the POSIX version.
    return QDir().mkdir(path);
}

QString UserLockFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

ExchangeResult ExchangeFolders(const QString&, const QString&, QString*)
{
    // Callers always take the two-rename path on Windows.
    return ExchangeResult::NotSupported;
}

struct ExclusiveFileLock::Impl {
    std::unique_ptr<QLockFile> lock;
};

ExclusiveFileLock::ExclusiveFileLock() : m_impl(std::make_unique<Impl>()) {}
ExclusiveFileLock::~ExclusiveFileLock() = default;

ExclusiveFileLock::Result ExclusiveFileLock::tryLock(const QString& path)
{
    // Assigning a fresh QLockFile destroys the previous one, which releases whatever lock it held.
    m_impl->lock = std::make_unique<QLockFile>(path);
    if (m_impl->lock->tryLock(0))
        return Locked;
    // A zero timeout returns at once; only LockFailedError means another process holds it, and any
    // other error, such as no rights, maps to Unavailable.
    return m_impl->lock->error() == QLockFile::LockFailedError ? HeldElsewhere : Unavailable;
}

#else

FolderState InspectFolder(const QString& path)
{
    struct stat st {};
    if (lstat(Native(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FolderState::Missing : FolderState::NotAFolder;
    if (S_ISLNK(st.st_mode))
        return FolderState::Link;
    if (!S_ISDIR(st.st_mode))
        return FolderState::NotAFolder;
    if (st.st_uid != geteuid())
        return FolderState::OtherOwner;
    // Only write bits matter, so read and search rights for others still count as Private: 0755
    // gives Private, 0775 gives OpenToOthers.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return FolderState::OpenToOthers;
    return FolderState::Private;
}

bool IsPrivateFile(const QString& path)
{
    struct stat st {};
    // The same owner and write rules as InspectFolder, applied to a regular file; a link, even one
    // to a private file, is false.
    return lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
           && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

bool IsOpenWithoutSticky(const QString& path)
{
    struct stat st {};
    // Uses stat, which follows a link. For example, a mode of 1777 gives false because the sticky
    // bit is set, and 0777 gives true.
    return stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH))
           && !(st.st_mode & S_ISVTX);
}

bool MakePrivateFolder(const QString& path)
{
    const QByteArray native = Native(path);
    // mkdir fails with EEXIST when anything, a link included, already occupies the path, so an
    // existing entry is never taken over.
    if (mkdir(native.constData(), 0700) != 0)
        return false;
    // The umask may only take rights away, but be exact about it.
    return chmod(native.constData(), 0700) == 0;
}

ExchangeResult ExchangeFolders(const QString& a, const QString& b, QString* error)
{
    // RENAME_EXCHANGE swaps both names in one atomic step and fails when either is missing.
    if (renameat2(AT_FDCWD, Native(a).constData(), AT_FDCWD, Native(b).constData(), RENAME_EXCHANGE) == 0)
        return ExchangeResult::Exchanged;
    // errno is saved before the message is built, since strerror and the QString work may change
    // it, and restored for the caller afterwards.
    const int e = errno;
    if (error)
        *error = QStringLiteral("cannot exchange %1 and %2: %3").arg(a, b, QString::fromLocal8Bit(std::strerror(e)));
    errno = e;
    // These codes mean the kernel or the file system lacks the exchange and nothing moved; any
    // other code is a real failure.
    return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP ? ExchangeResult::NotSupported : ExchangeResult::Failed;
}

QString UserLockFolder()
{
    // Built from the effective user id, for example /run/user/1000 for uid 1000, and taken only if
    // InspectFolder finds it Private.
    const QString runtime = QStringLiteral("/run/user/%1").arg(geteuid());
    if (InspectFolder(runtime) == FolderState::Private)
        return runtime;
    // The home folder comes from the user database, not from HOME.
    const struct passwd* pw = getpwuid(geteuid());
    if (pw == nullptr || pw->pw_dir == nullptr || *pw->pw_dir == '\0')
        return QString();
    const QString home = QFile::decodeName(pw->pw_dir);
    const QString cache = home + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/varnelo-locks");
    // .cache is created first because MakePrivateFolder needs an existing parent; an existing
    // .cache is left as it is, and the creation results are ignored because the final inspection
    // alone decides.
    if (InspectFolder(cache) == FolderState::Missing)
        MakePrivateFolder(cache);
    if (InspectFolder(folder) == FolderState::Missing)
        MakePrivateFolder(folder);
    // A link, a folder of another owner, or one open to others gives an empty result rather than a
    // place to lock in.
    return InspectFolder(folder) == FolderState::Private ? folder : QString();
}

struct ExclusiveFileLock::Impl {
    int fd = -1;
    QByteArray path;
};

ExclusiveFileLock::ExclusiveFileLock() : m_impl(std::make_unique<Impl>()) {}

ExclusiveFileLock::~ExclusiveFileLock()
{
    // A negative fd means tryLock never succeeded, so there is no file to remove and no lock to
    // release.
    if (m_impl->fd < 0)
        return;
    // Removed while still held, so that nobody can lock the file that is
    // about to disappear; a copy that opened it just before sees that its
    // file is no longer the one at the path and starts over.
    unlink(m_impl->path.constData());
    // Closing the descriptor releases the flock.
    close(m_impl->fd);
}

ExclusiveFileLock::Result ExclusiveFileLock::tryLock(const QString& path)
{
    const QByteArray native = Native(path);
    // Ten rounds bound the retries when the file keeps being replaced between the open and the
    // identity check.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // O_NOFOLLOW makes a link at the path fail the open, which gives Unavailable. O_CREAT with
        // mode 0600 makes a new file private to the user. O_CLOEXEC keeps started programs from
        // inheriting the descriptor and with it the lock.
        const int fd = open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return Unavailable;
        // LOCK_NB makes flock return at once; EWOULDBLOCK is the only sign that another holder has
        // it.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            close(fd);
            return held ? HeldElsewhere : Unavailable;
        }
        struct stat opened {}, atPath {};
        // The lock counts only if the locked file is still the one at the path (same device and
        // inode). If a holder unlinked it in between, this lock is on an orphan, so the loop opens
        // the path again.
        if (fstat(fd, &opened) != 0 || lstat(native.constData(), &atPath) != 0 || opened.st_dev != atPath.st_dev
            || opened.st_ino != atPath.st_ino) {
            close(fd);
            continue;
        }
        // For whoever looks at the file: which process holds it.
        const QByteArray pid = QByteArray::number(qint64(getpid())) + '\n';
        // Truncating first keeps old digits from a longer pid from remaining; the write result is
        // dropped because the pid is only for reading.
        if (ftruncate(fd, 0) == 0)
            (void)!write(fd, pid.constData(), size_t(pid.size()));
        // Kept so the destructor can unlink the path and close the descriptor.
        m_impl->fd = fd;
        m_impl->path = native;
        return Locked;
    }
    // Reached only after ten rounds in which the file was replaced each time.
    return Unavailable;
}

#endif

QString MakePrivateSibling(const QString& path, const QString& tag)
{
    // MakePrivateFolder fails on an existing name, so a taken tail makes the loop try a new one.
    // For example, path "/d/words" with tag "new" gives something like "/d/words.new-aB3xYz".
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = path + QLatin1Char('.') + tag + QLatin1Char('-') + RandomTail();
        if (MakePrivateFolder(candidate))
            return candidate;
    }
    return QString();
}

bool RemoveTree(const QString& path)
{
    // Missing counts as already removed. A link or a non-folder is removed as one entry. Private,
    // OtherOwner and OpenToOthers folders are removed with everything below them.
    switch (InspectFolder(path)) {
    case FolderState::Missing:
        return true;
    case FolderState::Link:
    case FolderState::NotAFolder:
        return QFile::remove(path);
    default:
        // QDir removes links it meets inside, without following them.
        return QDir(path).removeRecursively();
    }
}

bool RenameFolder(const QString& from, const QString& to)
{
    // Any entry at the target, a link or a file included, refuses the rename.
    if (InspectFolder(to) != FolderState::Missing)
        return false;
    return QDir().rename(from, to);
}
