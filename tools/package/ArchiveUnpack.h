#pragma once
// Unpacking of the archives the program receives (content packages, program
// packages): gzip-compressed tar, plain files and folders only. An archive
// that names an absolute path, a ".." component, a link or anything but a
// plain file or folder is refused before a single file is written, and so is
// an archive beyond the build's limits (VARNELO_PACKAGE_MAX_*).
// No Qt here: the self-extracting content stub links this too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace archive_unpack {

enum Result { kOk = 0, kRefused = 4, kFailed = 5 };

struct Entry {
    std::string path;     // relative, as in the archive
    bool folder = false;
    std::int64_t size = 0;
};

// Opens a fresh reader at the start of the archive (tar and gzip support
// set), or returns null with the reason in *error. Called once per pass.
using OpenArchive = std::function<struct archive*(std::string* error)>;
// Called as the unpack goes on with the archive bytes read so far.
using Progress = std::function<void(std::int64_t bytesRead)>;

// Refusal limits, fixed at build time, far above real content: an archive
// beyond them is a bomb or damage, not a package.
struct Limits {
    std::uint64_t maxEntries;
    std::uint64_t maxTotalBytes;   // sum of the entries' sizes
    std::uint64_t maxRatio;        // unpacked bytes per packed byte ...
    std::uint64_t ratioAllowance;  // ... once more than this has been unpacked
    std::uint64_t packedSize;      // the compressed archive's size; 0: no ratio check
};
Limits BuildLimits(std::uint64_t packedSize = 0);

// A byte range that holds a gzip-compressed archive: of an open file, or
// of memory when bytes is given (begin and end then count from bytes).
struct ByteRange {
    int fd = -1;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    const unsigned char* bytes = nullptr;
};

// The tar reader stops at the archive's end blocks and never looks at the
// gzip trailer, so it would take a wrong CRC: this inflates the whole stream
// once, has zlib check every CRC and length, refuses bytes after the stream
// and stops as soon as the stream outgrows the limits.
// With tar, the inflated stream is kept there when it stays within keepUpTo
// bytes (otherwise *tar comes back empty), so the entries can then be
// checked and written without inflating the archive again.
Result CheckCompressedStream(const ByteRange& range, const Limits& limits, std::string* error,
                             std::string* tar = nullptr, std::uint64_t keepUpTo = 0);
// How much of an inflated archive the unpackers keep in memory.
inline constexpr std::uint64_t kKeepInMemory = 256ull << 20;

// Why an entry must not be unpacked, or empty when it may.
std::string RefusalOf(struct archive_entry* entry);

// Reads every entry without writing anything; the entries in *entries. An
// entry that claims more than the archive holds shows up here too.
Result CheckEntries(const OpenArchive& open, std::vector<Entry>* entries, std::string* error,
                    const Limits& limits = BuildLimits());

enum class Passes {
    // Every entry is checked before the first file is written: for a folder
    // that holds other files (the learner's data folder).
    CheckThenWrite,
    // Each entry is checked just before it is written, which saves reading
    // the archive twice: for a fresh folder of the caller's that is thrown
    // away on a refusal.
    CheckWhileWriting,
};

// Creates folder (and its parents) and unpacks into it, refusing as
// RefusalOf and the limits say; the entries unpacked in *entries. Modes are
// normalised: folders 0755, files 0644, or 0755 when the archive marks them
// executable (an executable stays executable, nothing is writable by others).
// A folder that is a link is never entered.
Result Unpack(const OpenArchive& open, const std::string& folder, std::vector<Entry>* entries, std::string* error,
              const Progress& progress = nullptr, Passes passes = Passes::CheckThenWrite,
              const Limits& limits = BuildLimits());

// A reader over a whole gzip-compressed archive in memory, which must
// outlive the reader.
struct archive* OpenArchiveMemory(const void* bytes, std::size_t size, std::string* error);
// A reader over an inflated tar stream in memory (as CheckCompressedStream
// kept it); tar must outlive the reader.
struct archive* OpenTarInMemory(const std::string& tar, std::string* error);

} // namespace archive_unpack
