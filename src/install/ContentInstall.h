#pragma once
#include <QString>

// Content installs, all or nothing: the first run, the repair and the
// content download put a signed content package into the data folder
// through here, in the steps of every install (install/InstallPipeline): the
// package's own unpacker fills the staging folder, the manifest checks it;
// the windows only show what happens.

// What a downloaded package must be to replace the installed content: newer
// than the installed version by the version rules (its own version, read
// from the verified package, not what anyone says of it), and the version the
// service announced when that is known. A repair from the installed package
// has no such rule.
struct DownloadedContent {
    QString announcedVersion;       // empty: not known
    bool refusedAsNotNewer = false; // set when the package failed these rules
};

// Unpacks a content package in place of destination, all or nothing. The
// package's detached signature (package + ".sig") must verify with the
// built-in key over the bytes that are then written to runCopy, which is
// run hidden as `runCopy -d<staging><separator>`,
// where staging is a fresh private folder beside destination. Only when the
// unpacker exits with 0 and the folder matches the package's manifest does it
// take destination's place, with the learner's settings file carried over and
// the complete mark written. On any failure destination is left as it was, the
// staging folder is removed, and false comes back with a one-line reason.
// The run copy is created anew (nothing already at its name is used) and
// removed when the unpacker has ended. With download, the package must also
// pass the rules of DownloadedContent.
bool UnpackContentPackage(const QString& package, const QString& runCopy, const QString& destination,
                          QString* error = nullptr, DownloadedContent* download = nullptr);

// Makes folder a private folder of this user: created 0700 when missing; a
// link in its place is removed (never followed) and a folder that others can
// write is emptied, both then made anew, keeping only a settings file that is
// the user's own. Leftovers of an interrupted unpack beside it are cleared.
// False when it cannot be used: it belongs to another user or is no folder.
bool MakeDataFolderPrivate(const QString& folder);

// Rebuilds folder from package when it is not complete. True when the folder
// is complete afterwards.
bool RepairDataFolder(const QString& folder, const QString& package, const QString& runCopy);

// True when folder carries the complete mark and its content database passes
// the integrity check.
bool IsDataFolderComplete(const QString& folder, QString* why = nullptr);
