#include "ContentInstall.h"

#include "FileStamp.h"
#include "FolderSwap.h"
#include "InstallPipeline.h"
#include "PrivateFiles.h"
#include "app/DataFolderLayout.h"
#include "app/Failure.h"
#include "app/PathSep.h"
#include "app/RegularFile.h"
#include "app/Trace.h"
#include "app/VersionRules.h"
#include "data/ContentManifest.h"
#include "data/DatabaseIntegrity.h"
#include "data/FileHelpers.h"
#include "data/PrivateFolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
const QString kSettingsFile = DataFolderLayout::kSettings;

// Runs program hidden and waits in the event loop until it has ended. True
// only when it ran to its end and reported success with exit code 0.
bool RunHiddenAndWait(const QString& program, const QStringList& args, QString* error)
{
    Trace::process(program, args);
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* a) { a->flags |= 0x08000000; /* CREATE_NO_WINDOW */ });
#endif
    QEventLoop wait;
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &wait, [&wait](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            wait.quit();
    });
    process.start();
    if (process.state() != QProcess::NotRunning)
        wait.exec();
    if (process.error() == QProcess::FailedToStart)
        return Fail(error, QStringLiteral("the package could not be started: ") + process.errorString());
    if (process.exitStatus() != QProcess::NormalExit)
        return Fail(error, QStringLiteral("the package's unpacker was killed or crashed"));
    if (process.exitCode() != 0)
        return Fail(error, QStringLiteral("the package's unpacker ended with code %1").arg(process.exitCode()));
    return true;
}

// The package's manifest describes every file the unpacker was to write.
bool MatchesItsManifest(const QString& staging, QString* error)
{
    QFile manifestFile(staging + PathSep() + QLatin1String(content_manifest::kFileName));
    if (!manifestFile.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("the package carries no manifest"));
    const QByteArray manifest = manifestFile.readAll();
    manifestFile.close();
    QString why;
    if (!content_manifest::Check(staging, manifest, &why))
        return Fail(error, QStringLiteral("the unpacked content does not match its manifest: ") + why);
    return true;
}

// Why the unpacked package in staging may not replace the content of
// destination, or empty when it may.
QString WhyNotAnUpgrade(const QString& staging, const QString& destination, const DownloadedContent& download)
{
    const QString versionFile = DataFolderLayout::kVersion;
    const std::optional<QString> packaged = ReadDataVersionLine(staging + PathSep() + versionFile);
    if (!packaged || packaged->isEmpty())
        return QStringLiteral("the package names no content version");
    if (!download.announcedVersion.isEmpty() && !IsSameVersion(*packaged, download.announcedVersion))
        return QStringLiteral("the package holds version %1, not the announced %2").arg(*packaged, download.announcedVersion);
    const std::optional<QString> installed = ReadDataVersionLine(destination + PathSep() + versionFile);
    if (installed && !IsNewerVersion(*packaged, *installed))
        return QStringLiteral("the package's version %1 is not newer than the installed %2").arg(*packaged, *installed);
    return QString();
}

bool ReadPrivateFile(const QString& path, QByteArray* bytes)
{
    if (!IsPrivateFile(path))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Left over from an unpack that was cut short: staging folders, and a data
// folder moved aside just before its replacement took its place. The aside
// folder goes back when no data folder is there.
void CleanUpBeside(const QString& folder)
{
    const QFileInfo info(folder);
    const QDir parent = info.absoluteDir();
    const QString name = info.fileName();
    const QStringList leftovers =
        parent.entryList({name + QStringLiteral(".staging-*"), name + QStringLiteral(".old-*")},
                         QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : leftovers) {
        const QString path = parent.filePath(entry);
        if (InspectFolder(path) != FolderState::Private)
            continue;
        if (entry.startsWith(name + QStringLiteral(".old-")))
            RecoverSwap({folder, QString(), path});
        else
            RecoverSwap({folder, path, QString()});
    }
}

} // namespace

bool MakeDataFolderPrivate(const QString& folder)
{
    QDir().mkpath(FolderOf(folder));
    CleanUpBeside(folder);
    switch (InspectFolder(folder)) {
    case FolderState::Private:
        return true;
    case FolderState::Missing:
        return MakePrivateFolder(folder);
    case FolderState::Link:
        // Whatever it points to is not ours to use: the link goes, never followed.
        return QFile::remove(folder) && MakePrivateFolder(folder);
    case FolderState::OpenToOthers: {
        // Anything in it may have been planted. Only a settings file that is
        // ours and that nobody else could write survives the rebuild.
        QByteArray settings;
        const bool keep = ReadPrivateFile(folder + PathSep() + kSettingsFile, &settings);
        if (!RemoveTree(folder) || !MakePrivateFolder(folder))
            return false;
        return !keep || ReplaceFileWith(folder + PathSep() + kSettingsFile, settings);
    }
    case FolderState::OtherOwner:
    case FolderState::NotAFolder:
        return false;
    }
    return false;
}

bool UnpackContentPackage(const QString& package, const QString& runCopy, const QString& destination, QString* error,
                          DownloadedContent* download)
{
    const auto failed = [&](const QString& reason) {
        Trace::unpack(destination, false, reason);
        return Fail(error, reason);
    };
    if (!CheckFileExists(package))
        return failed(QStringLiteral("package missing: ") + package);
    QDir().mkpath(FolderOf(destination));

    InstallPlan plan;
    plan.package = package;
    plan.signatureFile = package + QStringLiteral(".sig");
    plan.copy = runCopy;
    plan.copyExecutable = true;
    plan.places.target = destination;
    // The data folder is the learner's alone, whatever mode the package gave
    // the folder it was unpacked into.
    plan.stagingPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    plan.unpack = [](const VerifiedPackage& verified, const QString& staging, QString* why) {
        return RunHiddenAndWait(verified.copy, {QStringLiteral("-d") + staging + PathSep()}, why);
    };
    plan.check = [&](const QString& staging, QString* why) {
        if (!MatchesItsManifest(staging, why))
            return false;
        if (download == nullptr)
            return true;
        *why = WhyNotAnUpgrade(staging, destination, *download);
        download->refusedAsNotNewer = !why->isEmpty();
        return why->isEmpty();
    };
    plan.beforeSwap = [&](const QString& staging, QString* why) {
        // The learner's settings move with the folder; a settings file that
        // the package might carry does not replace them.
        QByteArray settings;
        const QString settingsPath = destination + PathSep() + kSettingsFile;
        if (ReadPrivateFile(settingsPath, &settings) && !ReplaceFileWith(staging + PathSep() + kSettingsFile, settings))
            return Fail(why, QStringLiteral("cannot carry the settings file over"));
        QFile manifest(staging + PathSep() + QLatin1String(content_manifest::kFileName));
        return (manifest.open(QIODevice::ReadOnly)
                && ReplaceFileWith(staging + PathSep() + QLatin1String(content_manifest::kCompleteMark),
                                   content_manifest::MarkFor(manifest.readAll()) + '\n'))
               || Fail(why, QStringLiteral("cannot write the complete mark"));
    };

    const InstallResult result = RunInstall(plan);
    if (result.installed) {
        Trace::unpack(destination, true);
        return true;
    }
    switch (result.failedStep) {
    case InstallStep::Verify:
        return failed(result.copied == VerifiedCopyResult::Rejected
                          ? QStringLiteral("package signature rejected: ") + result.error
                          : result.error);
    case InstallStep::Close:
        return failed(QStringLiteral("cannot close the unpacked folder to others"));
    default:
        return failed(result.error);
    }
}

bool IsDataFolderComplete(const QString& folder, QString* why)
{
    const QString markPath = folder + PathSep() + QLatin1String(content_manifest::kCompleteMark);
    QFile mark;
    if (!OpenRegularFile(mark, markPath))
        return Fail(why, QStringLiteral("no complete mark"));
    const QByteArray markText = mark.read(128).trimmed();
    if (markText.size() != 64)
        return Fail(why, QStringLiteral("no complete mark"));

    // The database check reads the whole database, at every start. Once it
    // has passed, what it saw is remembered: the mark and the stamps of the
    // mark and the database. A start that finds them all as they were skips
    // the reading; any change (an update brings a new folder without the
    // record, a write or a replacement moves a stamp) checks again.
    const QString database = folder + PathSep() + DataFolderLayout::kDatabase;
    const QString record = folder + PathSep() + QLatin1String(content_manifest::kCheckedRecord);
    const QByteArray seen = markText + '\n' + FileStamp(markPath) + '\n' + FileStamp(database) + '\n';
    QFile remembered(record);
    if (IsPrivateFile(record) && remembered.open(QIODevice::ReadOnly) && remembered.read(4096) == seen)
        return true;
    remembered.close();
    if (!CheckDatabaseIntegrity(database, why))
        return false;
    ReplaceFileWith(record, seen);
    return true;
}

bool RepairDataFolder(const QString& folder, const QString& package, const QString& runCopy)
{
    QString why;
    if (IsDataFolderComplete(folder, &why))
        return true;
    // A package that fails leaves the folder as it was; the content check
    // that follows then finds no current content and offers the download.
    return CheckFileExists(package) && UnpackContentPackage(package, runCopy, folder);
}
