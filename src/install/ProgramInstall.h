#pragma once
// Program installs, the install module's other half beside ContentInstall:
// where the installation is, whether this user may replace it, the unpack
// and the manifest check. The steps of an install and their order are
// InstallPipeline's, the swap and the way back FolderSwap's. The updater and
// its window only call these. No window and no network here.
//
// An installation is the folder R whose bin/ is the application folder. The
// new program is unpacked into the sibling R + ".update-new", checked, and
// exchanged with R in one atomic rename, so R always holds one whole
// installation, old or new. The old one waits in R + ".update-old" until the
// new program has started once.
#include "ArchiveUnpack.h"
#include "FolderSwap.h"

#include <QFileDevice>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace program_install {

// target: R, staging: R.update-new, previous: R.update-old.
using Places = SwapPlaces;

// The places for an application folder, or an empty root when the folder is
// not the bin/ of an installation.
Places PlacesFor(const QString& appFolder);

// Why this user cannot replace the installation in place (a system-wide
// install, a folder shared with other programs), or empty when they can.
QString WhyNotReplaceable(const Places& places);

// Puts things right after an earlier run was stopped half-way: an
// installation moved aside comes back, and leftovers go.
void Recover(const Places& places);

// The mode of the new installation: the old one's, never wider than 0755.
QFileDevice::Permissions StagingPermissions(const Places& places);

// Unpacks the program package (its verified bytes) into the (new, empty)
// staging folder with the shared safe unpack. The install pipeline
// (install/InstallPipeline.h) makes the folder, and removes it on a failure.
bool UnpackProgram(const QByteArray& package, const QString& staging, std::vector<archive_unpack::Entry>* entries,
                   QString* error, const archive_unpack::Progress& progress = nullptr);

// Every entry of the package present in the staging folder with its size,
// the new program carrying the offered version, and nothing of the current
// installation left behind by the swap (every top-level entry and program of
// R is one the package replaces).
bool CheckStaging(const Places& places, const std::vector<archive_unpack::Entry>& entries,
                  const QString& offeredVersion, QString* error);

// The swap itself, the way back and dropping the old installation are the
// install module's (install/FolderSwap.h).

// True while a process runs the given program file.
bool IsProgramRunning(const QString& programPath);

// Starts the program detached and watches it for firstStartMs: false when it
// cannot be started or ends with a failure in that time. Ending cleanly (as a
// second copy does) counts as a start.
bool StartAndWatch(const QString& programPath, int firstStartMs, QString* error);

// bin/varnelo below a folder.
QString ProgramIn(const QString& root);

} // namespace program_install
