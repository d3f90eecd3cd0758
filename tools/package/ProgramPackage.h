#pragma once
// A program package is the gzip-compressed tar of an install tree (bin/varnelo,
// bin/varnelo-updater, share/varnelo/...) with a detached signature beside it,
// like a content package's. Its manifest names every file with its SHA-256
// and size, in the content manifest's format, so the updater checks what it
// unpacked as the program checks unpacked content, and can tell an
// installation that holds this program alone (and may be replaced as a
// whole) from a folder shared with other programs. The plain list of its
// files, one relative path a line, stays beside it: updaters and
// installations from before the manifest read only that.
namespace program_package {
inline constexpr char kManifest[] = "share/varnelo/vrnprog.manifest";
inline constexpr char kFileList[] = "share/varnelo/program-files.txt";
}
