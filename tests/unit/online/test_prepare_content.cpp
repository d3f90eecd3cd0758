// Unpacking content packages and preparing the data folder, with stand-in
// packages: small scripts that "unpack" by copying a prepared folder where
// they are told, signed with the demo key the development build trusts.
#include "support/DemoSigned.h"
#include "support/TestSupport.h"
#include "app/AppValues.h"
#include "ui/SystemBox.h"
#include "data/ContentSchema.h"
#include "data/ContentManifest.h"
#include "data/PackageSignature.h"
#include "data/PrivateFolder.h"
#include "online/PrepareContentData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the script body, adds the owner's execute bit so it can be run, then writes a detached
// signature of exactly those bytes to path + ".sig". Anything appended to the package afterwards
// no longer matches that signature. The result of setPermissions is not checked; only the two
// writes decide the return value.
bool WritePackage(const QString& path, const QByteArray& body, const QByteArray& secretKey)
{
    if (!WriteBytes(path, body))
        return false;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return WriteBytes(path + ".sig", SignDetached(body, secretKey));
}

// A package that copies contentFolder to the folder after -d, then runs tail.
QByteArray StandIn(const QString& contentFolder, const QByteArray& tail = {})
{
    // The script strips a leading -d from its first argument to find the destination. It then
    // copies what is inside contentFolder there, since the trailing /. copies the contents rather
    // than the folder itself, and exits with 9 if the copy fails. tail runs only after a
    // successful copy. For the argument -d/t/D.staging-1/, dest becomes /t/D.staging-1/, so
    // "${dest}etc" names a path inside it.
    return "#!/bin/sh\n"
           "dest=\"${1#-d}\"\n"
           "cp -R '" + contentFolder.toUtf8() + "'/. \"$dest\" || exit 9\n" + tail + "\n";
}

// Builds manifest text from a description of every file under folder. If Describe fails,
// EXPECT_TRUE records a test failure, but Text is still called on the entries list and its text is
// returned.
QByteArray ManifestOf(const QString& folder)
{
    QList<content_manifest::Entry> entries;
    QString error;
    EXPECT_TRUE(content_manifest::Describe(folder, &entries, &error)) << error.toStdString();
    return content_manifest::Text(entries);
}

// For a data folder named D, lists its siblings matching D.*, such as D.staging-abc or D.old-xyz,
// hidden and system entries included. The dot keeps D itself out of the list. An empty list means
// no swap left anything beside the folder.
QStringList Leftovers(const QString& dataFolder)
{
    const QFileInfo info(dataFolder);
    return info.absoluteDir().entryList({info.fileName() + ".*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Members are initialised in declaration order, so data must come before every path built from its
// temp folder. The trace file is read back by event kind ("process", "unpack") to see what the
// unpack ran and how it ended.
class UnpackPackage : public ::testing::Test {
protected:
    FixtureDataFolder data;
    TraceRecording trace{data.tempFolder() + "/trace.jsonl"};
    QString tracePath = trace.path();
    QString package = data.tempFolder() + "/pkg/vrndata.giz";
    QString runCopy = data.tempFolder() + "/vrndata.exe";
    QString content = data.tempFolder() + "/content";
    QString folder = data.dataFolder();
    // Empty when the build does not trust the demo key; SetUp then skips the test before building
    // anything.
    QByteArray secretKey = DemoSecretKey();
    const QByteArray settings = "publisher=news.asp\r\n";

    void SetUp() override
    {
        if (secretKey.isEmpty())
            GTEST_SKIP() << "this build does not trust the demo key";
        // What the package brings: a real database, a version and a sound.
        QDir().mkpath(content);
        ASSERT_TRUE(ExecSqlite(content + "/vrnbase.mdb", ContentSchemaSql() << "insert into jwords (word) values ('cat')"));
        ASSERT_TRUE(WriteBytes(content + "/vrndata.ver", "2.0\r\n"));
        ASSERT_TRUE(WriteBytes(content + "/xp3/cat.xp3", QByteArray(5000, 'c')));
        // The manifest is computed before its own file exists, so it lists the database, the
        // version and the sound but not itself.
        ASSERT_TRUE(WriteBytes(content + "/vrndata.manifest", ManifestOf(content)));
        // What the learner has: old content and their settings.
        ASSERT_TRUE(WriteBytes(folder + "/old.txt", "old"));
        ASSERT_TRUE(WriteBytes(folder + "/setup.set", settings));
    }

    // Only tail is fixed into the signed body. The script reads the content folder when it runs,
    // so later changes to content still reach the unpack.
    bool packageRuns(const QByteArray& tail = {}) { return WritePackage(package, StandIn(content, tail), secretKey); }
    // Asserts the folder is exactly as SetUp left it: old file and settings present, no database
    // or complete mark from the package, and no staging or moved-aside sibling. what labels every
    // failure with the case.
    void expectOldFolder(const char* what)
    {
        EXPECT_EQ(ReadBytes(folder + "/old.txt"), "old") << what;
        EXPECT_EQ(ReadBytes(folder + "/setup.set"), settings) << what;
        EXPECT_FALSE(QFile::exists(folder + "/vrnbase.mdb")) << what;
        EXPECT_FALSE(QFile::exists(folder + "/vrndata.complete")) << what;
        EXPECT_TRUE(Leftovers(folder).isEmpty()) << what << ": " << Leftovers(folder).join(' ').toStdString();
    }
};

} // namespace

TEST_F(UnpackPackage, ReplacesTheDataFolderWholeThroughAStagingFolderAndKeepsTheSettings)
{
    ASSERT_TRUE(packageRuns());
    QString error;
    // runCopy is the path the package is copied to and run from; the trace checks below confirm
    // that, and that the copy is removed afterwards.
    ASSERT_TRUE(UnpackContentPackage(package, runCopy, folder, &error)) << error.toStdString();

    EXPECT_EQ(ReadBytes(folder + "/xp3/cat.xp3"), QByteArray(5000, 'c'));
    EXPECT_EQ(ReadBytes(folder + "/setup.set"), settings);
    EXPECT_FALSE(QFile::exists(folder + "/old.txt")) << "the package replaces the folder, it does not add to it";
    // The complete mark holds MarkFor of the manifest the package brought, followed by one
    // newline.
    EXPECT_EQ(ReadBytes(folder + "/vrndata.complete"),
              content_manifest::MarkFor(ReadBytes(content + "/vrndata.manifest")) + '\n');
    EXPECT_TRUE(IsDataFolderComplete(folder, &error)) << error.toStdString();
    EXPECT_EQ(InspectFolder(folder), FolderState::Private);
    EXPECT_TRUE(Leftovers(folder).isEmpty());
    EXPECT_FALSE(QFile::exists(runCopy)) << "the run copy goes once the unpacker has ended";

    // The unpacker ran hidden into a staging folder beside the data folder.
    const QList<QJsonObject> started = TraceEvents(tracePath, "process");
    // Exactly one process start, so the package ran once, from runCopy rather than from its own
    // path.
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0]["program"].toString(), runCopy);
    const QString arg = started[0]["args"].toArray().at(0).toString();
    // The single argument is -d joined directly to the staging path: the data folder path, then
    // .staging- and a suffix, ending in the separator. StandIn's ${1#-d} relies on this form.
    EXPECT_TRUE(arg.startsWith("-d" + folder + ".staging-")) << arg.toStdString();
    EXPECT_TRUE(arg.endsWith(PathSep()));
    const QList<QJsonObject> unpacked = TraceEvents(tracePath, "unpack");
    ASSERT_EQ(unpacked.size(), 1);
    EXPECT_EQ(unpacked[0]["state"].toString(), "done");
}

TEST_F(UnpackPackage, ADownloadInstallsOnlyNewerContentOfTheAnnouncedVersion)
{
    // The package holds version 2.0 (its vrndata.ver reads "2.0\r\n").
    struct Case {
        const char* name;
        const char* installed; // nullptr: no version file
        const char* announced;
        bool installs;
    };
    // Each case installs only when the package's 2.0 is newer than what is installed and, if
    // something was announced, the same as the announcement. For example, " 2.0.0 \r\n" trims to
    // 2.0.0, which counts as the same as 2.0, so it installs. "2.1" does not match, so that
    // download is refused even though 1.0 is older.
    const Case cases[] = {
        {"newer, as announced", "1.0", "2.0", true},
        {"newer, nothing announced", "1.0", "", true},
        {"nothing installed yet", nullptr, "2.0", true},
        {"announced with blanks and a line end", "1.0", " 2.0.0 \r\n", true},
        {"the same version again", "2.0", "2.0", false},
        {"older than the installed one", "3.0", "2.0", false},
        {"not the version announced", "1.0", "2.1", false},
    };
    ASSERT_TRUE(packageRuns());
    for (const Case& c : cases) {
        // Each case gets a fresh private folder with old.txt, because a successful case replaced
        // the folder of the case before.
        ASSERT_TRUE(RemoveTree(folder));
        ASSERT_TRUE(MakePrivateFolder(folder));
        ASSERT_TRUE(WriteBytes(folder + "/old.txt", "old"));
        if (c.installed)
            ASSERT_TRUE(WriteBytes(folder + "/vrndata.ver", QByteArray(c.installed) + "\r\n"));
        DownloadedContent download{QString::fromLatin1(c.announced).trimmed()};
        QString error;
        EXPECT_EQ(UnpackContentPackage(package, runCopy, folder, &error, &download), c.installs)
            << c.name << ": " << error.toStdString();
        // refusedAsNotNewer is expected on every refusal here, including the mismatch with the
        // announced version, and false whenever the content installs.
        EXPECT_EQ(download.refusedAsNotNewer, !c.installs) << c.name;
        EXPECT_EQ(QFile::exists(folder + "/old.txt"), !c.installs) << c.name << ": the old content stays when refused";
        EXPECT_FALSE(QFile::exists(runCopy)) << c.name;
        EXPECT_TRUE(Leftovers(folder).isEmpty()) << c.name;
    }
}

TEST_F(UnpackPackage, CreatesAMissingDataFolder)
{
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(packageRuns());
    QString error;
    ASSERT_TRUE(UnpackContentPackage(package, runCopy, folder, &error)) << error.toStdString();
    EXPECT_TRUE(IsDataFolderComplete(folder, &error)) << error.toStdString();
    // With no old folder there were no settings to carry into the new one.
    EXPECT_FALSE(QFile::exists(folder + "/setup.set"));
}

TEST_F(UnpackPackage, AFailedUnpackLeavesTheDataFolderAsItWas)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QByteArray tail;
        const char* reason;
    };
    // "exit 3" and "kill -9 $$" run after the copy, so complete content sits in staging, but the
    // unpacker's end still fails the unpack. The remaining cases alter what is copied, so it no
    // longer matches the manifest. The lying manifest names a path that climbs out of the folder.
    const Case cases[] = {
        {"unpacker exits with 3", [] {}, "exit 3", "code 3"},
        {"unpacker killed", [] {}, "kill -9 $$", "killed"},
        {"no manifest", [&] { QFile::remove(content + "/vrndata.manifest"); }, {}, "no manifest"},
        {"a file missing", [&] { QFile::remove(content + "/xp3/cat.xp3"); }, {}, "missing"},
        {"a file changed", [&] { WriteBytes(content + "/xp3/cat.xp3", QByteArray(5000, 'd')); }, {}, "hash"},
        {"a file cut short", [&] { WriteBytes(content + "/xp3/cat.xp3", QByteArray(10, 'c')); }, {}, "bytes"},
        {"a file too many", [&] { WriteBytes(content + "/extra.js", "x"); }, {}, "not in the manifest"},
        {"a link", [] {}, "ln -s /etc \"${dest}etc\"", "link"},
        {"a lying manifest", [&] { WriteBytes(content + "/vrndata.manifest", "../../x 1 2\n"); }, {}, "manifest"},
    };
    for (const Case& c : cases) {
        // prepare changes content before packageRuns rewrites the script with this case's tail.
        c.prepare();
        ASSERT_TRUE(packageRuns(c.tail));
        QString error;
        EXPECT_FALSE(UnpackContentPackage(package, runCopy, folder, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << c.what << ": " << error.toStdString();
        // The error must be one line, so it can be shown or logged as a single message.
        EXPECT_FALSE(error.contains('\n')) << c.what;
        expectOldFolder(c.what);
        // Back to the good content for the next case.
        QDir(content).removeRecursively();
        // content was removed just above, so SetUp's mkpath and writes rebuild it from scratch,
        // dropping any extra file and restoring deleted ones. SetUp also rewrites old.txt and
        // setup.set.
        SetUp();
    }
    // Only the last unpack event is checked, which belongs to the final case.
    const QList<QJsonObject> unpacked = TraceEvents(tracePath, "unpack");
    ASSERT_FALSE(unpacked.isEmpty());
    EXPECT_EQ(unpacked.last()["state"].toString(), "failed");
}

TEST_F(UnpackPackage, AnUnsignedOrAlteredPackageIsNotRun)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // Appending after signing breaks the match with .sig. The fresh libsodium key pair signs with
    // a key the build does not know. The missing case removes the package written by the case
    // before it.
    const Case cases[] = {
        {"no signature", [&] {
             ASSERT_TRUE(packageRuns());
             QFile::remove(package + ".sig");
         }},
        {"altered after signing", [&] {
             ASSERT_TRUE(packageRuns());
             QFile f(package);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("echo tampered\n");
         }},
        {"signed by another key", [&] {
             unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
             crypto_sign_keypair(pk, sk);
             ASSERT_TRUE(WritePackage(package, StandIn(content), QByteArray(reinterpret_cast<char*>(sk), sizeof sk)));
         }},
        {"missing", [&] { QFile::remove(package); }},
    };
    for (const Case& c : cases) {
        c.make();
        QString error;
        EXPECT_FALSE(UnpackContentPackage(package, runCopy, folder, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        expectOldFolder(c.what);
        // The check fails the refused package before it starts, so no process event appears in any
        // case.
        EXPECT_TRUE(TraceEvents(tracePath, "process").isEmpty()) << c.what;
    }
}

// After one real unpack, each case damages the folder and drops a marker. The marker survives only
// when repair left the folder alone, and the process trace grows by exactly one when it rebuilt
// from the package. Settings must survive either way, and each case starts from the complete
// folder the previous one left.
TEST_F(UnpackPackage, RepairRebuildsOnlyAnIncompleteFolder)
{
    ASSERT_TRUE(packageRuns());
    struct Case {
        const char* what;
        std::function<void()> damage;
        bool rebuilt;
    };
    const Case cases[] = {
        {"complete", [] {}, false},
        {"no complete mark", [&] { QFile::remove(folder + "/vrndata.complete"); }, true},
        {"database cut short", [&] {
             const QByteArray db = ReadBytes(folder + "/vrnbase.mdb");
             WriteBytes(folder + "/vrnbase.mdb", db.left(db.size() / 2));
         }, true},
        {"database emptied", [&] { WriteBytes(folder + "/vrnbase.mdb", ""); }, true},
        {"database garbage", [&] { WriteBytes(folder + "/vrnbase.mdb", QByteArray(8192, 'x')); }, true},
        {"database missing", [&] { QFile::remove(folder + "/vrnbase.mdb"); }, true},
    };
    QString error;
    ASSERT_TRUE(UnpackContentPackage(package, runCopy, folder, &error)) << error.toStdString();
    for (const Case& c : cases) {
        c.damage();
        WriteBytes(folder + "/marker", "still the same folder");
        // Counted per case because the trace accumulates across all cases and the first unpack.
        const qsizetype runsBefore = TraceEvents(tracePath, "process").size();
        EXPECT_TRUE(RepairDataFolder(folder, package, runCopy)) << c.what;
        EXPECT_EQ(TraceEvents(tracePath, "process").size() - runsBefore, c.rebuilt ? 1 : 0) << c.what;
        EXPECT_EQ(QFile::exists(folder + "/marker"), !c.rebuilt) << c.what;
        EXPECT_TRUE(IsDataFolderComplete(folder, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(ReadBytes(folder + "/setup.set"), settings) << c.what;
        QFile::remove(folder + "/marker");
    }
    // Without a package to rebuild from, an incomplete folder is used as it is.
    QFile::remove(folder + "/vrndata.complete");
    QFile::remove(package);
    // With the package gone, repair reports failure but leaves the incomplete folder and its
    // database in place.
    EXPECT_FALSE(RepairDataFolder(folder, package, runCopy));
    EXPECT_TRUE(QFile::exists(folder + "/vrnbase.mdb"));
}

namespace {
// The data folder as someone else, or something else, left it.
class PrivateDataFolder : public ::testing::Test {
protected:
    FixtureDataFolder data;
    QString folder = data.dataFolder();
    QString elsewhere = data.tempFolder() + "/elsewhere";

    // Fails rather than skips when not root, since the cases chown folders to another uid. Each
    // test starts with no data folder, plus a planted file elsewhere for a link to point at.
    void SetUp() override
    {
        ASSERT_EQ(geteuid(), 0u) << "these cases hand folders to another user: run as root";
        QDir(folder).removeRecursively();
        QDir().mkpath(elsewhere);
        WriteBytes(elsewhere + "/planted.html", "<script>");
    }
};
} // namespace

TEST_F(PrivateDataFolder, UsesOnlyAFolderOfItsOwnThatNobodyElseCanWrite)
{
    // A uid other than root's, used only as a different owner.
    constexpr uid_t kOtherUser = 4242;
    struct Case {
        const char* what;
        std::function<void()> make;
        bool usable;
        bool settingsKept;
    };
    // A usable outcome means a private 0700 folder of our own without planted.html. Settings are
    // kept only when the file is ours in a folder we own. Links, files of another user, and
    // folders owned by another user are not kept. Another user's folder and a plain file at the
    // path are refused and left untouched.
    const Case cases[] = {
        {"missing", [] {}, true, false},
        {"a private folder", [&] {
             MakePrivateFolder(folder);
             WriteBytes(folder + "/setup.set", "publisher=a");
         }, true, true},
        {"a link to another folder", [&] { QFile::link(elsewhere, folder); }, true, false},
        {"a dangling link", [&] { QFile::link(data.tempFolder() + "/nowhere", folder); }, true, false},
        {"writable by others", [&] {
             QDir().mkpath(folder);
             WriteBytes(folder + "/planted.html", "<script>");
             WriteBytes(folder + "/setup.set", "publisher=a");
             chmod(QFile::encodeName(folder).constData(), 0777);
         }, true, true},
        {"writable by others, settings planted by another user", [&] {
             QDir().mkpath(folder);
             WriteBytes(folder + "/setup.set", "publisher=evil");
             chown(QFile::encodeName(folder + "/setup.set").constData(), kOtherUser, kOtherUser);
             chmod(QFile::encodeName(folder).constData(), 0775);
         }, true, false},
        {"owned by another user", [&] {
             QDir().mkpath(folder);
             WriteBytes(folder + "/planted.html", "<script>");
             chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser);
         }, false, false},
        {"a file", [&] { WriteBytes(folder, "not a folder"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const QByteArray before = ReadBytes(folder + "/planted.html");
        EXPECT_EQ(MakeDataFolderPrivate(folder), c.usable);
        if (c.usable) {
            EXPECT_EQ(InspectFolder(folder), FolderState::Private);
            struct stat st {};
            // lstat, not stat, so a link left at the path would show as a link and fail the mode
            // check instead of reporting its target.
            ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
            // Masking with 07777 keeps the setuid, setgid and sticky bits in the comparison, so
            // the mode must be exactly 0700.
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_FALSE(QFile::exists(folder + "/planted.html"));
            EXPECT_EQ(QFile::exists(folder + "/setup.set"), c.settingsKept);
        } else {
            EXPECT_EQ(ReadBytes(folder + "/planted.html"), before) << "left as it was";
        }
        // What a link pointed at is never touched.
        EXPECT_EQ(ReadBytes(elsewhere + "/planted.html"), "<script>");
        EXPECT_TRUE(Leftovers(folder).isEmpty());
        // remove clears a file or link at the path, and removeRecursively clears a folder, so the
        // next case starts with nothing there.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    }
}

TEST_F(PrivateDataFolder, AFolderOfAnotherUserEndsTheProgramWithAMessage)
{
    QDir().mkpath(folder);
    ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 4242, 4242), 0);
    QStringList shown;
    // Captures each message instead of showing it; the handler is reset right after so later tests
    // show boxes normally.
    SetSystemBoxHandler([&](const QString&, const QString& text, SystemBoxIcon) { shown << text; });
    EXPECT_FALSE(PrepareContentData());
    SetSystemBoxHandler(nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(folder)) << shown[0].toStdString();
    // The folder is only reported, not emptied of or filled with anything.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(PrivateDataFolder, LeftoversOfAnInterruptedSwapAreCleared)
{
    // A staging folder of a cut-short unpack goes; a data folder moved aside
    // just before its replacement arrived comes back.
    MakePrivateFolder(folder + ".staging-abc123");
    WriteBytes(folder + ".staging-abc123/half.xp3", "x");
    // With no data folder present, the moved-aside .old- folder is the one to bring back, which is
    // why its setup.set reappears in the data folder.
    MakePrivateFolder(folder + ".old-def456");
    WriteBytes(folder + ".old-def456/setup.set", "publisher=kept");
    EXPECT_TRUE(MakeDataFolderPrivate(folder));
    EXPECT_EQ(ReadBytes(folder + "/setup.set"), "publisher=kept");
    EXPECT_TRUE(Leftovers(folder).isEmpty()) << Leftovers(folder).join(' ').toStdString();
    // Another user's folder of the same pattern is not ours to remove.
    QDir().mkpath(folder + ".staging-zzz999");
    chown(QFile::encodeName(folder + ".staging-zzz999").constData(), 4242, 4242);
    // A staging folder owned by another user is left in place and does not make the preparation
    // fail.
    EXPECT_TRUE(MakeDataFolderPrivate(folder));
    EXPECT_TRUE(QFileInfo::exists(folder + ".staging-zzz999"));
}

// With no installed package there is nothing to unpack, so the folder is only created private and
// no process starts. An existing database, even an invalid one, is then kept byte for byte.
TEST(PrepareContent, CreatesTheFolderAndLeavesAnExistingDatabaseWithoutAPackage)
{
    FixtureDataFolder data;
    TraceRecording trace{data.tempFolder() + "/trace.jsonl"};
    const QString tracePath = trace.path();
    // No installed package beside the test program: the folder is still made.
    ASSERT_FALSE(QFile::exists(InstalledPackagePath()));
    QDir(data.dataFolder()).removeRecursively();
    EXPECT_TRUE(PrepareContentData());
    EXPECT_EQ(InspectFolder(data.dataFolder()), FolderState::Private);
    EXPECT_TRUE(TraceEvents(tracePath, "process").isEmpty());

    // An existing database is kept as it is, and nothing is run.
    WriteBytes(data.databasePath(), "old");
    EXPECT_TRUE(PrepareContentData());
    EXPECT_TRUE(TraceEvents(tracePath, "process").isEmpty());
    EXPECT_EQ(ReadBytes(data.databasePath()), "old");
}
