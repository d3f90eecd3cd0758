/*
 * Builds signed packages from folders. A content package is a stub executable, then a
 * gzip-compressed tar of a data folder, then a trailer; a program package is a bare
 * gzip-compressed tar of an install tree that carries a file list and a manifest. Both kinds list
 * the folder with ListPlainFiles, pack it in memory through WriteFilesArchive, write it with
 * QSaveFile and then sign the whole written file into a detached Ed25519 ".sig" beside it. The
 * secret key is loaded and matched against the expected public key before any packing starts. Any
 * old signature is removed before the new package is written.
 */
#include "PackageWriter.h"

#include "PackageTrailer.h"
#include "app/DataFolderLayout.h"
#include "data/ContentManifest.h"
#include "ProgramPackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <algorithm>

namespace {

// Entries carry one fixed time, so the same folder always gives the same
// package; unpacking does not restore times anyway.
constexpr time_t kEntryTime = 1704067200;  // 2024-01-01

// libarchive write callback. The client data is the QByteArray given to archive_write_open2, so
// the whole archive grows in memory. Returning the full length tells libarchive that nothing was
// short-written.
la_ssize_t AppendToByteArray(struct archive*, void* data, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed write leaves
// any earlier file at path untouched.
bool SaveBytes(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms, QString* error)
{
    QSaveFile f(path);
    // A short write counts as a failure, just like a failed open or commit.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // Permissions are set after commit because only then is the new file at path.
    QFile::setPermissions(path, perms);
    return true;
}

// Owner read-write and read for everyone else; used for public keys, signatures and program
// packages. kExecutable adds execute for all three and is used only for the self-extracting
// content package, which must run.
const QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions kExecutable = kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                             | QFileDevice::ExeOther;

} // namespace

namespace {
// Every file below a folder, relative to it and sorted; false on a link or
// anything but a plain file.
bool ListPlainFiles(const QString& folder, QStringList* files, QString* error)
{
    // Absolute, so that names come out relative to the folder however it was given.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    // The folder's existence is checked before *files is cleared, so a missing folder leaves the
    // caller's list as it was.
    if (!root.exists()) {
        *error = QStringLiteral("no folder %1").arg(folder);
        return false;
    }
    files->clear();
    // Hidden and System entries are included so that dot-files and special files are either packed
    // or refused, never skipped without notice.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // A link is refused even when it points to a plain file, and so is a device or pipe that
        // QDir::System lets through.
        if (info.isSymLink() || !info.isFile()) {
            *error = QStringLiteral("%1 is not a plain file; a package holds only plain files").arg(path);
            return false;
        }
        *files << root.relativeFilePath(path);
    }
    // Sorting removes any dependence on iteration order; together with kEntryTime and the gzip
    // option below, the same folder gives the same archive bytes.
    std::sort(files->begin(), files->end());
    return true;
}
} // namespace

bool WriteArchive(const QString& dataDir, QByteArray* archiveBytes, QString* error)
{
    QStringList files;
    if (!ListPlainFiles(dataDir, &files, error))
        return false;
    // A folder that was unpacked before carries the old manifest and the
    // program's mark; the package gets a fresh manifest instead.
    files.removeAll(QString::fromLatin1(content_manifest::kFileName));
    files.removeAll(QString::fromLatin1(content_manifest::kCompleteMark));
    // The constants are compared against relative names, so both files must sit at the top of
    // dataDir.
    if (!files.contains(DataFolderLayout::kDatabase) || !files.contains(DataFolderLayout::kVersion)) {
        *error = QStringLiteral("%1 has no vrnbase.mdb or vrndata.ver: not a data folder").arg(dataDir);
        return false;
    }
    QList<content_manifest::Entry> manifest;
    // The manifest is built over dataDir before anything is packed; if that fails, the caller gets
    // its error and no archive.
    if (!content_manifest::Describe(dataDir, &manifest, error))
        return false;
    // Last, so that an unpacker cut short never leaves a manifest behind
    // that the files before it could be checked against.
    return WriteFilesArchive(dataDir, files, archiveBytes, error,
                             {{QString::fromLatin1(content_manifest::kFileName), content_manifest::Text(manifest)}});
}


// Packs the listed files in list order, then the extras in their order. The first failing step
// sets *error and ends packing, so its message is the one kept.
bool WriteFilesArchive(const QString& folder, const QStringList& files, QByteArray* archiveBytes, QString* error,
                       const QList<ExtraEntry>& extras)
{
    const QDir root(folder);
    archiveBytes->clear();
    struct archive* a = archive_write_new();
    // The restricted pax format writes plain ustar headers and adds pax extensions only when an
    // entry needs them, such as a long or non-ASCII name.
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    // Without a timestamp in the gzip header, packing the same input twice gives the same bytes.
    archive_write_set_options(a, "gzip:!timestamp");
    // The last block is not padded out to a full record, so the archive ends right after tar's end
    // marker; in a content package the trailer follows straight after it.
    archive_write_set_bytes_in_last_block(a, 1);
    // No open or close callbacks are given; archiveBytes is the client data that AppendToByteArray
    // receives.
    bool ok = archive_write_open2(a, archiveBytes, nullptr, AppendToByteArray, nullptr, nullptr) == ARCHIVE_OK;
    for (const QString& rel : files) {
        if (!ok)
            break;
        QFile f(root.filePath(rel));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(f.fileName());
            ok = false;
            break;
        }
        // Each file is read whole into memory before its entry is written.
        const QByteArray data = f.readAll();
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, rel.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        // Programs stay runnable once unpacked; nothing else is executable.
        archive_entry_set_perm(e, QFileInfo(f.fileName()).isExecutable() ? 0755 : 0644);
        archive_entry_set_size(e, data.size());
        archive_entry_set_mtime(e, kEntryTime, 0);
        // archive_write_data returning fewer bytes than the file holds also counts as a failure.
        ok = archive_write_header(a, e) == ARCHIVE_OK
             && archive_write_data(a, data.constData(), size_t(data.size())) == la_ssize_t(data.size());
        // The entry is freed whether or not its header and data were written.
        archive_entry_free(e);
        if (!ok)
            *error = QStringLiteral("cannot pack %1: %2").arg(rel, QString::fromUtf8(archive_error_string(a)));
    }
    // Extras come from memory and are always 0644, whatever their content.
    for (const ExtraEntry& extra : extras) {
        if (!ok)
            break;
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, extra.path.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, extra.bytes.size());
        archive_entry_set_mtime(e, kEntryTime, 0);
        ok = archive_write_header(a, e) == ARCHIVE_OK
             && archive_write_data(a, extra.bytes.constData(), size_t(extra.bytes.size())) == la_ssize_t(extra.bytes.size());
        archive_entry_free(e);
        if (!ok)
            *error = QStringLiteral("cannot pack %1: %2").arg(extra.path, QString::fromUtf8(archive_error_string(a)));
    }
    // Closing flushes the gzip stream. Its error is reported only when nothing failed before, so
    // an earlier message is not overwritten.
    if (archive_write_close(a) != ARCHIVE_OK && ok) {
        *error = QStringLiteral("cannot finish the archive: %1").arg(QString::fromUtf8(archive_error_string(a)));
        ok = false;
    }
    // Freed on every path, including a failed open.
    archive_write_free(a);
    return ok;
}

// Layout is stub, then archive, then trailer. The trailer records the stub size so that a reader
// can find where the archive starts. For example, with a 1000-byte stub and a 500-byte archive,
// the archive occupies offsets 1000 to 1499 and the trailer starts at 1500.
QByteArray SelfExtracting(const QByteArray& stub, const QByteArray& archiveBytes)
{
    unsigned char trailer[package_trailer::kSize];
    package_trailer::Write(std::uint64_t(stub.size()), trailer);
    return stub + archiveBytes + QByteArray(reinterpret_cast<const char*>(trailer), sizeof trailer);
}

bool ReadSecretKey(const QString& path, QByteArray* secretKey, QByteArray* publicKey, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read key file %1").arg(path);
        return false;
    }
    // Trimming drops the newline that WriteKeyPair writes after the hex.
    const QByteArray hex = f.readAll().trimmed();
    const QByteArray key = QByteArray::fromHex(hex);
    // Both lengths are checked. QByteArray::fromHex skips invalid characters, so a text of the
    // right length holding a non-hex character decodes to too few bytes and is refused here.
    if (hex.size() != 2 * crypto_sign_SECRETKEYBYTES || key.size() != crypto_sign_SECRETKEYBYTES) {
        *error = QStringLiteral("%1 is not a secret key (%2 hex digits)").arg(path).arg(2 * crypto_sign_SECRETKEYBYTES);
        return false;
    }
    *secretKey = key;
    if (publicKey) {
        publicKey->resize(crypto_sign_PUBLICKEYBYTES);
        // The public half is derived from the secret key, so the caller can compare it with the
        // expected public key.
        crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey->data()),
                                     reinterpret_cast<const unsigned char*>(key.constData()));
    }
    return true;
}

bool WriteKeyPair(const QString& secretKeyFile, const QString& publicKeyFile, QString* error)
{
    // libsodium must be initialised before it generates keys.
    if (sodium_init() < 0) {
        *error = QStringLiteral("libsodium cannot start");
        return false;
    }
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0'), sk(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    // The secret key file is readable only by its owner, and the public key file by everyone. If
    // saving the secret key fails, the public key is not written at all.
    const bool ok = SaveBytes(secretKeyFile, sk.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner, error)
                    && SaveBytes(publicKeyFile, pk.toHex() + '\n', kReadable, error);
    // The secret key bytes are wiped whether or not saving succeeded.
    sodium_memzero(sk.data(), size_t(sk.size()));
    return ok;
}

bool SignFile(const QString& path, const QByteArray& secretKey, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QByteArray bytes = f.readAll();
    QByteArray sig(crypto_sign_BYTES, '\0');
    // One detached signature over the whole file; the multi-part API would
    // make an Ed25519ph signature that crypto_sign_verify_detached rejects.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // The signature is saved as raw bytes, not hex, at path + ".sig".
    return SaveBytes(path + QStringLiteral(".sig"), sig, kReadable, error);
}

namespace {
// The secret key, refused when it does not belong to the public key the
// program is built with (when that is given).
bool LoadSigningKey(const QString& secretKeyFile, const QString& expectedPublicKeyHex, QByteArray* sk, QString* error)
{
    // Initialises libsodium for the callers' later signing as well.
    if (sodium_init() < 0) {
        *error = QStringLiteral("libsodium cannot start");
        return false;
    }
    QByteArray pk;
    if (!ReadSecretKey(secretKeyFile, sk, &pk, error))
        return false;
    // An empty expected key skips the check. The expected hex is trimmed and lower-cased because
    // toHex yields lower case, so an upper-case key from the build still matches.
    if (!expectedPublicKeyHex.isEmpty() && pk.toHex() != expectedPublicKeyHex.trimmed().toLatin1().toLower()) {
        *error = QStringLiteral("the secret key %1 belongs to public key %2, but the program is built with %3")
                     .arg(secretKeyFile, QString::fromLatin1(pk.toHex()), expectedPublicKeyHex);
        // A refused key does not stay in memory.
        sodium_memzero(sk->data(), size_t(sk->size()));
        return false;
    }
    return true;
}
} // namespace

bool WritePackage(const PackageOptions& o, QString* error)
{
    QByteArray sk;
    // The key is loaded and checked first, so a wrong key fails before any reading or packing.
    if (!LoadSigningKey(o.secretKeyFile, o.expectedPublicKeyHex, &sk, error))
        return false;
    QFile stubFile(o.stubPath);
    if (!stubFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the package stub %1").arg(o.stubPath);
        return false;
    }
    const QByteArray stub = stubFile.readAll();
    QByteArray archiveBytes;
    if (!WriteArchive(o.dataDir, &archiveBytes, error))
        return false;
    const QFileInfo out(o.outPath);
    if (!QDir().mkpath(out.absolutePath())) {
        *error = QStringLiteral("cannot create %1").arg(out.absolutePath());
        return false;
    }
    // The signature is removed first, so an interrupted run never leaves a
    // new package beside the old package's signature.
    QFile::remove(o.outPath + QStringLiteral(".sig"));
    // The content package is saved executable because it runs as its own unpacker. Signing runs
    // only once the save has succeeded.
    const bool ok = SaveBytes(o.outPath, SelfExtracting(stub, archiveBytes), kExecutable, error)
                    && SignFile(o.outPath, sk, error);
    // Wiped after the save and sign steps, whatever their result.
    sodium_memzero(sk.data(), size_t(sk.size()));
    return ok;
}

bool WriteProgramPackage(const QString& installTree, const QString& outPath, const QString& secretKeyFile,
                         const QString& expectedPublicKeyHex, QString* error)
{
    // The check is relative to installTree, so the tree must hold bin/varnelo directly below it.
    if (!QFileInfo(QDir(installTree).filePath(QStringLiteral("bin/varnelo"))).isFile()) {
        *error = QStringLiteral("%1 holds no bin/varnelo: not an install tree").arg(installTree);
        return false;
    }
    QByteArray sk;
    if (!LoadSigningKey(secretKeyFile, expectedPublicKeyHex, &sk, error))
        return false;
    QStringList files;
    // From here on, ok is chained instead of returning early, so the key is wiped at the end on
    // every path after it is loaded.
    bool ok = ListPlainFiles(installTree, &files, error);
    const QString listName = QString::fromLatin1(program_package::kFileList);
    const QString manifestName = QString::fromLatin1(program_package::kManifest);
    // The generated list and manifest would collide with tree files of the same names, so a tree
    // that already holds either is refused.
    for (const QString& own : {listName, manifestName})
        if (ok && files.contains(own)) {
            *error = QStringLiteral("%1 already holds %2").arg(installTree, own);
            ok = false;
        }
    QList<content_manifest::Entry> manifest;
    if (ok)
        ok = content_manifest::Describe(installTree, &manifest, error);
    QByteArray archiveBytes;
    if (ok) {
        // The list names itself and the manifest too: both are files of the
        // installation. The manifest names every file but itself.
        QStringList listed = files;
        listed << listName << manifestName;
        std::sort(listed.begin(), listed.end());
        const QByteArray list = listed.join(QLatin1Char('\n')).toUtf8() + '\n';
        // The manifest gets an entry for the list, so an unpacker can check the list too. It is
        // appended last and has no entry for the manifest itself.
        manifest.append({listName, list.size(), QCryptographicHash::hash(list, QCryptographicHash::Sha256)});
        // The manifest is the last entry, after the files and the list.
        ok = WriteFilesArchive(installTree, files, &archiveBytes, error,
                               {{listName, list}, {manifestName, content_manifest::Text(manifest)}});
    }
    if (ok && !QDir().mkpath(QFileInfo(outPath).absolutePath())) {
        *error = QStringLiteral("cannot create %1").arg(QFileInfo(outPath).absolutePath());
        ok = false;
    }
    if (ok) {
        // As for content packages: never a new package beside an old signature.
        QFile::remove(outPath + QStringLiteral(".sig"));
        // A program package has no stub, so it is saved readable but not executable.
        ok = SaveBytes(outPath, archiveBytes, kReadable, error) && SignFile(outPath, sk, error);
    }
    sodium_memzero(sk.data(), size_t(sk.size()));
    return ok;
}
