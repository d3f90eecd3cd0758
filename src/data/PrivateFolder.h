#pragma once
#include <QString>
#include <memory>

// The few file-system operations that keep a user's folders to that user:
// ownership and permission checks that never follow a link, private folder
// creation, removal and swapping of whole folders, and an exclusive lock.
// This is the only place that calls the operating system directly for them.

enum class FolderState {
    Missing,       // nothing at the path
    Private,       // a folder owned by this user that nobody else can write
    Link,          // a symbolic link (never followed)
    OtherOwner,    // a folder owned by another user
    OpenToOthers,  // our folder, but group or others may write it
    NotAFolder,    // a file or something else
};

// Looks at the path itself, not at what a link points to.
FolderState InspectFolder(const QString& path);
// A plain file owned by this user that nobody else can write.
bool IsPrivateFile(const QString& path);
// A folder (a link to one is followed) that others may write without the
// sticky bit: any of them may rename or remove what this user puts there.
bool IsOpenWithoutSticky(const QString& path);

// Creates the folder with permissions 0700 whatever the umask; its parent
// must exist. False when something is already there.
bool MakePrivateFolder(const QString& path);
// Creates a new, empty, private folder beside path named path + "." + tag +
// "-" + six random characters, and returns its path (empty on failure).
QString MakePrivateSibling(const QString& path, const QString& tag);
// Removes a folder and everything below it; links found on the way (and a
// link at path itself) are removed, never followed.
bool RemoveTree(const QString& path);
// Exchanges two existing entries in one step (neither is ever missing).
// NotSupported: the file system cannot do it, nothing changed; the caller
// then takes two renames and must be able to undo them after a crash.
enum class ExchangeResult { Exchanged, NotSupported, Failed };
ExchangeResult ExchangeFolders(const QString& a, const QString& b, QString* error = nullptr);
// Renames a folder; false when the target exists.
bool RenameFolder(const QString& from, const QString& to);

// A folder private to this user whose place depends on who the user is, not
// on environment variables: the user's runtime folder of the login system
// when there is one, else a folder in the home folder the user database
// names. Created when missing; empty when there is none.
QString UserLockFolder();

// An exclusive lock on a file that the system releases when the holder ends,
// however it ends: a lock file left behind by a dead process locks nothing.
class ExclusiveFileLock {
public:
    ExclusiveFileLock();
    ~ExclusiveFileLock();
    enum Result { Locked, HeldElsewhere, Unavailable };
    // Unavailable: the file cannot be opened or locked (a link, a folder, no
    // rights); HeldElsewhere: another process holds the lock.
    Result tryLock(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
