#pragma once
// Writes unpacked entries below one folder, opened once. Every folder on an
// entry's path is opened relative to its parent's descriptor and kept open
// for the entries that follow, so a file costs one create, its writes and a
// close: no path is looked up from the top again, and none is followed
// through a link. A link (or anything but a folder) where a folder of the
// path should be stops the write; a file, link or special file already
// standing at a file's name is removed, never written through.
//
// Modes are exactly the ones asked for, whatever the process's umask.
// No Qt here: the self-extracting content stub links this too.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace archive_unpack {

class FolderWriter {
public:
    // root: an open descriptor of the destination folder; the writer keeps
    // its own duplicate, so the caller may close theirs.
    explicit FolderWriter(int root);
    ~FolderWriter();
    FolderWriter(const FolderWriter&) = delete;
    FolderWriter& operator=(const FolderWriter&) = delete;

    // path: relative, '/'-separated, as an archive names it ("./" and empty
    // components are passed over; ".." is refused). False with *error.
    bool MakeFolder(const std::string& path, mode_t mode, std::string* error);
    // Creates the file anew (with its folders) and keeps it open for Write.
    bool BeginFile(const std::string& path, mode_t mode, std::string* error);
    bool Write(const void* data, std::size_t size, std::int64_t offset, std::string* error);
    // Closes the file; a write error the file system reports only now counts.
    bool EndFile(std::string* error);

private:
    // The descriptor of the folder path[0..end), made where missing.
    int FolderAt(const std::string& path, std::size_t end, std::string* error);
    int OpenChild(int parent, const std::string& name, const std::string& shown, std::string* error);
    bool SetMode(int fd, mode_t mode, bool created);

    int m_root = -1;
    mode_t m_umask = 0;
    int m_file = -1;
    std::string m_fileName;
    std::unordered_map<std::string, int> m_folders; // normalised relative path -> open descriptor
};

} // namespace archive_unpack
