#include "ContentManifest.h"

#include "app/Failure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <openssl/evp.h>

namespace content_manifest {
namespace {

bool IsOwnFile(const QString& rel)
{
    return rel == QLatin1String(kFileName) || rel == QLatin1String(kCompleteMark) || rel == QLatin1String(kCheckedRecord);
}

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

// OpenSSL's SHA-256 uses the processor's hash instructions where there are
// some: every file of the data folder is hashed after each unpack.
bool HashFile(const QString& path, QByteArray* sha256)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return false;
    static thread_local QByteArray block(1 << 18, Qt::Uninitialized);
    for (;;) {
        const qint64 got = f.read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (EVP_DigestUpdate(context.get(), block.constData(), size_t(got)) != 1)
            return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return false;
    *sha256 = QByteArray(reinterpret_cast<const char*>(digest), int(length));
    return true;
}

// Hashes the entries' files, spread over the processor's cores: a data
// folder is a thousand files and more, checked after every unpack.
bool HashAll(const QDir& root, QList<Entry>* entries, QString* error)
{
    const QString base = root.path() + QLatin1Char('/');
    Entry* const all = entries->data(); // detached here, once, before the threads share it
    const qsizetype count = entries->size();
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> unreadable{-1};
    const auto work = [&] {
        for (qsizetype i = next++; i < count && unreadable < 0; i = next++) {
            if (!HashFile(base + all[i].path, &all[i].sha256)) {
                qsizetype none = -1;
                unreadable.compare_exchange_strong(none, i);
            }
        }
    };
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
    const QDir root(folder);
    // Links are listed, never followed: a link in a data folder is an error.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = root.relativeFilePath(path);
        if (info.isSymLink())
            return Fail(error, QStringLiteral("%1 is a link").arg(rel));
        if (info.isDir())
            continue;
        if (!info.isFile())
            return Fail(error, QStringLiteral("%1 is not a plain file").arg(rel));
        if (IsOwnFile(rel))
            continue;
        if (!SafeRelativePath(rel))
            return Fail(error, QStringLiteral("%1 cannot be named in a manifest").arg(rel));
        Entry e;
        e.path = rel;
        e.size = info.size();
        entries->append(e);
    }
    return HashAll(root, entries, error);
}

QByteArray Text(QList<Entry> entries)
{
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
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype a = line.indexOf(' ');
        const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
        if (a != 64 || b < 0)
            return Fail(error, QStringLiteral("manifest line %1 is malformed").arg(lineNumber));
        Entry e;
        e.sha256 = QByteArray::fromHex(line.left(64));
        bool ok = false;
        e.size = line.mid(a + 1, b - a - 1).toLongLong(&ok);
        e.path = QString::fromUtf8(line.mid(b + 1));
        if (e.sha256.size() != 32 || e.sha256.toHex() != line.left(64).toLower() || !ok || e.size < 0)
            return Fail(error, QStringLiteral("manifest line %1 is malformed").arg(lineNumber));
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
    QHash<QString, const Entry*> byPath;
    for (const Entry& e : found)
        byPath.insert(e.path, &e);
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
    if (!byPath.isEmpty())
        return Fail(error, QStringLiteral("%1 is not in the manifest").arg(byPath.begin().key()));
    return true;
}

QByteArray MarkFor(const QByteArray& manifestText)
{
    return QCryptographicHash::hash(manifestText, QCryptographicHash::Sha256).toHex();
}

} // namespace content_manifest
