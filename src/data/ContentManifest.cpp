/*
 * Describes a data folder as the SHA-256, size and relative path of each plain file below it,
 * writes and strictly parses that manifest text, and checks a folder against it. Describe walks
 * the folder through open folder descriptors, refusing links and anything but files and folders,
 * then hashes what it found on up to four threads. Check parses the manifest, describes the folder
 * and requires an exact one-to-one match of paths, sizes and hashes. MarkFor gives the hex SHA-256
 * of a manifest's exact bytes.
 */
#include "ContentManifest.h"

#include "app/Failure.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace content_manifest {
namespace {

// These names are skipped when a folder is listed and refused when a manifest names them, so
// writing them never changes what is described.
bool IsOwnFile(const QString& rel)
{
    return rel == QLatin1String(kFileName) || rel == QLatin1String(kCompleteMark) || rel == QLatin1String(kCheckedRecord);
}

// Only relative paths with "/" separators, no control characters and no empty, "." or ".." part
// pass: "a//b", "./a" and "a/../b" fail, "xp3/a.xp3" passes.
bool SafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/'))
        || path.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// A plain file found below the folder: the folder it sits in (open, so
// nothing on its path is looked up again) and its name there.
struct Found {
    // Owned by the walk's OpenFolders, not by this struct.
    int folder = -1;
    QByteArray name;
};

// Open folders of a walk, closed when it ends.
class OpenFolders {
public:
    // Folders stay open until Describe returns because the Found entries open their files through
    // them when hashing.
    ~OpenFolders()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    int keep(int fd)
    {
        m_fds.push_back(fd);
        return fd;
    }

private:
    std::vector<int> m_fds;
};

// Every entry below the folder open at fd, each folder read once and no link
// followed: a link in a data folder is an error, as is anything that is not
// a plain file or a folder.
bool List(int fd, const QString& prefix, OpenFolders& open, QList<Entry>* entries, std::vector<Found>* found,
          QString* error)
{
    // closedir closes the descriptor fdopendir took, so a duplicate is read and fd stays open for
    // openat, fstatat and later hashing.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (dir == nullptr) {
        if (copy >= 0)
            ::close(copy);
        return Fail(error, QStringLiteral("cannot read %1").arg(prefix.isEmpty() ? QStringLiteral(".") : prefix));
    }
    const std::unique_ptr<DIR, decltype(&closedir)> closing(dir, &closedir);
    while (const dirent* d = readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..")
            continue;
        const QString rel = prefix + QFile::decodeName(name);
        unsigned char type = d->d_type;
        // Some file systems leave d_type unknown; fstatat without following links gives the type,
        // and anything else maps to DT_FIFO so it is refused below.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return Fail(error, QStringLiteral("cannot read %1").arg(rel));
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type == DT_LNK)
            return Fail(error, QStringLiteral("%1 is a link").arg(rel));
        if (type == DT_DIR) {
            // O_NOFOLLOW makes a folder that has become a link fail to open instead of leading
            // elsewhere.
            const int sub = ::openat(fd, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                return Fail(error, QStringLiteral("cannot read %1").arg(rel));
            if (!List(open.keep(sub), rel + QLatin1Char('/'), open, entries, found, error))
                return false;
            continue;
        }
        if (type != DT_REG)
            return Fail(error, QStringLiteral("%1 is not a plain file").arg(rel));
        if (IsOwnFile(rel))
            continue;
        if (!SafeRelativePath(rel))
            return Fail(error, QStringLiteral("%1 cannot be named in a manifest").arg(rel));
        Entry e;
        e.path = rel;
        entries->append(e);
        // entries and found grow together, so index i of one names the same file as index i of the
        // other in HashAll.
        found->push_back({fd, name});
    }
    return true;
}

// OpenSSL's SHA-256 uses the processor's hash instructions where there are
// some: every file of the data folder is hashed after each unpack. The size
// is the one of the file that was hashed.
bool HashFile(const Found& file, Entry* entry, EVP_MD_CTX* context, QByteArray& block)
{
    struct Closing {
        int fd;
        ~Closing()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } const opened{::openat(file.folder, file.name.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)};
    const int fd = opened.fd;
    if (fd < 0)
        return false;
    struct stat st {};
    // fstat on the opened descriptor checks that what was opened is still a plain file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        return false;
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
        if (EVP_DigestUpdate(context, block.constData(), size_t(got)) != 1)
            return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        return false;
    // The size counts the bytes actually read, so size and hash describe the same content even if
    // the file changed after listing.
    entry->size = total;
    entry->sha256 = QByteArray(reinterpret_cast<const char*>(digest), int(length));
    return true;
}

// Hashes the files, spread over the processor's cores: a data folder is a
// thousand files and more, checked after every unpack.
bool HashAll(const std::vector<Found>& found, QList<Entry>* entries, QString* error)
{
    // data() detaches the shared list once here; each thread then writes only its own indexes,
    // with no copy made on a thread.
    Entry* const all = entries->data(); // detached here, once, before the threads share it
    const qsizetype count = entries->size();
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> unreadable{-1};
    const auto work = [&] {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray block(1 << 18, Qt::Uninitialized);
        // next hands each index to one thread only; all threads stop taking work once any file has
        // failed.
        for (qsizetype i = next++; i < count && unreadable < 0; i = next++) {
            if (!context || !HashFile(found[size_t(i)], &all[i], context.get(), block)) {
                qsizetype none = -1;
                // Only the first failure recorded is kept, so the error names a single file.
                unreadable.compare_exchange_strong(none, i);
            }
        }
    };
    // 8 cores give min(3, 7) = 3 helpers plus the calling thread; 1 core gives none, and a
    // hardware_concurrency of 0 counts as 1. Helpers start only for more than 64 files.
    const unsigned helpers = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers && count > 64; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    if (unreadable >= 0)
        return Fail(error, QStringLiteral("cannot read %1").arg(all[unreadable.load()].path));
    return true;
}

} // namespace

bool Describe(const QString& folder, QList<Entry>* entries, QString* error)
{
    entries->clear();
    OpenFolders open;
    // The folder itself may be reached through a link; only what lies below it is refused when it
    // is a link.
    const int root = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return Fail(error, QStringLiteral("cannot read %1").arg(folder));
    std::vector<Found> found;
    return List(open.keep(root), QString(), open, entries, &found, error) && HashAll(found, entries, error);
}

QByteArray Text(QList<Entry> entries)
{
    // Sorting a copy by QString order gives the same text for the same folder however the
    // directory listed its entries.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    QByteArray out = "# SHA-256, size in bytes and path of every file of the data folder\n";
    for (const Entry& e : entries)
        out += e.sha256.toHex() + ' ' + QByteArray::number(e.size) + ' ' + e.path.toUtf8() + '\n';
    return out;
}

bool Parse(const QByteArray& text, QList<Entry>* entries, QString* error)
{
    entries->clear();
    QHash<QString, bool> seen;
    int lineNumber = 0;
    for (const QByteArray& line : text.split('\n')) {
        ++lineNumber;
        // Skips the empty piece after the final newline as well as comment lines.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype a = line.indexOf(' ');
        const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
        // The first space must sit at offset 64; the path is everything after the second space, so
        // it may itself hold spaces.
        if (a != 64 || b < 0)
            return Fail(error, QStringLiteral("manifest line %1 is malformed").arg(lineNumber));
        Entry e;
        e.sha256 = QByteArray::fromHex(line.left(64));
        bool ok = false;
        e.size = line.mid(a + 1, b - a - 1).toLongLong(&ok);
        e.path = QString::fromUtf8(line.mid(b + 1));
        // The hex round trip refuses any character that fromHex would silently skip; upper-case
        // digits are still accepted.
        if (e.sha256.size() != 32 || e.sha256.toHex() != line.left(64).toLower() || !ok || e.size < 0)
            return Fail(error, QStringLiteral("manifest line %1 is malformed").arg(lineNumber));
        // The UTF-8 round trip refuses a path that is not valid UTF-8.
        if (!SafeRelativePath(e.path) || IsOwnFile(e.path) || e.path.toUtf8() != line.mid(b + 1))
            return Fail(error, QStringLiteral("manifest line %1 names an unsafe path").arg(lineNumber));
        if (seen.contains(e.path))
            return Fail(error, QStringLiteral("manifest names %1 twice").arg(e.path));
        seen.insert(e.path, true);
        entries->append(e);
    }
    if (entries->isEmpty())
        return Fail(error, QStringLiteral("the manifest names no file"));
    return true;
}

bool Check(const QString& folder, const QByteArray& manifestText, QString* error, const QString& manifestPath)
{
    QList<Entry> wanted;
    if (!Parse(manifestText, &wanted, error))
        return false;
    QList<Entry> found;
    if (!Describe(folder, &found, error))
        return false;
    // The pointers stay valid: found is neither changed nor freed until Check returns.
    QHash<QString, const Entry*> byPath;
    for (const Entry& e : found)
        byPath.insert(e.path, &e);
    // The manifest itself, when it lies in the folder under manifestPath, need not name itself.
    byPath.remove(manifestPath);
    for (const Entry& w : wanted) {
        const Entry* f = byPath.value(w.path);
        if (!f)
            return Fail(error, QStringLiteral("%1 is missing").arg(w.path));
        if (f->size != w.size)
            return Fail(error, QStringLiteral("%1 has %2 bytes instead of %3").arg(w.path).arg(f->size).arg(w.size));
        if (f->sha256 != w.sha256)
            return Fail(error, QStringLiteral("%1 does not match its hash").arg(w.path));
        byPath.remove(w.path);
    }
    // What remains is on disk but not in the manifest; the error names whichever one the hash
    // gives first.
    if (!byPath.isEmpty())
        return Fail(error, QStringLiteral("%1 is not in the manifest").arg(byPath.begin().key()));
    return true;
}

QByteArray MarkFor(const QByteArray& manifestText)
{
    // Any change of a byte in the manifest text, even of a comment, gives a different mark.
    return QCryptographicHash::hash(manifestText, QCryptographicHash::Sha256).toHex();
}

} // namespace content_manifest
