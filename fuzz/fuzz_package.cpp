// A package on any bytes: the trailer that finds the archive, then the
// archive checked and unpacked as the stub and the updater unpack it. It is
// unpacked or refused with a reason, never a crash, and nothing lands
// outside the destination.
#include "FuzzSupport.h"
#include "ArchiveUnpack.h"
#include "PackageTrailer.h"

#include <QDir>
#include <QFile>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As the stub finds its archive in itself; an input without a trailer is
    // taken as an archive from its first byte, so the reader is fuzzed too.
    std::uint64_t begin = 0;
    std::size_t end = size;
    if (size >= package_trailer::kSize && package_trailer::Read(data + size - package_trailer::kSize, &begin)
        && begin < size - package_trailer::kSize)
        end = size - package_trailer::kSize;
    else
        begin = 0;
    // As the stub and the updater go: the whole compressed stream checked
    // first (in one go, or block by block when in doubt), then the entries
    // unpacked from what the check kept, or from the archive itself. Limits
    // scaled down, so that bombs show within a run.
    archive_unpack::Limits limits = archive_unpack::BuildLimits(end - begin);
    limits.maxEntries = 64;
    limits.maxTotalBytes = 1u << 20;
    limits.ratioAllowance = 64u << 10;
    std::string tar;
    std::string streamError;
    const auto stream = archive_unpack::CheckCompressedStream({-1, begin, end, data}, limits, &streamError, &tar,
                                                              archive_unpack::kKeepInMemory);
    FUZZ_CHECK(stream == archive_unpack::kOk || !streamError.empty());
    FUZZ_CHECK(stream == archive_unpack::kOk || tar.empty());
    FUZZ_CHECK(tar.size() <= limits.maxTotalBytes + 1024 * (limits.maxEntries + 2) + 20 * 512);
    const archive_unpack::OpenArchive open = [&](std::string* error) -> struct archive* {
        if (!tar.empty())
            return archive_unpack::OpenTarInMemory(tar, error);
        return archive_unpack::OpenArchiveMemory(data + begin, end - begin, error);
    };

    const QString root = FuzzScratch().path();
    const QString destination = root + QStringLiteral("/out");
    QDir(destination).removeRecursively();
    std::vector<archive_unpack::Entry> entries;
    std::string error;
    const auto result = archive_unpack::Unpack(open, QFile::encodeName(destination).toStdString(), &entries, &error,
                                               nullptr, archive_unpack::Passes::CheckThenWrite, limits);
    FUZZ_CHECK(result == archive_unpack::kOk || !error.empty());
    // Nothing beside the destination folder.
    const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    FUZZ_CHECK(beside.size() <= 1);
    return 0;
}
