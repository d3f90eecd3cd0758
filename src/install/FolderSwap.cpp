#include "FolderSwap.h"

#include "app/Failure.h"
#include "data/PrivateFolder.h"

#include <QDir>

namespace {
// A folder of this user at path itself, not a link.
bool IsOurs(const QString& path)
{
    const FolderState state = InspectFolder(path);
    return state == FolderState::Private || state == FolderState::OpenToOthers;
}
} // namespace

bool SwapIn(const SwapPlaces& places, QString* error)
{
    if (!IsOurs(places.staging))
        return Fail(error, QStringLiteral("%1 is not our own folder").arg(places.staging));
    // Something planted where the old folder is to wait goes first, so the
    // rename below never lands inside it.
    if (!RemoveTree(places.previous))
        return Fail(error, QStringLiteral("cannot clear %1").arg(places.previous));
    if (InspectFolder(places.target) == FolderState::Missing)
        return RenameFolder(places.staging, places.target)
               || Fail(error, QStringLiteral("cannot move %1 to %2").arg(places.staging, places.target));
    const ExchangeResult e = ExchangeFolders(places.staging, places.target, error);
    if (e == ExchangeResult::Exchanged) {
        if (RenameFolder(places.staging, places.previous))
            return true;
        // The old folder would be lost with staging: it goes back.
        ExchangeFolders(places.staging, places.target);
        return Fail(error, QStringLiteral("cannot move the old folder to %1").arg(places.previous));
    }
    if (e == ExchangeResult::Failed)
        return false;
    // No atomic exchange here: two renames. A start that finds no target
    // but the old folder at previous puts it back.
    if (!RenameFolder(places.target, places.previous))
        return Fail(error, QStringLiteral("cannot move %1 aside").arg(places.target));
    if (!RenameFolder(places.staging, places.target)) {
        RenameFolder(places.previous, places.target);
        return Fail(error, QStringLiteral("cannot move %1 to %2").arg(places.staging, places.target));
    }
    return true;
}

bool SwapBack(const SwapPlaces& places, QString* error)
{
    if (!IsOurs(places.previous))
        return Fail(error, QStringLiteral("%1 is not the old folder").arg(places.previous));
    const ExchangeResult e = ExchangeFolders(places.previous, places.target, error);
    if (e == ExchangeResult::Exchanged) {
        RemoveTree(places.previous);
        return true;
    }
    if (e == ExchangeResult::Failed)
        return false;
    const QString failed = MakePrivateSibling(places.target, QStringLiteral("update-failed"));
    if (failed.isEmpty() || !QDir().rmdir(failed) || !RenameFolder(places.target, failed)
        || !RenameFolder(places.previous, places.target))
        return Fail(error, QStringLiteral("cannot put the old folder back"));
    RemoveTree(failed);
    return true;
}

void DropPrevious(const SwapPlaces& places)
{
    if (!places.previous.isEmpty())
        RemoveTree(places.previous);
}

void RecoverSwap(const SwapPlaces& places)
{
    if (places.target.isEmpty())
        return;
    // Only a two-step swap can leave the target moved aside. RemoveTree
    // removes a link itself, not what it points to.
    if (!places.previous.isEmpty() && InspectFolder(places.target) == FolderState::Missing && IsOurs(places.previous))
        RenameFolder(places.previous, places.target);
    if (!places.staging.isEmpty())
        RemoveTree(places.staging);
    if (InspectFolder(places.target) != FolderState::Missing)
        DropPrevious(places);
}
