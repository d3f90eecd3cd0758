#include "ProgramInstall.h"

#include "ProgramPackage.h"

#include "app/Failure.h"
#include "app/FileVersion.h"
#include "app/VersionRules.h"
#include "data/ContentManifest.h"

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
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace program_install {

namespace {
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool Writable(const QString& path) { return ::access(Native(path).constData(), W_OK) == 0; }

// Every file below root, relative to it.
QStringList FilesBelow(const QString& root)
{
    QStringList files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    return files;
}

QByteArray ManifestOf(const QString& root)
{
    QFile file(QDir(root).filePath(QString::fromLatin1(program_package::kManifest)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files of the installation at root as its package named them: the
// manifest's (and the manifest itself), or, for an installation from before
// the manifest, the plain list's.
QSet<QString> ProgramFilesOf(const QString& root)
{
    QSet<QString> listed;
    QList<content_manifest::Entry> entries;
    if (content_manifest::Parse(ManifestOf(root), &entries, nullptr)) {
        listed.insert(QString::fromLatin1(program_package::kManifest));
        for (const content_manifest::Entry& e : entries)
            listed.insert(e.path);
        return listed;
    }
    QFile file(QDir(root).filePath(QString::fromLatin1(program_package::kFileList)));
    if (!file.open(QIODevice::ReadOnly))
        return listed;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            listed.insert(QString::fromUtf8(line.trimmed()));
    return listed;
}

} // namespace

QString ProgramIn(const QString& root) { return QDir(root).filePath(QStringLiteral("bin/varnelo")); }

Places PlacesFor(const QString& appFolder)
{
    Places p;
    const QFileInfo app(QDir::cleanPath(appFolder));
    if (app.fileName() != QLatin1String("bin"))
        return p;
    p.target = app.absolutePath();
    p.staging = p.target + QStringLiteral(".update-new");
    p.previous = p.target + QStringLiteral(".update-old");
    return p;
}

QString WhyNotReplaceable(const Places& places)
{
    if (places.target.isEmpty() || !QFileInfo(ProgramIn(places.target)).isFile())
        return QStringLiteral("the program is not in the bin folder of an installation");
    const QString parent = QFileInfo(places.target).absolutePath();
    for (const QString& folder : {places.target, parent, QDir(places.target).filePath(QStringLiteral("bin"))})
        if (!Writable(folder))
            return QStringLiteral("%1 cannot be changed by this user").arg(folder);
    // Only a folder that holds this program alone may be swapped as a whole:
    // the package's own manifest says which files are the program's.
    const QSet<QString> listed = ProgramFilesOf(places.target);
    if (listed.isEmpty())
        return QStringLiteral("%1 was not installed from a program package").arg(places.target);
    for (const QString& file : FilesBelow(places.target))
        if (!listed.contains(file))
            return QStringLiteral("%1 holds %2, which is not part of the program").arg(places.target, file);
    return QString();
}

void Recover(const Places& places)
{
    RecoverSwap(places);
}

QFileDevice::Permissions StagingPermissions(const Places& places)
{
    // The old installation's mode, never wider than 0755.
    constexpr QFileDevice::Permissions kWidest = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const QFileInfo root(places.target);
    return root.exists() ? root.permissions() & kWidest : kWidest;
}

bool UnpackProgram(const QByteArray& package, const QString& staging, std::vector<archive_unpack::Entry>* entries,
                   QString* error, const archive_unpack::Progress& progress)
{
    // The same checks as the content package's stub: the whole compressed
    // stream with its checksums, its size and expansion, before anything is
    // written; then every entry again as it is written.
    const auto* bytes = reinterpret_cast<const unsigned char*>(package.constData());
    const std::uint64_t size = std::uint64_t(package.size());
    const archive_unpack::Limits limits = archive_unpack::BuildLimits(size);
    std::string why;
    // What the check inflated is kept and unpacked from, when it fits: the
    // package is inflated once.
    std::string tar;
    const archive_unpack::Result stream = archive_unpack::CheckCompressedStream(
        {-1, 0, size, bytes}, limits, &why, &tar, archive_unpack::kKeepInMemory);
    if (stream != archive_unpack::kOk)
        return Fail(error, QString::fromStdString(why));

    const archive_unpack::OpenArchive open = [bytes, size, &tar](std::string* why) {
        return tar.empty() ? archive_unpack::OpenArchiveMemory(bytes, size, why) : archive_unpack::OpenTarInMemory(tar, why);
    };
    // Progress counts packed bytes; from memory the reader counts inflated ones.
    const archive_unpack::Progress packedProgress = [&](std::int64_t read) {
        if (progress)
            progress(tar.empty() ? read : std::int64_t(double(read) / double(tar.size()) * double(size)));
    };
    // The staging folder is the updater's own and goes on a refusal: one pass.
    if (archive_unpack::Unpack(open, Native(staging).toStdString(), entries, &why, packedProgress,
                               archive_unpack::Passes::CheckWhileWriting, limits)
        != archive_unpack::kOk)
        return Fail(error, QString::fromStdString(why));
    return true;
}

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
    // Every file as its manifest describes it, hash and size, and nothing
    // more: the check the program makes of unpacked content. A package from
    // before the manifest brings only its plain list of files.
    const QByteArray manifest = ManifestOf(places.staging);
    QString why;
    if (!manifest.isEmpty()) {
        if (!content_manifest::Check(places.staging, manifest, &why, QString::fromLatin1(program_package::kManifest)))
            return Fail(error, QStringLiteral("the unpacked program does not match its manifest: ") + why);
    } else if (ProgramFilesOf(places.staging) != packed) {
        return Fail(error, QStringLiteral("the package's file list does not match its files"));
    }
    const QString program = ProgramIn(places.staging);
    const QString version = GetFileVersion(program);
    if (version.isEmpty() || !IsSameVersion(version, offeredVersion))
        return Fail(error, QStringLiteral("the new program is version \"%1\", not the offered %2").arg(version, offeredVersion));
    return true;
}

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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

} // namespace program_install
