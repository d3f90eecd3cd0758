#include "ProgramUpdate.h"

#include "app/FileVersion.h"
#include "ServiceChannel.h"
#include "app/VersionRules.h"
#include "app/AppValues.h"
#include "app/Trace.h"
#include "data/FileHelpers.h"
#include "data/PrivateFolder.h"
#include "install/PrivateFiles.h"
#include "install/WorkFolder.h"
#include "ui/frmMessage.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
const QString kConnectFailed = QStringLiteral("ERR_CONNECT_FAILED");

// Copies over an older file of the same name; a missing source or a failed
// copy leaves things as they were. The copy is written under a fresh name and
// renamed over the old one: a copy interrupted half-way never becomes the
// working updater, and an entry at the name is replaced, never written through.
void CopyReplacing(const QString& from, const QString& to, bool executable)
{
    if (!CheckFileExists(from))
        return;
    ReplaceFileWithCopy(from, to, executable);
}

// The updater folder inside the working folder: a private folder of ours, or
// empty. Anything else at its name is cleared away first.
bool ClaimUpdaterFolder(const QString& folder)
{
    if (InspectFolder(folder) == FolderState::Private)
        return true;
    RemoveTree(folder);
    return MakePrivateFolder(folder);
}
}

const UpdaterFileNames& UpdaterFiles()
{
#ifdef Q_OS_WIN
    static const UpdaterFileNames names{
        QStringLiteral("updater.exe"), QStringLiteral("updater0.exe"), QStringLiteral("updater.exe.manifest"),
        QStringLiteral("olelib.tlb"), QStringLiteral("updater.exe"), QStringLiteral("updater.exe.manifest")};
#else
    // Installed beside the program in a shared bin folder, the updater needs a
    // name of its own; the working copy in its private folder keeps the short one.
    static const UpdaterFileNames names{
        QStringLiteral("varnelo-updater"), QStringLiteral("varnelo-updater0"),
        QStringLiteral("varnelo-updater.manifest"), QStringLiteral("olelib.tlb"), QStringLiteral("updater"),
        QStringLiteral("updater.manifest")};
#endif
    return names;
}

QString UpdaterFolder()
{
    const QString work = WorkFolder();
    return work.isEmpty() ? QString() : work + PathSep() + QStringLiteral("Quendry");
}

QString WorkingUpdaterPath()
{
    const QString folder = UpdaterFolder();
    return folder.isEmpty() ? QString() : folder + PathSep() + UpdaterFiles().working;
}

void InstallUpdaterFiles(const QString& appFolder, const QString& updaterFolder)
{
    const UpdaterFileNames& n = UpdaterFiles();
    const QString sep = PathSep();
    // Without a folder of our own nothing is copied: the offer then finds no
    // working updater and says so.
    if (updaterFolder.isEmpty() || !ClaimUpdaterFolder(updaterFolder))
        return;

    const QString working = updaterFolder + sep + n.working;
    const QString installed = appFolder + sep + n.installed;
    const QString workingVersion = CheckFileExists(working) ? GetFileVersion(working) : QString();
    const QString installedVersion = CheckFileExists(installed) ? GetFileVersion(installed) : QString();
    if (IsNewerVersion(installedVersion, workingVersion) || !CheckFileExists(working)) {
        CopyReplacing(installed, working, true);
        CopyReplacing(appFolder + sep + n.manifest, updaterFolder + sep + n.workingManifest, false);
        CopyReplacing(appFolder + sep + n.typeLibrary, updaterFolder + sep + n.typeLibrary, false);
    }

    ReplaceFileWith(updaterFolder + sep + QStringLiteral("setup.txt"), appFolder.toLocal8Bit() + "\r\n");

    // A staged updater wins even over a newer working copy: whoever left it
    // there meant it to be used.
    const QString staged = appFolder + sep + n.staged;
    if (CheckFileExists(staged)) {
        CopyReplacing(staged, working, true);
        QFile::remove(staged);
    }
}

void InstallUpdater()
{
    frmMessage::ProgressMsgBox(MessageId::PreparingData, MessageIcon::Information, QString(), MessageCaption::Information);
    InstallUpdaterFiles(AppFolder(), UpdaterFolder());
    frmMessage::UnloadMessage();
}

QString GetServerVersion(const QString& productName)
{
    if (!IsServerOnline())
        return kConnectFailed;
    const std::optional<QString> answer = PostServiceRequest(
        App().ServiceSiteUrl + QStringLiteral("p_getversion.asp"), ServiceKeyBody() + QStringLiteral("&type=") + productName);
    // The service answered a moment ago; a request that fails now means the
    // connection went away, and the learner hears the same as for no network.
    if (!answer)
        return kConnectFailed;
    if (answer->left(3).toUpper() == QLatin1String("ERR"))
        return QStringLiteral("0");
    return *answer;
}

bool LaunchUpdater(const QString& mode)
{
    const QString program = WorkingUpdaterPath();
    // The mode ends in a blank; the updater receives mode and host as two
    // arguments, as a command line "vrn_updater host" would give them.
    const QStringList args{mode.trimmed(), App().UpdateHost};
    // Only a file of ours that nobody else could have changed is run.
    if (!program.isEmpty() && IsPrivateFile(program)) {
        Trace::process(program, args);
        if (QProcess::startDetached(program, args, QDir::rootPath()))
            return true;
    }
    // Missing or not startable: ending the program now would leave the
    // learner with nothing running.
    frmMessage::MessageBox(MessageId::UpdaterNotStarted, MessageIcon::Error, MessageButtons::Ok, MessageCaption::Error);
    return false;
}

bool OfferProgramUpdate()
{
    const QString program = ProgramVersion();
    // Blanks and a line end around an answer are no part of the version.
    const QString current = GetServerVersion(App().ProductCode).trimmed();
    if (current == kConnectFailed) {
        frmMessage::MessageBox(MessageId::ConnectionFailed, MessageIcon::Error, MessageButtons::Ok, MessageCaption::Error);
        return false;
    }
    const QString reinstall = GetServerVersion(QStringLiteral("vrnbig")).trimmed();
    if (reinstall == kConnectFailed) {
        frmMessage::MessageBox(MessageId::ConnectionFailed, MessageIcon::Error, MessageButtons::Ok, MessageCaption::Error);
        return false;
    }

    QString mode;
    QString answer;
    if (IsNewerVersion(reinstall, program)) {
        answer = frmMessage::MessageBox(MessageId::ReinstallOffered, MessageIcon::Question, MessageButtons::YesNo,
                                        MessageCaption::SoftwareUpdate);
        mode = QStringLiteral("vrn_reinstaller ");
    } else if (IsNewerVersion(current, program)) {
        const bool mustReinstall = GetUpdateKind(current) == QLatin1String("9");
        answer = frmMessage::MessageBox(mustReinstall ? MessageId::ReinstallOffered : MessageId::ProgramUpdateOffered,
                                        MessageIcon::Question, MessageButtons::YesNo, MessageCaption::SoftwareUpdate);
        mode = mustReinstall ? QStringLiteral("vrn_reinstaller ") : QStringLiteral("vrn_updater ");
    } else {
        return false;
    }
    if (answer != QLatin1String("YES"))
        return false;
    return LaunchUpdater(mode);
}
