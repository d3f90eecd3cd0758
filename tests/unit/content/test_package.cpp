/*
 * Exercises the self-extracting content stub, the archive_unpack library and package signing.
 * Helpers build tar.gz streams with libarchive from exact entry lists, then damage them at the
 * gzip or tar level: cutting them, flipping bytes, altering the trailer length or faking an
 * entry's size. WritePackageFile joins an archive to a stub, and Unpack runs the result as a child
 * process. Stub tests judge it only by exit code, output text and what exists on disk afterwards.
 * The archive_unpack tests call the library directly over an in-memory archive. The SignedPackage
 * fixture makes a small data folder and a fresh key pair for each test.
 */
#include "ArchiveUnpack.h"
#include "ContentTestSupport.h"
#include "ProgramPackage.h"
#include "PackageWriter.h"
#include "data/ContentManifest.h"
#include "data/PackageSignature.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

namespace {

// One archive entry to write as given; target is the link destination for Symlink and Hardlink and
// is ignored for File and Directory.
struct Entry {
    const char* path;
    QByteArray data;
    enum Kind { File, Symlink, Hardlink, Directory } kind = File;
    const char* target = nullptr;
};

// libarchive write callback: appends each block to the QByteArray passed as client data and
// reports every byte as consumed.
la_ssize_t Append(struct archive*, void* data, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

// A tar.gz with exactly the entries given, however hostile.
QByteArray Archive(const QList<Entry>& entries)
{
    QByteArray out;
    struct archive* a = archive_write_new();
    // Restricted pax keeps plain ASCII names in ordinary ustar headers, so the first entry's
    // header starts at offset 0 of the tar stream, which ClaimSize relies on.
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    // Leaves the last block unpadded, so the output ends exactly with the gzip trailer; Flip and
    // WithStatedLength count the CRC and length fields from the end.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open2(a, &out, nullptr, Append, nullptr, nullptr);
    for (const Entry& e : entries) {
        struct archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname(ae, e.path);
        archive_entry_set_perm(ae, 0644);
        switch (e.kind) {
        case Entry::File:
            archive_entry_set_filetype(ae, AE_IFREG);
            archive_entry_set_size(ae, e.data.size());
            break;
        case Entry::Directory:
            archive_entry_set_filetype(ae, AE_IFDIR);
            archive_entry_set_perm(ae, 0755);
            break;
        case Entry::Symlink:
            archive_entry_set_filetype(ae, AE_IFLNK);
            archive_entry_set_symlink(ae, e.target);
            break;
        // A hard link is written as a regular-file header with a link name, no size and no data.
        case Entry::Hardlink:
            archive_entry_set_filetype(ae, AE_IFREG);
            archive_entry_set_hardlink(ae, e.target);
            break;
        }
        archive_write_header(a, ae);
        // Only plain files carry data; links and folders are header-only.
        if (e.kind == Entry::File)
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(ae);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

QString WritePackageFile(const QTemporaryDir& dir, const QByteArray& archiveBytes,
                         const QString& stub = QStringLiteral(VARNELO_PACKAGE_STUB))
{
    // Every call writes to the same name, so a later call in one folder replaces the earlier
    // package.
    const QString path = dir.filePath(QStringLiteral("vrndata.giz"));
    WriteAll(path, SelfExtracting(ReadAll(stub), archiveBytes));
    // Owner execute permission is needed because Unpack starts the package itself as a program.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// Runs a package as the program does: "-d" + folder + separator.
int Unpack(const QString& package, const QString& folder, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Folder and separator go in one argument glued to "-d", with no space.
    p.start(package, {QStringLiteral("-d") + folder + QStringLiteral("/")});
    // A run that takes over 30 seconds, or that ends by a crash rather than a normal exit, counts
    // as -1, so it can never be mistaken for the stub's own exit codes.
    if (!p.waitForFinished(30000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The tar stream inside, uncompressed: Gunzip(Archive(...)).
QByteArray Gunzip(const QByteArray& gz)
{
    z_stream z{};
    // 16 + MAX_WBITS makes zlib expect and strip a gzip wrapper rather than a zlib one.
    inflateInit2(&z, 16 + MAX_WBITS);
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
    z.avail_in = uInt(gz.size());
    int r = Z_OK;
    // Inflates in 64 KiB chunks until inflate returns anything but Z_OK: Z_STREAM_END at the end
    // of the stream, or an error on damaged input.
    while (r == Z_OK) {
        char buffer[65536];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

QByteArray Gzip(const QByteArray& raw)
{
    z_stream z{};
    // Level 9 with a gzip wrapper; deflateBound sizes the buffer so a single Z_FINISH call
    // compresses everything, and the result is then cut to the bytes actually produced.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(raw.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The first tar header made to claim size bytes, its checksum mended, so that
// only the claim is wrong.
QByteArray ClaimSize(const QByteArray& gz, quint64 size)
{
    QByteArray tar = Gunzip(gz);
    // The ustar size field is 12 bytes at offset 124: 11 octal digits and a NUL. For example,
    // 80000 becomes "00000234200", and 3 GiB is 3 times 8 to the tenth, "30000000000", which just
    // fits.
    const QByteArray field = QByteArray::number(size, 8).rightJustified(11, '0') + '\0';
    tar.replace(124, 12, field);
    // The checksum is summed over all 512 header bytes with its own 8-byte field counted as
    // spaces, then stored as 6 octal digits, a NUL and a space.
    tar.replace(148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += quint8(tar[i]);
    tar.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    return Gzip(tar);
}

QByteArray Flip(QByteArray bytes, qsizetype at)
{
    // XOR with 0x5a changes four bits, so the byte always differs from the original.
    bytes[at] = char(bytes[at] ^ 0x5a);
    return bytes;
}

// The gzip trailer's length field (the last four bytes) changed by delta.
QByteArray WithStatedLength(QByteArray gz, int delta)
{
    quint32 length = 0;
    // ISIZE is little-endian: the last byte is the most significant, so it is read from the top
    // byte down. Adding delta wraps modulo 2^32 before the four bytes are written back.
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | quint8(gz[gz.size() - 4 + i]);
    length += quint32(delta);
    for (int i = 0; i < 4; ++i)
        gz[gz.size() - 4 + i] = char(length >> (8 * i));
    return gz;
}

// A reader over an archive the test holds, as the updater reads a verified
// package; bytes must outlive the unpack.
archive_unpack::OpenArchive FromMemory(const QByteArray& bytes)
{
    // The lambda captures bytes by reference, so the archive must stay alive until Unpack returns.
    return [&bytes](std::string* why) { return archive_unpack::OpenArchiveMemory(bytes.constData(), size_t(bytes.size()), why); };
}

QByteArray Incompressible(qsizetype size, quint32 seed)
{
    QByteArray noise(size, '\0');
    // The same seed gives the same bytes every run. Random data barely compresses, so the
    // archive's size stays near its content's and no expansion limit is reached.
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(noise.data()), size / 4);
    return noise;
}

TEST(PackageStub, UnpacksIntoTheFolderCreatingIt)
{
    QTemporaryDir dir;
    const QString pkg = WritePackageFile(dir, Archive({{"vrnbase.mdb", "db"},
                                                       {"xtm/css/rulestyle.css", "css"},
                                                       {"xp3/\xe4\xb8\xad.xp3", "chinese name"}}));
    // Neither tmp nor tmp/Varnelo exists yet; the stub has to create both levels.
    const QString target = dir.filePath(QStringLiteral("tmp/Varnelo"));
    QString out;
    ASSERT_EQ(Unpack(pkg, target, &out), 0) << out.toStdString();
    EXPECT_EQ(ReadAll(target + QStringLiteral("/vrnbase.mdb")), QByteArray("db"));
    EXPECT_EQ(ReadAll(target + QStringLiteral("/xtm/css/rulestyle.css")), QByteArray("css"));
    // The non-ASCII name is written as raw UTF-8 bytes in the archive and looked up here through a
    // QString, so the name must survive unpacking unchanged.
    EXPECT_EQ(ReadAll(target + QStringLiteral("/xp3/中.xp3")), QByteArray("chinese name"));
    // Unpacking again overwrites what is there.
    ASSERT_EQ(Unpack(pkg, target), 0);
}

TEST(PackageStub, RefusesHostileEntriesBeforeWritingAnything)
{
    struct Case {
        const char* name;
        Entry bad;
        // Null when the bad entry would land inside the target, as both link cases do, so there is
        // no outside path to check.
        const char* outside;  // relative to the temporary folder; must not appear
    };
    const Case cases[] = {
        {"parent traversal", {"../evil.txt", "x"}, "evil.txt"},
        {"traversal inside a path", {"xtm/../../evil2.txt", "x"}, "evil2.txt"},
        {"absolute path", {"", "x"}, "abs-evil.txt"},
        {"symbolic link", {"link", {}, Entry::Symlink, "/etc"}, nullptr},
        {"hard link", {"hard", {}, Entry::Hardlink, "/etc/passwd"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Entry bad = c.bad;
        const QByteArray absolute = dir.filePath(QStringLiteral("abs-evil.txt")).toUtf8();
        // An empty path in the table stands for an absolute path inside this temporary folder, so
        // the absolute case never touches a real system location. absolute is declared in the loop
        // body and outlives bad.path, which points into it.
        if (QByteArray(bad.path).isEmpty())
            bad.path = absolute.constData();
        // The bad entry sits between two good ones, so a stub that wrote entries as it read them
        // would leave vrnbase.mdb behind.
        const QString pkg = WritePackageFile(dir, Archive({{"vrnbase.mdb", "db"}, bad, {"vrndata.ver", "1"}}));
        const QString target = dir.filePath(QStringLiteral("tmp/Varnelo"));
        QString out;
        EXPECT_NE(Unpack(pkg, target, &out), 0);
        EXPECT_TRUE(out.contains(QStringLiteral("refusing"))) << out.toStdString();
        if (c.outside)
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.outside))));
        // Nothing at all was unpacked: the good entries before the bad one neither.
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/vrnbase.mdb")));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/link")));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/hard")));
    }
}

// The updater unpacks in one pass into a folder of its own: each entry is
// refused before it is written, and nothing lands outside the folder.
TEST(ProgramPackageUnpack, RefusesHostileEntriesInOnePass)
{
    const std::pair<const char*, Entry> cases[] = {
        {"parent traversal", {"../evil.txt", "x"}},
        {"traversal inside a path", {"bin/../../evil.txt", "x"}},
        {"symbolic link", {"bin/link", {}, Entry::Symlink, "/etc"}},
        {"hard link", {"bin/hard", {}, Entry::Hardlink, "/etc/passwd"}},
    };
    // Each case's bad entry follows a good one, so in one pass the good file may already be
    // written; only paths outside the folder and the refused link names are asserted absent.
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QByteArray archive = Archive({{"bin/varnelo", "program"}, bad});
        std::string error;
        const auto result = archive_unpack::Unpack(
            FromMemory(archive),
            dir.filePath(QStringLiteral("stage/new")).toStdString(), nullptr, &error, nullptr,
            archive_unpack::Passes::CheckWhileWriting);
        EXPECT_EQ(result, archive_unpack::kRefused) << error;
        // Both traversal paths resolve to stage/evil.txt from stage/new; dir/evil.txt is one level
        // further up.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil.txt"))));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("stage/evil.txt"))));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("stage/new/bin/link"))));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("stage/new/bin/hard"))));
    }
}

TEST(ProgramPackageUnpack, KeepsProgramsRunnableAndListsEveryFile)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    WriteAll(tree + QStringLiteral("/bin/varnelo"), "program");
    QFile::setPermissions(tree + QStringLiteral("/bin/varnelo"), QFile::permissions(tree + QStringLiteral("/bin/varnelo")) | QFileDevice::ExeOwner);
    WriteAll(tree + QStringLiteral("/share/varnelo/vrndata.giz"), "content");
    const QString package = dir.filePath(QStringLiteral("vrnprog.tgz"));
    QString error;
    // No passes argument is given to Unpack below, so that call runs with the library's default.
    ASSERT_TRUE(WriteProgramPackage(tree, package, QStringLiteral(VARNELO_DEMO_KEY_DIR "/demo-secret.key"), QString(), &error))
        << error.toStdString();
    // The public key file holds hex text; trimmed drops a trailing newline before decoding.
    EXPECT_TRUE(VerifyPackageSignatureWithKey(package, QByteArray::fromHex(ReadAll(QStringLiteral(VARNELO_DEMO_KEY_DIR "/demo-public.key")).trimmed())));

    const QByteArray packageBytes = ReadAll(package);
    std::vector<archive_unpack::Entry> entries;
    std::string why;
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_EQ(archive_unpack::Unpack(FromMemory(packageBytes), out.toStdString(), &entries, &why),
              archive_unpack::kOk) << why;
    // Only the file marked owner-executable in the tree comes out executable.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/bin/varnelo")).isExecutable());
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/share/varnelo/vrndata.giz")).isExecutable());
    // The plain list, for updaters from before the manifest, names every file.
    EXPECT_EQ(ReadAll(out + QLatin1Char('/') + QLatin1String(program_package::kFileList)),
              QByteArray("bin/varnelo\nshare/varnelo/program-files.txt\nshare/varnelo/vrndata.giz\n"
                         "share/varnelo/vrnprog.manifest\n"));
    // Four entries: the two files of the tree plus the file list and the manifest the packager
    // adds.
    EXPECT_EQ(entries.size(), 4u);
    // The manifest, in the content manifest's format, names every file but
    // itself, with hash and size; a changed file no longer matches it.
    const QByteArray manifest = ReadAll(out + QLatin1Char('/') + QLatin1String(program_package::kManifest));
    // Four lines for the three other files, one more than the files named, as in a content
    // manifest.
    EXPECT_EQ(manifest.count('\n'), 4) << manifest.toStdString();
    QString mismatch;
    // The fourth argument excludes the manifest's own name from the check, since it cannot hash
    // itself.
    EXPECT_TRUE(content_manifest::Check(out, manifest, &mismatch, QLatin1String(program_package::kManifest)))
        << mismatch.toStdString();
    WriteAll(out + QStringLiteral("/bin/varnelo"), "changed");
    EXPECT_FALSE(content_manifest::Check(out, manifest, &mismatch, QLatin1String(program_package::kManifest)));

    // A tree without the program is no install tree.
    EXPECT_FALSE(WriteProgramPackage(dir.filePath(QStringLiteral("tree/share")), package,
                                     QStringLiteral(VARNELO_DEMO_KEY_DIR "/demo-secret.key"), QString(), &error));
}

// Unpacking over a folder that already holds things, as the stub does when
// run by hand: whatever stands at an entry's name is replaced, never written
// through, and the modes are the normalised ones whatever the umask.
TEST(ProgramPackageUnpack, ReplacesWhatStandsThereWithoutFollowingIt)
{
    struct Case {
        const char* what;
        QList<Entry> entries;
        std::function<void(const QString& dest, const QString& outside)> plant;
        archive_unpack::Result expected;
        QMap<QString, QByteArray> inside;  // files expected below dest
    };
    // The argument order is reversed relative to QFile::link: this creates a link at from pointing
    // to to.
    const auto link = [](const QString& from, const QString& to) { ASSERT_TRUE(QFile::link(to, from)); };
    const Case cases[] = {
        {"names with ./ and folders with a trailing slash",
         {{"./xtm/", {}, Entry::Directory}, {"./xtm//a.htm", "a"}, {"b.txt", "b"}}, nullptr, archive_unpack::kOk,
         {{"xtm/a.htm", "a"}, {"b.txt", "b"}}},
        {"a name given twice: the later entry",
         {{"a.txt", "first"}, {"a.txt", "second"}}, nullptr, archive_unpack::kOk, {{"a.txt", "second"}}},
        {"a link at a file's name",
         {{"a.txt", "new"}}, [&](const QString& d, const QString& o) { link(d + "/a.txt", o + "/victim.txt"); },
         archive_unpack::kOk, {{"a.txt", "new"}}},
        {"a hard link at a file's name",
         {{"a.txt", "new"}},
         [](const QString& d, const QString& o) {
             // A hard link shares the victim's inode, so writing through it would change
             // victim.txt; the later st_nlink check of 1 shows the entry got a fresh file.
             ASSERT_EQ(::link(QFile::encodeName(o + "/victim.txt").constData(), QFile::encodeName(d + "/a.txt").constData()), 0);
         },
         archive_unpack::kOk, {{"a.txt", "new"}}},
        {"a link at a folder's name",
         {{"xtm/a.htm", "a"}}, [&](const QString& d, const QString& o) { link(d + "/xtm", o); },
         archive_unpack::kFailed, {}},
        {"a file where a folder goes",
         {{"xtm", "file"}, {"xtm/a.htm", "a"}}, nullptr, archive_unpack::kFailed, {}},
        {"a folder where a file goes",
         {{"xtm/", {}, Entry::Directory}, {"xtm", "file"}}, nullptr, archive_unpack::kFailed, {}},
    };
    // The umask is process-wide; each value must leave files at 0644 and folders at 0755, showing
    // the unpacker sets modes itself.
    for (const mode_t umaskValue : {mode_t(022), mode_t(077), mode_t(0)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", umask " + QString::number(umaskValue, 8).toStdString());
            QTemporaryDir dir;
            const QString dest = dir.filePath(QStringLiteral("dest"));
            const QString outside = dir.filePath(QStringLiteral("outside"));
            ASSERT_TRUE(QDir().mkpath(dest) && QDir().mkpath(outside));
            WriteAll(outside + QStringLiteral("/victim.txt"), "the learner's");
            if (c.plant)
                c.plant(dest, outside);
            const QByteArray archive = Archive(c.entries);
            std::string error;
            // The old umask is restored right after the call and before any assertion, so a failed
            // assertion cannot leave a changed umask for later tests.
            const mode_t before = ::umask(umaskValue);
            const auto result = archive_unpack::Unpack(FromMemory(archive), dest.toStdString(), nullptr, &error, nullptr, archive_unpack::Passes::CheckThenWrite);
            ::umask(before);
            EXPECT_EQ(result, c.expected) << error;
            EXPECT_EQ(ReadAll(outside + QStringLiteral("/victim.txt")), QByteArray("the learner's"));
            // The outside folder must still hold only victim.txt, so nothing was created through a
            // link either.
            EXPECT_EQ(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("victim.txt")});
            for (auto it = c.inside.cbegin(); it != c.inside.cend(); ++it) {
                const QString file = dest + QLatin1Char('/') + it.key();
                EXPECT_EQ(ReadAll(file), it.value()) << it.key().toStdString();
                EXPECT_FALSE(QFileInfo(file).isSymLink());
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0644u);
                EXPECT_EQ(st.st_nlink, 1u);
                const QString folder = QFileInfo(file).absolutePath();
                if (folder != dest) {
                    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
                    EXPECT_EQ(st.st_mode & 07777, 0755u);
                }
            }
        }
    }
}

TEST(PackageStub, RefusesDamagedAndOversizedArchivesInOneLineWithNothingWritten)
{
    // A stub built with small limits (20 entries, 1 MiB, 20 times expansion)
    // shows the limits without making gigabytes; the real stub shows that its
    // own limits are there.
    const QString tiny = QStringLiteral(VARNELO_PACKAGE_STUB_TINY_LIMITS);
    // 40000 random bytes in two entries stay within every tiny limit, and the final check below
    // shows this.
    const QByteArray good = Archive({{"vrnbase.mdb", Incompressible(40000, 1)}, {"vrndata.ver", "1"}});
    QList<Entry> many;
    // Twenty-one entries all named "f", one over the tiny stub's limit of 20.
    for (int i = 0; i < 21; ++i)
        many.append(Entry{"f", "x"});
    struct Case {
        const char* what;
        QByteArray archive;
        const char* expect;
        QString stub = QStringLiteral(VARNELO_PACKAGE_STUB);
    };
    const Case cases[] = {
        {"cut in half", good.left(good.size() / 2), "cut short"},
        {"cut after the gzip header", good.left(12), "cut short"},
        {"cut before the trailer", good.left(good.size() - 4), "cut short"},
        {"wrong CRC in the gzip trailer", Flip(good, good.size() - 8), "damaged"},
        {"wrong length in the gzip trailer", Flip(good, good.size() - 1), "damaged"},
        {"a length one short in the gzip trailer", WithStatedLength(good, -1), "damaged"},
        {"a length one long in the gzip trailer", WithStatedLength(good, +1), "damaged"},
        {"a flipped byte inside", Flip(good, good.size() / 2), "damaged"},
        {"data after the archive", good + "trailing", "followed by data"},
        {"not compressed at all", Incompressible(5000, 2), "damaged"},
        {"an entry claiming more than there is", ClaimSize(good, 80000), "damaged"},
        {"an entry claiming 3 GiB", ClaimSize(good, 3ull << 30), "more than 2147483648 bytes"},
        {"a bomb", Archive({{"zeros", QByteArray(4 << 20, '\0')}}), "expands more than 20 times", tiny},
        {"too many entries", Archive(many), "more than 20 entries", tiny},
        {"too many bytes", Archive({{"a", Incompressible(600000, 3)}, {"b", Incompressible(600000, 4)}}),
         "more than 1048576 bytes", tiny},
        {"a symbolic link", Archive({{"link", {}, Entry::Symlink, "/etc"}}), "refusing link"},
        {"a hard link", Archive({{"hard", {}, Entry::Hardlink, "/etc/passwd"}}), "refusing link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("staging"));
        QString out;
        // Refused (4) or failed (5), never a crash.
        const int code = Unpack(WritePackageFile(dir, c.archive, c.stub), target, &out);
        EXPECT_TRUE(code == 4 || code == 5) << code << " " << out.toStdString();
        EXPECT_TRUE(out.startsWith(QStringLiteral("vrndata: "))) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.expect))) << out.toStdString();
        // One newline in all: the refusal is a single line starting with the tool's name.
        EXPECT_EQ(out.count(QLatin1Char('\n')), 1) << out.toStdString();
        // Not even the staging folder may exist, so every check happens before the first write.
        EXPECT_FALSE(QFileInfo::exists(target)) << "nothing written";
    }
    // The real content's shape passes the tiny stub too.
    QTemporaryDir dir;
    EXPECT_EQ(Unpack(WritePackageFile(dir, good, tiny), dir.filePath(QStringLiteral("ok"))), 0);
}

TEST(PackageStub, NeverWritesThroughADestinationThatIsALink)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("staging")));
    QString out;
    // Exit code 5, the failure code, and elsewhere stays empty, so the stub did not follow the
    // link.
    EXPECT_EQ(Unpack(WritePackageFile(dir, Archive({{"a", "b"}})), dir.filePath(QStringLiteral("staging")), &out), 5);
    EXPECT_TRUE(out.contains(QStringLiteral("link"))) << out.toStdString();
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

TEST(PackageStub, FailsWithoutPayloadOrFolder)
{
    QTemporaryDir dir;
    // The bare stub carries no archive.
    QString out;
    // The bare stub has no archive appended to it, and it must fail without creating its target.
    EXPECT_NE(Unpack(QStringLiteral(VARNELO_PACKAGE_STUB), dir.filePath(QStringLiteral("x")), &out), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
    // A damaged archive: cut in the middle of a file's data.
    QByteArray noise(50000, '\0');
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // 50000 random bytes in one entry; cutting the archive in half lands inside this file's data.
    QByteArray archiveBytes = Archive({{"vrnbase.mdb", noise}});
    archiveBytes.truncate(archiveBytes.size() / 2);
    EXPECT_NE(Unpack(WritePackageFile(dir, archiveBytes), dir.filePath(QStringLiteral("y")), &out), 0)
        << archiveBytes.size() << " " << out.toStdString();
    // No destination.
    QProcess p;
    // Started with no arguments at all, so there is no -d destination.
    p.start(WritePackageFile(dir, Archive({{"a", "b"}})), {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0);
    // A destination below a file cannot be created.
    WriteAll(dir.filePath(QStringLiteral("file")), "f");
    // file is a plain file, so file/sub can never be created as a folder.
    EXPECT_NE(Unpack(WritePackageFile(dir, Archive({{"a", "b"}})), dir.filePath(QStringLiteral("file/sub"))), 0);
}

class SignedPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // vrndata.ver is what makes this a data folder; PacksOnlyADataFolder removes it.
        WriteAll(data(QStringLiteral("vrnbase.mdb")), "database");
        WriteAll(data(QStringLiteral("vrndata.ver")), "1.0\n");
        WriteAll(data(QStringLiteral("xp3/a.xp3")), QByteArray(10000, 'a'));
        QString error;
        ASSERT_TRUE(WriteKeyPair(m_dir.filePath(QStringLiteral("k.key")), m_dir.filePath(QStringLiteral("k.pub")), &error))
            << error.toStdString();
        // The .pub file holds the public key as hex text, 32 bytes once decoded.
        m_publicKey = QByteArray::fromHex(ReadAll(m_dir.filePath(QStringLiteral("k.pub"))).trimmed());
        ASSERT_EQ(m_publicKey.size(), 32);
    }
    QString data(const QString& rel) const { return m_dir.filePath(QStringLiteral("data/") + rel); }
    // An empty expected leaves the key unchecked; otherwise WritePackage must refuse a secret key
    // whose public half differs from it.
    bool pack(const QString& keyFile, QString* error, const QString& expected = QString())
    {
        PackageOptions o;
        o.dataDir = m_dir.filePath(QStringLiteral("data"));
        o.outPath = package();
        o.secretKeyFile = keyFile;
        o.stubPath = QStringLiteral(VARNELO_PACKAGE_STUB);
        o.expectedPublicKeyHex = expected;
        return WritePackage(o, error);
    }
    // Inside bin/giz, beside where the program runs; the signature goes next to it with ".sig"
    // appended.
    QString package() const { return m_dir.filePath(QStringLiteral("bin/giz/vrndata.giz")); }

    QTemporaryDir m_dir;
    QByteArray m_publicKey;
};

TEST_F(SignedPackage, VerifiesUnpacksAndRejectsTampering)
{
    QString error;
    ASSERT_TRUE(pack(m_dir.filePath(QStringLiteral("k.key")), &error)) << error.toStdString();
    EXPECT_TRUE(VerifyPackageSignatureWithKey(package(), m_publicKey, &error)) << error.toStdString();
    const QString target = m_dir.filePath(QStringLiteral("out/Varnelo"));
    ASSERT_EQ(Unpack(package(), target), 0);
    EXPECT_EQ(ReadAll(target + QStringLiteral("/xp3/a.xp3")), QByteArray(10000, 'a'));
    // The package names every file it brings, with size and hash, in its manifest.
    const QByteArray manifest = ReadAll(target + QStringLiteral("/vrndata.manifest"));
    // Three data files give four lines, one more than the files named.
    EXPECT_EQ(manifest.count('\n'), 4) << manifest.toStdString();
    EXPECT_TRUE(content_manifest::Check(target, manifest, &error)) << error.toStdString();
    WriteAll(target + QStringLiteral("/xp3/a.xp3"), QByteArray(10000, 'b'));
    EXPECT_FALSE(content_manifest::Check(target, manifest, &error));

    const QByteArray good = ReadAll(package());
    const QByteArray goodSig = ReadAll(package() + QStringLiteral(".sig"));
    // One flipped bit anywhere in the package: in the stub, in the archive, in the trailer.
    for (qsizetype at : {qsizetype(10), good.size() / 2, good.size() - 1}) {
        QByteArray bad = good;
        bad[at] = char(bad[at] ^ 0x01);
        WriteAll(package(), bad);
        EXPECT_FALSE(VerifyPackageSignatureWithKey(package(), m_publicKey, &error)) << at;
    }
    WriteAll(package(), good);
    QByteArray badSig = goodSig;
    // The top bit of the signature's first byte is flipped; after that the signature is cut to 63
    // bytes, then removed.
    badSig[0] = char(badSig[0] ^ 0x80);
    WriteAll(package() + QStringLiteral(".sig"), badSig);
    EXPECT_FALSE(VerifyPackageSignatureWithKey(package(), m_publicKey, &error));
    WriteAll(package() + QStringLiteral(".sig"), goodSig.left(63));
    EXPECT_FALSE(VerifyPackageSignatureWithKey(package(), m_publicKey, &error));
    QFile::remove(package() + QStringLiteral(".sig"));
    EXPECT_FALSE(VerifyPackageSignatureWithKey(package(), m_publicKey, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no signature"))) << error.toStdString();
    WriteAll(package() + QStringLiteral(".sig"), goodSig);
    // With the original signature back, verification passes again, so each failure above came from
    // the change alone.
    EXPECT_TRUE(VerifyPackageSignatureWithKey(package(), m_publicKey, &error));
    // Another key.
    QByteArray other = m_publicKey;
    other[0] = char(other[0] ^ 0x01);
    EXPECT_FALSE(VerifyPackageSignatureWithKey(package(), other, &error));
}

TEST_F(SignedPackage, RefusesAKeyThatDoesNotMatchTheProgram)
{
    QString error;
    // An expected key other than the pair's must stop packing with a "built with" message and
    // leave no package file.
    EXPECT_FALSE(pack(m_dir.filePath(QStringLiteral("k.key")), &error, QString(64, QLatin1Char('0'))));
    EXPECT_TRUE(error.contains(QStringLiteral("built with"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(package()));
    EXPECT_TRUE(pack(m_dir.filePath(QStringLiteral("k.key")), &error, QString::fromLatin1(m_publicKey.toHex())))
        << error.toStdString();
}

TEST_F(SignedPackage, BuiltInKeyAcceptsOnlyItsOwnSigner)
{
    const QString demoKey = QStringLiteral(VARNELO_DEMO_KEY_DIR "/demo-secret.key");
    const QByteArray demoPublic = QByteArray::fromHex(ReadAll(QStringLiteral(VARNELO_DEMO_KEY_DIR "/demo-public.key")).trimmed());
    QString error;
    ASSERT_TRUE(pack(m_dir.filePath(QStringLiteral("k.key")), &error)) << error.toStdString();
    // A package signed with the fresh key must fail against the built-in key.
    EXPECT_FALSE(VerifyPackageSignature(package(), &error));
    // Only a build whose built-in key is the demo key can show the passing side.
    if (BuiltInPackagePublicKey() != demoPublic)
        GTEST_SKIP() << "built with a deployment key, not the demo key";
    ASSERT_TRUE(pack(demoKey, &error)) << error.toStdString();
    EXPECT_TRUE(VerifyPackageSignature(package(), &error)) << error.toStdString();
}

TEST_F(SignedPackage, PacksOnlyADataFolder)
{
    // Without vrndata.ver the folder no longer counts as a data folder, and packing is refused.
    QFile::remove(data(QStringLiteral("vrndata.ver")));
    QString error;
    EXPECT_FALSE(pack(m_dir.filePath(QStringLiteral("k.key")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a data folder"))) << error.toStdString();
}

} // namespace
