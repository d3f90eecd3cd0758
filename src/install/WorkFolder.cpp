#include "WorkFolder.h"

#include "app/AppValues.h"
#include "data/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther
                                             | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A folder of ours, closed to everybody else, or false.
bool ClaimFolder(const QString& path)
{
    switch (InspectFolder(path)) {
    case FolderState::Missing:
        return MakePrivateFolder(path);
    case FolderState::OpenToOthers:
        // Others could write into it: what is inside may be theirs.
        return RemoveTree(path) && MakePrivateFolder(path);
    case FolderState::Private:
        // Ours and nobody else can write it; nobody may look into it either.
        // The path is no link (just checked), so the change lands on it.
        return (QFileInfo(path).permissions() & kOthers) == 0 || QFile::setPermissions(path, kOwner);
    case FolderState::Link:
    case FolderState::OtherOwner:
    case FolderState::NotAFolder:
        break;
    }
    return false;
}

// When the usual name is taken: a private folder of an earlier run, or a new one.
QString FallbackFolder(const QString& tempFolder)
{
    const QString name = WorkFolderName();
    const QStringList earlier = QDir(tempFolder).entryList({name + QStringLiteral(".run-*")},
                                                            QDir::Dirs | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : earlier) {
        const QString path = tempFolder + PathSep() + entry;
        if (InspectFolder(path) == FolderState::Private && (QFileInfo(path).permissions() & kOthers) == 0)
            return path;
    }
    return MakePrivateSibling(tempFolder + PathSep() + name, QStringLiteral("run"));
}
} // namespace

QString WorkFolderName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("varnelo-work");
#else
    return QStringLiteral("varnelo-%1").arg(geteuid());
#endif
}

QString MakeWorkFolderIn(const QString& tempFolder)
{
    if (tempFolder.isEmpty())
        return QString();
    if (IsOpenWithoutSticky(tempFolder)) {
        // Without the sticky bit, anyone who may write TMP may also rename
        // our folder away and put their own in its place: TMP is not used,
        // the working folder goes below one of this user's own instead.
        QString own = UserLockFolder();
        if (own.isEmpty()) {
            own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
            QDir().mkpath(own);
        }
        return own.isEmpty() || IsOpenWithoutSticky(own) ? QString() : MakeWorkFolderIn(own);
    }
    const QString usual = tempFolder + PathSep() + WorkFolderName();
    if (ClaimFolder(usual))
        return usual;
    return FallbackFolder(tempFolder);
}

QString WorkFolder()
{
    static QString forTemp;
    static QString folder;
    const QString temp = App().TempFolder;
    if (temp != forTemp || folder.isEmpty() || InspectFolder(folder) != FolderState::Private) {
        forTemp = temp;
        folder = MakeWorkFolderIn(temp);
    }
    return folder;
}
