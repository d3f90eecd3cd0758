/*
 * Writes unpacked entries through folder descriptors rather than full paths. FolderAt resolves
 * each folder of a normalised path recursively from the root descriptor. It creates missing
 * folders with OpenChild and caches each descriptor in m_folders for later entries. For each file,
 * BeginFile, Write and EndFile run in that order, with m_file holding the one open file between
 * them; MakeFolder only creates folders and sets their modes. SetMode uses the umask read once at
 * construction to skip fchmod when creation already gave the exact mode.
 */
#include "FolderWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive_unpack {

namespace {

// umask() cannot be read without being set, and setting it for a moment
// would change the modes of files other threads create meanwhile; the
// kernel shows it here. When it cannot be read, every mode is set anew.
mode_t CurrentUmask()
{
    // 0777 treats every bit as possibly removed, so SetMode falls back to fchmod for every new
    // entry when the status file cannot be read. The "e" in the mode is glibc's close-on-exec
    // flag.
    mode_t mask = 0777;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            // The kernel prints the umask in octal, as in "Umask:\t0022"; only the permission bits
            // are kept.
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// "a//./b/" becomes "a/b"; false at a ".." component.
bool Normalise(const std::string& path, std::string* out)
{
    out->clear();
    std::size_t start = 0;
    // A leading slash, repeated slashes and "." give empty or skipped components, so "/a" also
    // becomes "a". A path of only "." or "./" becomes empty, which MakeFolder takes as the
    // destination folder and BeginFile refuses.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::size_t length = slash - start;
        if (length == 2 && path.compare(start, 2, "..") == 0)
            return false;
        if (length > 0 && !(length == 1 && path[start] == '.')) {
            if (!out->empty())
                *out += '/';
            out->append(path, start, length);
        }
        start = slash + 1;
    }
    return true;
}

bool Failed(std::string* error, const std::string& what, int why)
{
    *error = what + ": " + std::strerror(why);
    return false;
}

} // namespace

FolderWriter::FolderWriter(int root)
    : m_root(fcntl(root, F_DUPFD_CLOEXEC, 0))
    , m_umask(CurrentUmask())
{
}

FolderWriter::~FolderWriter()
{
    if (m_file >= 0)
        ::close(m_file);
    // m_root is never put in m_folders, so it is closed only once, below.
    for (const auto& [path, fd] : m_folders)
        ::close(fd);
    if (m_root >= 0)
        ::close(m_root);
}

bool FolderWriter::SetMode(int fd, mode_t mode, bool created)
{
    // A new entry has the asked mode unless the umask took bits away.
    if (created && (mode & m_umask) == 0)
        return true;
    struct stat st {};
    // An existing entry is changed only when its low 12 mode bits differ; a failed fstat also
    // leads to fchmod.
    if (!created && fstat(fd, &st) == 0 && (st.st_mode & 07777) == mode)
        return true;
    return fchmod(fd, mode) == 0;
}

int FolderWriter::OpenChild(int parent, const std::string& name, const std::string& shown, std::string* error)
{
    // EEXIST is accepted whatever stands at the name. openat then refuses a file with ENOTDIR and
    // a symbolic link with ELOOP, because of O_NOFOLLOW.
    const bool created = mkdirat(parent, name.c_str(), 0755) == 0;
    if (!created && errno != EEXIST) {
        Failed(error, "cannot create folder " + shown, errno);
        return -1;
    }
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            *error = "cannot enter folder " + shown + ": it is a link";
        else
            Failed(error, "cannot enter folder " + shown, errno);
        return -1;
    }
    // Only a folder made here gets 0755 at once; an existing one keeps its mode until a folder
    // entry of its own names it.
    if (created && !SetMode(fd, 0755, true)) {
        Failed(error, "cannot set the mode of folder " + shown, errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

int FolderWriter::FolderAt(const std::string& path, std::size_t end, std::string* error)
{
    // end is the prefix length. For "a/b/c" with end 3, "a/b" is looked up, its parent "a" is
    // resolved first, and that parent's parent is the root. Failed opens are not cached, so a
    // later entry tries again.
    if (end == 0)
        return m_root;
    const std::string folder = path.substr(0, end);
    if (const auto known = m_folders.find(folder); known != m_folders.end())
        return known->second;
    const std::size_t slash = folder.rfind('/');
    const int parent = FolderAt(path, slash == std::string::npos ? 0 : slash, error);
    if (parent < 0)
        return -1;
    const int fd = OpenChild(parent, folder.substr(slash == std::string::npos ? 0 : slash + 1), folder, error);
    if (fd >= 0)
        m_folders.emplace(folder, fd);
    return fd;
}

bool FolderWriter::MakeFolder(const std::string& path, mode_t mode, std::string* error)
{
    std::string clean;
    // The root is tested before the path, so a writer without a root fails the same way for every
    // entry.
    if (m_root < 0)
        return Failed(error, "cannot use the destination folder", EBADF);
    if (!Normalise(path, &clean)) {
        *error = "refusing path leaving the folder " + path;
        return false;
    }
    // The destination folder itself keeps the mode its owner gave it.
    if (clean.empty())
        return true;
    const int fd = FolderAt(clean, clean.size(), error);
    if (fd < 0)
        return false;
    // A folder that was there already, or was made for an earlier entry,
    // gets the entry's mode too.
    if (!SetMode(fd, mode, false))
        return Failed(error, "cannot set the mode of folder " + clean, errno);
    return true;
}

bool FolderWriter::BeginFile(const std::string& path, mode_t mode, std::string* error)
{
    // A file still open from an earlier entry is closed before the new one is made.
    if (m_file >= 0)
        EndFile(error);
    std::string clean;
    if (m_root < 0)
        return Failed(error, "cannot use the destination folder", EBADF);
    if (!Normalise(path, &clean)) {
        *error = "refusing path leaving the folder " + path;
        return false;
    }
    if (clean.empty()) {
        *error = "an entry without a usable name";
        return false;
    }
    const std::size_t slash = clean.rfind('/');
    const int folder = FolderAt(clean, slash == std::string::npos ? 0 : slash, error);
    if (folder < 0)
        return false;
    const std::string name = clean.substr(slash == std::string::npos ? 0 : slash + 1);
    // O_EXCL with O_NOFOLLOW never opens what already stands at the name, not even through a link.
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(folder, name.c_str(), kCreate, mode);
    // unlinkat with flags 0 cannot remove a folder, so a folder standing at a file's name ends in
    // "cannot replace".
    if (fd < 0 && errno == EEXIST) {
        // What stands there goes, and is never opened: a link is removed
        // itself, and a hard link's other names keep their content.
        if (unlinkat(folder, name.c_str(), 0) != 0)
            return Failed(error, "cannot replace " + clean, errno);
        // Only one retry: if something appears at the name again in between, the create fails with
        // EEXIST.
        fd = openat(folder, name.c_str(), kCreate, mode);
    }
    if (fd < 0)
        return Failed(error, "cannot create " + clean, errno);
    if (!SetMode(fd, mode, true)) {
        // errno is saved before close, which may change it.
        const int why = errno;
        ::close(fd);
        return Failed(error, "cannot set the mode of " + clean, why);
    }
    m_file = fd;
    m_fileName = clean;
    return true;
}

bool FolderWriter::Write(const void* data, std::size_t size, std::int64_t offset, std::string* error)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // pwrite at absolute offsets follows libarchive's block offsets, and the loop covers short
        // writes. m_file must be open from BeginFile.
        const ssize_t wrote = pwrite(m_file, next, size, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes is reported as ENOSPC, so the loop cannot spin without progress.
        if (wrote <= 0)
            return Failed(error, "cannot write " + m_fileName, wrote < 0 ? errno : ENOSPC);
        next += wrote;
        size -= static_cast<std::size_t>(wrote);
        offset += wrote;
    }
    return true;
}

bool FolderWriter::EndFile(std::string* error)
{
    if (m_file < 0)
        return true;
    const int fd = m_file;
    // m_file is cleared before close, so a failed close is never repeated on a descriptor number
    // the process may have reused. EINTR from close counts as success.
    m_file = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return Failed(error, "cannot finish " + m_fileName, errno);
    return true;
}

} // namespace archive_unpack
