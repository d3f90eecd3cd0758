// The content package: this program with a tar archive appended. Run as
//   vrndata.giz -d/destination/folder/
// it unpacks the archive into the folder (created if needed) and exits with 0,
// or with a non-zero code and one line on standard error on the first
// problem. The archive is checked whole before a single file is written: its
// compressed stream and checksums, its size against the build's limits, and
// every entry, so an absolute path, a ".." component, a link or anything but
// a plain file or folder is refused with nothing unpacked.
#include "ArchiveUnpack.h"
#include "PackageTrailer.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

namespace {

// Refusals and failures of the unpack exit with archive_unpack::kRefused or kFailed.
enum ExitCode { kOk = 0, kUsage = 2, kNoPayload = 3 };

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "vrndata: %s\n", message.c_str());
    return code;
}

// The appended archive: a byte range of our own executable.
struct Payload {
    int fd = -1;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t pos = 0;
    unsigned char buffer[64 * 1024];
};

la_ssize_t ReadPayload(struct archive*, void* data, const void** block)
{
    auto* p = static_cast<Payload*>(data);
    const std::uint64_t left = p->end - p->pos;
    const size_t want = left < sizeof p->buffer ? static_cast<size_t>(left) : sizeof p->buffer;
    if (want == 0)
        return 0;
    const ssize_t got = pread(p->fd, p->buffer, want, static_cast<off_t>(p->pos));
    if (got <= 0)
        return ARCHIVE_FATAL;
    p->pos += static_cast<std::uint64_t>(got);
    *block = p->buffer;
    return got;
}

bool LocatePayload(Payload* p, std::string* error)
{
    p->fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (p->fd < 0) {
        *error = std::string("cannot read the package itself: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(p->fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < package_trailer::kSize) {
        *error = "the package carries no content";
        return false;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    unsigned char trailer[package_trailer::kSize];
    if (pread(p->fd, trailer, sizeof trailer, static_cast<off_t>(size - sizeof trailer))
            != static_cast<ssize_t>(sizeof trailer)
        || !package_trailer::Read(trailer, &p->begin) || p->begin >= size - sizeof trailer) {
        *error = "the package carries no content";
        return false;
    }
    p->end = size - sizeof trailer;
    return true;
}

struct archive* OpenArchive(Payload* p, std::string* error)
{
    p->pos = p->begin;
    struct archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    archive_read_support_filter_gzip(a);
    if (archive_read_open(a, p, nullptr, ReadPayload, nullptr) != ARCHIVE_OK) {
        const char* why = archive_error_string(a);
        *error = std::string("the archive cannot be read: ") + (why ? why : "no further detail");
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

// "-d/folder/" (the documented form) or "-d /folder/".
std::string DestinationFrom(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg(argv[i]);
        if (arg == "-d" && i + 1 < argc)
            return argv[i + 1];
        if (arg.size() > 2 && arg.compare(0, 2, "-d") == 0)
            return arg.substr(2);
    }
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    // Entry names are UTF-8; without a UTF-8 locale libarchive cannot convert them.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        std::setlocale(LC_CTYPE, "");

    std::string folder = DestinationFrom(argc, argv);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return Fail(kUsage, "usage: vrndata -d<destination folder>/");

    Payload payload;
    std::string error;
    if (!LocatePayload(&payload, &error))
        return Fail(kNoPayload, error);

    const archive_unpack::Limits limits = archive_unpack::BuildLimits(payload.end - payload.begin);
    // The stream is inflated once: the check keeps what it inflated, and
    // the entries are checked and written from that. Only an archive too
    // large to keep is inflated again for each pass.
    std::string tar;
    if (const auto r = archive_unpack::CheckCompressedStream({payload.fd, payload.begin, payload.end}, limits, &error,
                                                             &tar, archive_unpack::kKeepInMemory);
        r != archive_unpack::kOk)
        return Fail(r, error);
    const archive_unpack::OpenArchive open = [&payload, &tar](std::string* why) {
        return tar.empty() ? OpenArchive(&payload, why) : archive_unpack::OpenTarInMemory(tar, why);
    };
    if (const auto r = archive_unpack::Unpack(open, folder, nullptr, &error, nullptr,
                                              archive_unpack::Passes::CheckThenWrite, limits);
        r != archive_unpack::kOk)
        return Fail(r, error);
    return kOk;
}
