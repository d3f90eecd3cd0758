#pragma once
// A program package is the gzip-compressed tar of an install tree (bin/varnelo,
// bin/varnelo-updater, share/varnelo/...) with a detached signature beside it,
// like a content package's. It also lists its own files, one relative path a
// line, so the updater can tell an installation that holds this program alone
// (and may be replaced as a whole) from a folder shared with other programs.
namespace program_package {
inline constexpr char kFileList[] = "share/varnelo/program-files.txt";
}
