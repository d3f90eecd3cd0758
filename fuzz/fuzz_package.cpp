// A package on any bytes: the trailer that finds the archive, then the
// archive checked and unpacked as the stub and the updater unpack it. It is
// unpacked or refused with a reason, never a crash, and nothing lands
// outside the destination.
#include "FuzzSupport.h"
#include "ArchiveUnpack.h"
#include "PackageTrailer.h"

#include <QDir>
#include <QFile>
#include <archive.h>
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
    const archive_unpack::OpenArchive open = [&](std::string* error) -> struct archive* {
        struct archive* a = archive_read_new();
        archive_read_support_format_tar(a);
        archive_read_support_filter_gzip(a);
        if (archive_read_open_memory(a, data + begin, end - begin) != ARCHIVE_OK) {
            *error = archive_error_string(a) ? archive_error_string(a) : "cannot open";
            archive_read_free(a);
            return nullptr;
        }
        return a;
    };

    const QString root = FuzzScratch().path();
    const QString destination = root + QStringLiteral("/out");
    QDir(destination).removeRecursively();
    std::vector<archive_unpack::Entry> entries;
    std::string error;
    const auto result = archive_unpack::Unpack(open, QFile::encodeName(destination).toStdString(), &entries, &error);
    FUZZ_CHECK(result == archive_unpack::kOk || !error.empty());
    // Nothing beside the destination folder.
    const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    FUZZ_CHECK(beside.size() <= 1);
    return 0;
}
