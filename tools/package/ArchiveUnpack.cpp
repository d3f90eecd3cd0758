#include "ArchiveUnpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive_unpack {

namespace {

Result Fail(Result code, std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return code;
}

bool MakeFolders(const std::string& folder)
{
    size_t start = 0;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string partial = folder.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        start = slash + 1;
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result Extract(const OpenArchive& open, std::vector<Entry>* entries, std::string* error, const Progress& progress)
{
    struct archive* a = open(error);
    if (a == nullptr)
        return kFailed;
    struct archive* disk = archive_write_disk_new();
    archive_write_disk_set_options(disk, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                             | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_PERM);
    archive_write_disk_set_standard_lookup(disk);

    Result result = kOk;
    struct archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        // Checked again: the archive is read a second time and could differ.
        const std::string refusal = RefusalOf(entry);
        if (!refusal.empty()) {
            result = Fail(kRefused, error, "refusing " + refusal);
            break;
        }
        if (entries)
            entries->push_back({archive_entry_pathname(entry), archive_entry_filetype(entry) == AE_IFDIR,
                                archive_entry_size(entry)});
        if (archive_write_header(disk, entry) != ARCHIVE_OK) {
            result = Fail(kFailed, error, std::string("cannot write ") + archive_entry_pathname(entry) + ": "
                                              + archive_error_string(disk));
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int d;
        while ((d = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(disk, block, size, offset) != ARCHIVE_OK) {
                d = ARCHIVE_FATAL;
                break;
            }
            // Per block, so a window stays alive through one large file.
            if (progress)
                progress(archive_filter_bytes(a, -1));
        }
        if (d != ARCHIVE_EOF) {
            result = Fail(kFailed, error, std::string("cannot unpack ") + archive_entry_pathname(entry) + ": "
                                              + archive_error_string(a) + " / " + archive_error_string(disk));
            break;
        }
        if (archive_write_finish_entry(disk) != ARCHIVE_OK) {
            result = Fail(kFailed, error, std::string("cannot finish ") + archive_entry_pathname(entry) + ": "
                                              + archive_error_string(disk));
            break;
        }
    }
    if (result == kOk && r != ARCHIVE_EOF)
        result = Fail(kFailed, error, std::string("the archive is damaged: ") + archive_error_string(a));
    if (archive_write_close(disk) != ARCHIVE_OK && result == kOk)
        result = Fail(kFailed, error, std::string("cannot finish unpacking: ") + archive_error_string(disk));
    archive_write_free(disk);
    archive_read_free(a);
    return result;
}

} // namespace

std::string RefusalOf(struct archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || *name == '\0')
        return "an entry without a usable name";
    const std::string path(name);
    if (path[0] == '/')
        return "absolute path " + path;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return "path leaving the folder " + path;
        start = slash + 1;
    }
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr)
        return "link " + path;
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        return "special file " + path;
    if (archive_entry_perm(entry) & (S_ISUID | S_ISGID))
        return "set-id file " + path;
    return std::string();
}

Result CheckEntries(const OpenArchive& open, std::vector<Entry>* entries, std::string* error)
{
    struct archive* a = open(error);
    if (a == nullptr)
        return kFailed;
    if (entries)
        entries->clear();
    Result result = kOk;
    struct archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const std::string refusal = RefusalOf(entry);
        if (!refusal.empty()) {
            result = Fail(kRefused, error, "refusing " + refusal);
            break;
        }
        if (entries)
            entries->push_back({archive_entry_pathname(entry), archive_entry_filetype(entry) == AE_IFDIR,
                                archive_entry_size(entry)});
        archive_read_data_skip(a);
    }
    if (result == kOk && r != ARCHIVE_EOF)
        result = Fail(kFailed, error, std::string("the archive is damaged: ") + archive_error_string(a));
    archive_read_free(a);
    return result;
}

Result Unpack(const OpenArchive& open, const std::string& folder, std::vector<Entry>* entries, std::string* error,
              const Progress& progress, Passes passes)
{
    if (passes == Passes::CheckThenWrite) {
        if (Result r = CheckEntries(open, nullptr, error); r != kOk)
            return r;
    }
    if (entries)
        entries->clear();
    if (!MakeFolders(folder))
        return Fail(kFailed, error, "cannot create folder " + folder + ": " + std::strerror(errno));
    // The secure extraction options refuse absolute names, so entries are
    // written relative to the folder, entered for the time of the unpack.
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0)
        return Fail(kFailed, error, std::string("cannot remember the working folder: ") + std::strerror(errno));
    if (chdir(folder.c_str()) != 0) {
        ::close(back);
        return Fail(kFailed, error, "cannot enter folder " + folder + ": " + std::strerror(errno));
    }
    const Result result = Extract(open, entries, error, progress);
    if (fchdir(back) != 0 && result == kOk) {
        ::close(back);
        return Fail(kFailed, error, std::string("cannot return to the working folder: ") + std::strerror(errno));
    }
    ::close(back);
    return result;
}

struct archive* OpenArchiveFile(const std::string& path, std::string* error)
{
    struct archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    archive_read_support_filter_gzip(a);
    if (archive_read_open_filename(a, path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        if (error)
            *error = "the archive " + path + " cannot be read: " + archive_error_string(a);
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

} // namespace archive_unpack
