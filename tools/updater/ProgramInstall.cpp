/*
 * Replaces a program installation folder as a whole with a freshly unpacked one and can put the
 * old one back. PlacesFor derives the root from the bin folder plus two sibling folders,
 * root.update-new for staging and root.update-old for the previous installation. WhyNotReplaceable
 * decides whether a whole-folder swap is allowed, Recover clears what an interrupted run left,
 * UnpackToStaging and CheckStaging fill and verify staging, SwapIn brings staging in, and SwapBack
 * or DropPrevious ends the run. Swaps use an atomic renameat2 exchange where the file system
 * offers it and two renames otherwise.
 */
#include "ProgramInstall.h"

#include "ProgramPackage.h"

#include "app/FileVersion.h"
#include "app/VersionRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace program_install {

namespace {
// Always returns false so callers can write "return Fail(...)" or "ok || Fail(...)"; error may be
// null.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// System calls get the name in the file-system encoding that QFile::encodeName gives.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Asks the kernel with access(2) whether the real user may write; nothing is written.
bool Writable(const QString& path) { return ::access(Native(path).constData(), W_OK) == 0; }

// Every file below root, relative to it.
QStringList FilesBelow(const QString& root)
{
    QStringList files;
    const QDir base(root);
    // Hidden and system files are included so an unlisted dotfile also blocks the swap; only files
    // are returned, never folders.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    return files;
}

// One relative path per line, trimmed, empty lines skipped, duplicates merged by the set. A
// missing or unreadable list gives an empty set, which callers read as "not installed from a
// package".
QSet<QString> ManifestOf(const QString& root)
{
    QSet<QString> listed;
    QFile file(QDir(root).filePath(QString::fromLatin1(program_package::kFileList)));
    if (!file.open(QIODevice::ReadOnly))
        return listed;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            listed.insert(QString::fromUtf8(line.trimmed()));
    return listed;
}

// 0 when a and b have changed places in one step, else the error number.
int Exchange(const QString& a, const QString& b, QString* error)
{
    // RENAME_EXCHANGE swaps both names in one step, so root never stops existing during the swap.
    if (::renameat2(AT_FDCWD, Native(a).constData(), AT_FDCWD, Native(b).constData(), RENAME_EXCHANGE) == 0)
        return 0;
    // errno is saved before Fail, whose string work could overwrite it.
    const int e = errno;
    Fail(error, QStringLiteral("cannot exchange %1 and %2: %3").arg(a, b, QString::fromLocal8Bit(std::strerror(e))));
    return e;
}

// The file system cannot exchange two folders in one step.
bool NoExchange(int e) { return e == EINVAL || e == ENOSYS || e == ENOTSUP; }
} // namespace

// The program path inside an installation root: root/bin/varnelo.
QString ProgramIn(const QString& root) { return QDir(root).filePath(QStringLiteral("bin/varnelo")); }

// Only an app folder whose last part is bin counts, after cleanPath: "/x/app/bin/" gives root
// /x/app, staging /x/app.update-new and previous /x/app.update-old. Anything else returns empty
// Places, which WhyNotReplaceable refuses and Recover ignores.
Places PlacesFor(const QString& appFolder)
{
    Places p;
    const QFileInfo app(QDir::cleanPath(appFolder));
    if (app.fileName() != QLatin1String("bin"))
        return p;
    p.root = app.absolutePath();
    p.staging = p.root + QStringLiteral(".update-new");
    p.previous = p.root + QStringLiteral(".update-old");
    return p;
}

// An empty result means the swap may go ahead, otherwise the first reason found. Renaming root and
// creating its siblings needs write access to root's parent as well as to root and bin.
QString WhyNotReplaceable(const Places& places)
{
    if (places.root.isEmpty() || !QFileInfo(ProgramIn(places.root)).isFile())
        return QStringLiteral("the program is not in the bin folder of an installation");
    const QString parent = QFileInfo(places.root).absolutePath();
    for (const QString& folder : {places.root, parent, QDir(places.root).filePath(QStringLiteral("bin"))})
        if (!Writable(folder))
            return QStringLiteral("%1 cannot be changed by this user").arg(folder);
    // Only a folder that holds this program alone may be swapped as a whole:
    // the package's own list says which files are the program's.
    const QSet<QString> listed = ManifestOf(places.root);
    if (listed.isEmpty())
        return QStringLiteral("%1 was not installed from a program package").arg(places.root);
    // Every file on disk must be listed; listed names missing from disk do not block.
    for (const QString& file : FilesBelow(places.root))
        if (!listed.contains(file))
            return QStringLiteral("%1 holds %2, which is not part of the program").arg(places.root, file);
    return QString();
}

// Order matters: a moved-aside installation is first renamed back to root, staging is always
// removed, and previous is deleted only when root exists, so the only copy of the installation is
// never removed.
void Recover(const Places& places)
{
    if (places.root.isEmpty())
        return;
    // Only a two-step swap (on a file system without the atomic exchange)
    // can leave the installation moved aside.
    if (!QFileInfo::exists(places.root) && QFileInfo(places.previous).isDir())
        QDir().rename(places.previous, places.root);
    if (QFileInfo::exists(places.staging))
        QDir(places.staging).removeRecursively();
    if (QFileInfo::exists(places.previous) && QFileInfo::exists(places.root))
        QDir(places.previous).removeRecursively();
}

bool UnpackToStaging(const QString& package, const Places& places, std::vector<archive_unpack::Entry>* entries,
                     QString* error, const archive_unpack::Progress& progress)
{
    // A leftover staging folder is removed first so the unpack starts from an empty folder.
    if (QFileInfo::exists(places.staging) && !QDir(places.staging).removeRecursively())
        return Fail(error, QStringLiteral("cannot clear %1").arg(places.staging));
    const std::string path = Native(package).toStdString();
    // The lambda captures the encoded path by value, so the unpacker opens the package itself
    // whenever it calls it.
    const archive_unpack::OpenArchive open = [path](std::string* why) {
        return archive_unpack::OpenArchiveFile(path, why);
    };
    std::string why;
    // The staging folder is the updater's own and goes on a refusal: one pass.
    if (archive_unpack::Unpack(open, Native(places.staging).toStdString(), entries, &why, progress,
                               archive_unpack::Passes::CheckWhileWriting)
        != archive_unpack::kOk) {
        // On refusal the half-written staging folder goes, leaving no partial installation behind.
        QDir(places.staging).removeRecursively();
        return Fail(error, QString::fromStdString(why));
    }
    return true;
}

// Each archive entry must exist with the right kind and, for files, the exact size; then the
// package's file list must equal exactly the set of unpacked file paths, and the unpacked program
// must report the offered version.
bool CheckStaging(const Places& places, const std::vector<archive_unpack::Entry>& entries,
                  const QString& offeredVersion, QString* error)
{
    const QDir staging(places.staging);
    QSet<QString> packed;
    for (const archive_unpack::Entry& e : entries) {
        const QString rel = QString::fromStdString(e.path);
        const QFileInfo info(staging.filePath(rel));
        if (e.folder ? !info.isDir() : (!info.isFile() || info.size() != e.size))
            return Fail(error, QStringLiteral("%1 did not unpack whole").arg(rel));
        if (!e.folder)
            packed.insert(QDir::cleanPath(rel));
    }
    if (ManifestOf(places.staging) != packed)
        return Fail(error, QStringLiteral("the package's file list does not match its files"));
    const QString program = ProgramIn(places.staging);
    const QString version = GetFileVersion(program);
    // An empty version, when the program's version cannot be read, fails as well.
    if (version.isEmpty() || !IsSameVersion(version, offeredVersion))
        return Fail(error, QStringLiteral("the new program is version \"%1\", not the offered %2").arg(version, offeredVersion));
    return true;
}

// After an atomic exchange the old installation sits under the staging name and is renamed to
// previous; the new one is already live even if that rename fails. Exchange errors other than "not
// supported" end here with the error set by Exchange.
bool SwapIn(const Places& places, QString* error)
{
    const int e = Exchange(places.staging, places.root, error);
    if (e == 0)
        return QDir().rename(places.staging, places.previous)
               || Fail(error, QStringLiteral("cannot move the old installation to %1").arg(places.previous));
    if (!NoExchange(e))
        return false;
    // No atomic exchange here: two renames, which Recover undoes when the
    // updater is stopped between them.
    if (!QDir().rename(places.root, places.previous))
        return Fail(error, QStringLiteral("cannot move %1 aside").arg(places.root));
    // If the second rename fails, the first is undone so root holds the old installation again.
    if (!QDir().rename(places.staging, places.root)) {
        QDir().rename(places.previous, places.root);
        return Fail(error, QStringLiteral("cannot move the new installation to %1").arg(places.root));
    }
    return true;
}

// Reverses SwapIn: exchanges previous and root, then deletes previous, which now holds the
// rejected installation. Without exchange the rejected root is first renamed to
// root.update-failed, previous goes back to root, and only then is the failed copy removed.
bool SwapBack(const Places& places, QString* error)
{
    const int e = Exchange(places.previous, places.root, error);
    if (e == 0) {
        QDir(places.previous).removeRecursively();
        return true;
    }
    if (!NoExchange(e))
        return false;
    const QString failed = places.root + QStringLiteral(".update-failed");
    if (!QDir().rename(places.root, failed) || !QDir().rename(places.previous, places.root))
        return Fail(error, QStringLiteral("cannot put the old installation back"));
    QDir(failed).removeRecursively();
    return true;
}

void DropPrevious(const Places& places)
{
    QDir(places.previous).removeRecursively();
}

// A path that does not resolve gives false. Every numeric /proc entry's exe link is compared with
// the canonical path; entries whose link cannot be read give an empty target and never match.
bool IsProgramRunning(const QString& programPath)
{
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (numeric && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == wanted)
            return true;
    }
    return false;
}

// Spawns the program with no arguments and the updater's environment, then polls it for
// firstStartMs. Exit code 0 within that time counts as success, any other exit or a signal as
// failure, and still running at the end as success. With 0 ms the loop never runs, so it only
// spawns.
bool StartAndWatch(const QString& programPath, int firstStartMs, QString* error)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the program outlives the updater and its window.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const QByteArray path = Native(programPath);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.constData(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return Fail(error, QStringLiteral("cannot start %1: %2").arg(programPath, QString::fromLocal8Bit(std::strerror(rc))));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < firstStartMs) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            return Fail(error, WIFSIGNALED(status)
                                   ? QStringLiteral("the new program ended on signal %1").arg(WTERMSIG(status))
                                   : QStringLiteral("the new program ended with code %1").arg(WEXITSTATUS(status)));
        }
        // WNOHANG keeps waitpid from blocking; events run between polls about 20 ms apart so the
        // window stays responsive.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

} // namespace program_install
