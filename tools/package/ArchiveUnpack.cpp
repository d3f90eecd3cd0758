/*
 * Checks and unpacks gzip-compressed tar archives into a folder under limits on entry count, total
 * size and expansion ratio. CheckCompressedStream inflates the raw gzip bytes once to verify
 * checksums, length and trailing data, and it may keep the inflated tar for OpenTarInMemory.
 * CheckEntries and Unpack drive libarchive readers obtained from the OpenArchive callback, one
 * reader per pass. Each header passes through AdmitEntry, which applies RefusalOf and the limits.
 * Extract then writes the admitted entries through a FolderWriter bound to the descriptor from
 * OpenFolder, so every file lands below that one folder.
 */
#include "ArchiveUnpack.h"
#include "FolderWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VARNELO_PACKAGE_MAX_ENTRIES
// Each limit can be overridden by defining its macro when building; these defaults apply only
// where none was given.
#define VARNELO_PACKAGE_MAX_ENTRIES 100000
#endif
#ifndef VARNELO_PACKAGE_MAX_BYTES
// 2 GiB, compared both with the summed declared sizes and with the data bytes actually delivered.
#define VARNELO_PACKAGE_MAX_BYTES 2147483648ULL
#endif
#ifndef VARNELO_PACKAGE_MAX_RATIO
#define VARNELO_PACKAGE_MAX_RATIO 100
#endif
#ifndef VARNELO_PACKAGE_RATIO_ALLOWANCE
// The ratio test starts only once more than this (1 MiB) has been unpacked, so a small archive
// that compresses very well is not refused.
#define VARNELO_PACKAGE_RATIO_ALLOWANCE 1048576
#endif

namespace archive_unpack {

namespace {

// Size of both zlib buffers in CheckCompressedStream, and so the most that one inflate call can
// produce past a limit before the check sees it.
constexpr size_t kBlock = 64 * 1024;

// libarchive may have no message at all for an error.
std::string ErrorOf(struct archive* a)
{
    const char* text = a ? archive_error_string(a) : nullptr;
    return text && *text ? std::string(text) : std::string("no further detail");
}

// An entry's name as it may go into a one-line message.
std::string NameOf(struct archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    std::string out;
    // Control characters and DEL become '?' and the result stops at 200 characters, so a name
    // cannot break or flood a one-line message; a null pathname gives an empty string.
    for (const char* p = name; p && *p && out.size() < 200; ++p)
        out += (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) ? '?' : *p;
    return out;
}

bool BeyondRatio(std::uint64_t unpacked, const Limits& l)
{
    // Dividing instead of multiplying packedSize by maxRatio keeps the test free of overflow. Take
    // maxRatio 100, allowance 1048576 and packedSize 10000: 1500000 unpacked bytes give 15000 >
    // 10000, which is beyond the ratio. 900000 bytes are below the allowance and pass whatever the
    // ratio.
    return l.packedSize > 0 && unpacked > l.ratioAllowance && unpacked / l.maxRatio > l.packedSize;
}

ssize_t ReadAt(const ByteRange& range, unsigned char* out, size_t want, std::uint64_t at)
{
    if (range.bytes) {
        // In memory, at counts from bytes just as end does, and a read is cut at end. At 95 with
        // end 100 and want 10, 5 bytes are copied; at or past end none are, which callers see as
        // the end of the data.
        const std::uint64_t left = at < range.end ? range.end - at : 0;
        const size_t n = left < want ? size_t(left) : want;
        std::memcpy(out, range.bytes + at, n);
        return ssize_t(n);
    }
    for (;;) {
        // pread leaves the descriptor's offset alone and is retried only when a signal interrupts
        // it. Other errors return -1 with errno set, and 0 means end of file.
        const ssize_t got = pread(range.fd, out, want, static_cast<off_t>(at));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

Result Fail(Result code, std::string* error, const std::string& message)
{
    // error may be null; the code comes back either way, so callers can write return Fail(...).
    if (error)
        *error = message;
    return code;
}

// Creates folder and the folders above it; the last one must not be a link.
// An open descriptor of it, or -1 with *error.
int OpenFolder(const std::string& folder, std::string* error)
{
    size_t start = 0;
    // Each prefix that ends at a slash is created in turn: "a/b/c" makes "a", "a/b" and "a/b/c".
    // An existing one (EEXIST) is accepted, and a leading slash gives an empty prefix that is
    // skipped.
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string partial = folder.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            Fail(kFailed, error, "cannot create folder " + folder + ": " + std::strerror(errno));
            return -1;
        }
        start = slash + 1;
    }
    // O_NOFOLLOW covers only the last component, which is why only that one is tested for being a
    // link.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved first because lstat, used only to word the message, may overwrite it.
        const int why = errno;
        struct stat st {};
        const bool link = lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        Fail(kFailed, error, "cannot enter folder " + folder + (link ? ": it is a link" : ": " + std::string(std::strerror(why))));
    }
    return fd;
}

// The gate every entry passes, whether it is only looked at or written: the
// entry count, the entry itself, and the declared sizes against the limits.
// On success the entry is counted into *count and *declared.
Result AdmitEntry(struct archive_entry* entry, std::uint64_t* count, std::uint64_t* declared, const Limits& limits,
                  std::string* error)
{
    // The count goes up before the test, so with maxEntries 100000 the 100001st header is refused.
    if (++*count > limits.maxEntries)
        return Fail(kRefused, error, "refusing an archive of more than " + std::to_string(limits.maxEntries) + " entries");
    const std::string refusal = RefusalOf(entry);
    if (!refusal.empty())
        return Fail(kRefused, error, "refusing " + refusal);
    const std::uint64_t size = std::uint64_t(archive_entry_size(entry));
    // Written as a subtraction because declared never exceeds maxTotalBytes, so nothing can wrap.
    // A size equal to the room left is still admitted.
    if (size > limits.maxTotalBytes - *declared)
        return Fail(kRefused, error, "refusing " + NameOf(entry) + ": the archive would unpack to more than "
                                         + std::to_string(limits.maxTotalBytes) + " bytes");
    *declared += size;
    // The ratio is judged on the declared total, so headers that already claim too much are
    // refused before their data is read.
    if (BeyondRatio(*declared, limits))
        return Fail(kRefused, error, "refusing " + NameOf(entry) + ": the archive expands more than "
                                         + std::to_string(limits.maxRatio) + " times its size");
    return kOk;
}

// What the entry's permissions become on disk: whatever the archive says,
// folders are 0755 and files 0644, or 0755 when the archive makes them
// executable for their owner. Nothing the package brings is writable by others.
void NormalisePermissions(struct archive_entry* entry)
{
    const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
    // Only the owner's execute bit in the archive's mode matters; every other bit, including group
    // and other write, is dropped.
    archive_entry_set_perm(entry, folder || (archive_entry_perm(entry) & S_IXUSR) ? 0755 : 0644);
}

Result Extract(const OpenArchive& open, int folder, std::vector<Entry>* entries, std::string* error,
               const Progress& progress, const Limits& limits)
{
    // A null reader returns kFailed without touching *error here; the reason is left to open.
    struct archive* a = open(error);
    if (a == nullptr)
        return kFailed;
    // FolderWriter works on its own duplicate of folder. The writer, and any file it still holds
    // open, is closed when Extract returns.
    FolderWriter disk(folder);

    Result result = kOk;
    // count and declared follow the headers, while written sums the data bytes actually delivered
    // across all entries.
    std::uint64_t count = 0, declared = 0, written = 0;
    struct archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        // Checked again: the archive is read a second time and could differ.
        if ((result = AdmitEntry(entry, &count, &declared, limits, error)) != kOk)
            break;
        NormalisePermissions(entry);
        const bool isFolder = archive_entry_filetype(entry) == AE_IFDIR;
        // An entry is recorded before it is written, so after a write failure *entries ends with
        // the entry that failed.
        if (entries)
            entries->push_back({archive_entry_pathname(entry), isFolder, archive_entry_size(entry)});
        std::string why;
        const mode_t mode = archive_entry_perm(entry);
        // A folder entry only gets its mode here. A file is created empty and kept open for the
        // blocks read below.
        if (isFolder ? !disk.MakeFolder(archive_entry_pathname(entry), mode, &why)
                     : !disk.BeginFile(archive_entry_pathname(entry), mode, &why)) {
            result = Fail(kFailed, error, "cannot write " + NameOf(entry) + ": " + why);
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int d;
        bool tooMuch = false;
        // The loop ends on ARCHIVE_EOF for a complete entry. A warning or an error also ends it
        // and is reported below. A folder's data, if any, is counted but never written.
        while ((d = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
            written += size;
            // The totals are tested before the block is written, so a block that crosses a limit
            // never reaches the disk.
            if (written > limits.maxTotalBytes || BeyondRatio(written, limits)) {
                tooMuch = true;
                break;
            }
            // The block's offset is passed on, so data lands where libarchive places it rather
            // than being appended.
            if (!isFolder && !disk.Write(block, size, offset, &why)) {
                result = Fail(kFailed, error, "cannot unpack " + NameOf(entry) + ": " + why);
                break;
            }
            // Per block, so a window stays alive through one large file.
            if (progress)
                progress(archive_filter_bytes(a, -1));
        }
        if (result != kOk)
            break;
        if (tooMuch) {
            result = Fail(kRefused, error, "refusing " + NameOf(entry) + ": the archive unpacks to more than its limits allow");
            break;
        }
        // Any end other than ARCHIVE_EOF, ARCHIVE_WARN included, counts as a failed entry.
        if (d != ARCHIVE_EOF) {
            result = Fail(kFailed, error, "cannot unpack " + NameOf(entry) + ": " + ErrorOf(a));
            break;
        }
        // Also called for folders, where it returns true because no file is open.
        if (!disk.EndFile(&why)) {
            result = Fail(kFailed, error, "cannot finish " + NameOf(entry) + ": " + why);
            break;
        }
    }
    // A header loop that ends on anything but ARCHIVE_EOF means the archive broke between entries.
    // An earlier refusal or failure keeps its own message.
    if (result == kOk && r != ARCHIVE_EOF)
        result = Fail(kFailed, error, "the archive is damaged: " + ErrorOf(a));
    // The reader is freed on every path once open has succeeded.
    archive_read_free(a);
    return result;
}

} // namespace

// The checks run in a fixed order and the first match gives the reason. The path in messages is
// NameOf's cleaned, shortened form; an empty result admits the entry.
std::string RefusalOf(struct archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || *name == '\0')
        return "an entry without a usable name";
    const std::string path = NameOf(entry);
    if (path[0] == '/')
        return "absolute path " + path;
    // Backslashes and control characters in the raw name are refused outright rather than
    // replaced.
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || static_cast<unsigned char>(*p) < 0x20)
            return "unusual name " + path;
    size_t start = 0;
    // Only a component that is exactly ".." counts: "a/../b" is refused, "a/..b" is not.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return "path leaving the folder " + path;
        start = slash + 1;
    }
    // Hard and symbolic links are refused before the type test, whatever type the entry reports.
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr)
        return "link " + path;
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        return "special file " + path;
    if (archive_entry_perm(entry) & (S_ISUID | S_ISGID))
        return "set-id file " + path;
    if (archive_entry_sparse_count(entry) > 0)
        return "sparse file " + path;
    // A regular file must declare a size that is set and not negative, since AdmitEntry adds it to
    // the declared total.
    if (type == AE_IFREG && (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0))
        return "file without a usable size " + path;
    return std::string();
}

Result CheckEntries(const OpenArchive& open, std::vector<Entry>* entries, std::string* error, const Limits& limits)
{
    struct archive* a = open(error);
    if (a == nullptr)
        return kFailed;
    if (entries)
        entries->clear();
    Result result = kOk;
    std::uint64_t count = 0, declared = 0;
    struct archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        if ((result = AdmitEntry(entry, &count, &declared, limits, error)) != kOk)
            break;
        if (entries)
            entries->push_back({archive_entry_pathname(entry), archive_entry_filetype(entry) == AE_IFDIR,
                                archive_entry_size(entry)});
        // Skipping reads past the entry's data, so data that ends early or is damaged shows up
        // here without anything being written.
        if (archive_read_data_skip(a) != ARCHIVE_OK) {
            // Damage found in this pass is a refusal (kRefused), while the same damage met in
            // Extract is kFailed.
            result = Fail(kRefused, error, "the archive is damaged at " + NameOf(entry) + ": " + ErrorOf(a));
            break;
        }
    }
    if (result == kOk && r != ARCHIVE_EOF)
        result = Fail(kRefused, error, "the archive is damaged: " + ErrorOf(a));
    archive_read_free(a);
    return result;
}

Result Unpack(const OpenArchive& open, const std::string& folder, std::vector<Entry>* entries, std::string* error,
              const Progress& progress, Passes passes, const Limits& limits)
{
    // With CheckThenWrite, open is called twice, once per pass, and no folder is created when the
    // check pass refuses.
    if (passes == Passes::CheckThenWrite) {
        if (Result r = CheckEntries(open, nullptr, error, limits); r != kOk)
            return r;
    }
    // entries is cleared only now. The check pass was given null, so entries ends up holding only
    // what Extract recorded.
    if (entries)
        entries->clear();
    const int dir = OpenFolder(folder, error);
    if (dir < 0)
        return kFailed;
    const Result result = Extract(open, dir, entries, error, progress, limits);
    ::close(dir);
    return result;
}

Limits BuildLimits(std::uint64_t packedSize)
{
    // The values follow the order of the Limits fields; packedSize 0 turns the ratio test off.
    return {VARNELO_PACKAGE_MAX_ENTRIES, VARNELO_PACKAGE_MAX_BYTES, VARNELO_PACKAGE_MAX_RATIO,
            VARNELO_PACKAGE_RATIO_ALLOWANCE, packedSize};
}

namespace {

// The whole stream read and inflated at once, checksums and length checked,
// straight into *tar: true only when it is one sound gzip stream with
// nothing after it, of the length its trailer gives, within the limits and
// keepUpTo. Otherwise *tar is empty and the caller goes the stream way,
// which says exactly what is wrong. The trailer's length is the archive's
// own claim: nothing is inflated past it, and more than keepUpTo is never
// asked for, so a false claim costs no more memory than keeping does.
bool InflateWhole(const ByteRange& range, std::uint64_t maxStream, const Limits& limits, std::uint64_t keepUpTo,
                  std::string* tar)
{
    const std::uint64_t packed = range.end - range.begin;
    unsigned char trailer[4];
    // 18 bytes is the smallest gzip stream: a 10-byte header and an 8-byte trailer. The packed
    // size must also fit keepUpTo, because a file range is read into memory whole.
    if (packed < 18 || packed > keepUpTo || ReadAt(range, trailer, 4, range.end - 4) != 4)
        return false;
    // The last four bytes are the gzip ISIZE field, the little-endian length modulo 2^32. For a
    // stream of 4 GiB or more the value wraps, libdeflate then runs out of room, and this path
    // gives up.
    const std::uint64_t claimed = std::uint64_t(trailer[0]) | std::uint64_t(trailer[1]) << 8
                                  | std::uint64_t(trailer[2]) << 16 | std::uint64_t(trailer[3]) << 24;
    if (claimed > keepUpTo || claimed > maxStream || BeyondRatio(claimed, limits))
        return false;
    std::string read;
    // A memory range is inflated in place. A file range is first read whole, and a read of 0 bytes
    // or an error makes this path fall back.
    const unsigned char* in = range.bytes ? range.bytes + range.begin : nullptr;
    if (in == nullptr) {
        read.resize(packed);
        for (std::uint64_t done = 0; done < packed;) {
            const ssize_t got = ReadAt(range, reinterpret_cast<unsigned char*>(read.data()) + done,
                                       size_t(packed - done), range.begin + done);
            if (got <= 0)
                return false;
            done += std::uint64_t(got);
        }
        in = reinterpret_cast<const unsigned char*>(read.data());
    }
    // The output buffer is exactly the claimed length, so a false trailer cannot make libdeflate
    // write more than that.
    tar->resize(claimed);
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    size_t used = 0, produced = 0;
    // libdeflate checks the trailer's CRC and length. used == packed shows that no bytes follow
    // the first gzip member, and produced == claimed that the whole buffer was filled.
    if (inflater
        && libdeflate_gzip_decompress_ex(inflater.get(), in, packed, tar->data(), tar->size(), &used, &produced)
               == LIBDEFLATE_SUCCESS
        && used == packed && produced == claimed)
        return true;
    // Swapping with an empty string releases the buffer instead of only emptying it.
    std::string().swap(*tar);
    return false;
}

} // namespace

Result CheckCompressedStream(const ByteRange& range, const Limits& limits, std::string* error, std::string* tar,
                             std::uint64_t keepUpTo)
{
    if (tar)
        tar->clear();
    bool keeping = tar != nullptr;
    if (range.end <= range.begin)
        return Fail(kRefused, error, "the package carries no content");
    // Headers and padding of the tar stream come on top of the entries' sizes.
    const std::uint64_t maxStream = limits.maxTotalBytes + 1024 * (limits.maxEntries + 2) + 20 * 512;
    // A stream that is to be kept is inflated in one go, twice as fast as
    // in blocks; any doubt about it, and it is checked block by block.
    if (keeping && InflateWhole(range, maxStream, limits, keepUpTo, tar))
        return kOk;
    z_stream z{};
    // 16 + MAX_WBITS makes zlib accept only a gzip wrapper and check its CRC-32 and length at the
    // end, returning Z_DATA_ERROR when they do not match.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return Fail(kFailed, error, "cannot start decompression");
    auto in = std::make_unique<unsigned char[]>(kBlock);
    auto out = std::make_unique<unsigned char[]>(kBlock);
    std::uint64_t pos = range.begin;
    std::uint64_t unpacked = 0;
    Result result = kOk;
    int z_result = Z_OK;
    while (z_result != Z_STREAM_END) {
        // New input is read only after zlib has used up the previous block. Running out of range
        // before Z_STREAM_END means the stream is truncated.
        if (z.avail_in == 0) {
            const std::uint64_t left = range.end - pos;
            if (left == 0) {
                result = Fail(kRefused, error, "the archive is cut short");
                break;
            }
            const ssize_t got = ReadAt(range, in.get(), left < kBlock ? size_t(left) : kBlock, pos);
            // A read error or an unexpected end of file is kFailed, not a refusal of the archive.
            if (got <= 0) {
                result = Fail(kFailed, error, std::string("cannot read the archive: ") + std::strerror(errno));
                break;
            }
            pos += std::uint64_t(got);
            z.next_in = in.get();
            z.avail_in = uInt(got);
        }
        z.next_out = out.get();
        z.avail_out = uInt(kBlock);
        z_result = inflate(&z, Z_NO_FLUSH);
        if (z_result != Z_OK && z_result != Z_STREAM_END) {
            result = Fail(kRefused, error, std::string("the archive is damaged: ") + (z.msg ? z.msg : "bad compressed data"));
            break;
        }
        // produced counts only this call's output, so unpacked is the running total of inflated
        // bytes.
        const size_t produced = kBlock - z.avail_out;
        unpacked += produced;
        // Once the stream outgrows keepUpTo, keeping stops for good and the memory is released.
        // The check still goes on, and success then returns with *tar empty.
        if (keeping && unpacked > keepUpTo) {
            keeping = false;
            std::string().swap(*tar);
        }
        if (keeping)
            tar->append(reinterpret_cast<const char*>(out.get()), produced);
        // Tested after each call, so the total can pass maxStream by at most one kBlock of output
        // before the refusal.
        if (unpacked > maxStream) {
            result = Fail(kRefused, error, "the archive unpacks to more than " + std::to_string(limits.maxTotalBytes) + " bytes");
            break;
        }
        if (BeyondRatio(unpacked, limits)) {
            result = Fail(kRefused, error, "the archive expands more than " + std::to_string(limits.maxRatio) + " times its size");
            break;
        }
    }
    // Z_STREAM_END with input left over, in the buffer or in the range, means something follows
    // the gzip member, such as a second member, and is refused.
    if (result == kOk && (z.avail_in != 0 || pos != range.end))
        result = Fail(kRefused, error, "the archive is followed by data that belongs to no archive");
    inflateEnd(&z);
    // On any failure a kept stream is released, so callers never receive a partial tar.
    if (result != kOk && tar)
        std::string().swap(*tar);
    return result;
}

struct archive* OpenArchiveMemory(const void* bytes, std::size_t size, std::string* error)
{
    // Tar and gzip support match what an OpenArchive reader is documented to have. libarchive
    // reads bytes in place, so bytes must outlive the reader.
    struct archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    archive_read_support_filter_gzip(a);
    if (archive_read_open_memory(a, bytes, size) != ARCHIVE_OK) {
        if (error)
            *error = "the archive cannot be read: " + ErrorOf(a);
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

struct archive* OpenTarInMemory(const std::string& tar, std::string* error)
{
    // No gzip filter is set, because the input is the already inflated tar that
    // CheckCompressedStream kept.
    struct archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    if (archive_read_open_memory(a, tar.data(), tar.size()) != ARCHIVE_OK) {
        if (error)
            *error = "the archive cannot be read: " + ErrorOf(a);
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

} // namespace archive_unpack
