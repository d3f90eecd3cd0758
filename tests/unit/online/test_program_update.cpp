// Version rules, file versions and the updater's working copy.
#include "app/FileVersion.h"
#include "online/ProgramUpdate.h"
#include "app/VersionRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Two built executables whose file versions differ; each serves both as file content and as the
// version being compared.
const QString kOld = QStringLiteral(FAKE_PROGRAM_V1);   // file version 2.0.0.0
const QString kNew = QStringLiteral(FAKE_PROGRAM_V2);   // file version 2.1.0.0

// Returns empty when the file cannot be opened, so a missing file compares equal to an empty one.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Put(const QString& from, const QString& to)
{
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    return QFile::copy(from, to);
}
}

TEST(VersionRules, ComparesPartsAsNumbers)
{
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"2.305.117", "2.305.117", false},  // equal
        {"2.305.117.1", "2.305.117", true}, // longer
        {"2.305.117.0", "2.305.117", false},
        {"2.305", "2.305.117", false},      // shorter
        {"2.306", "2.305.117", true},
        {"2.10.0", "2.9.0", true},
        {"2.9.0", "2.10.0", false},
        {"2.305.99", "2.305.117", false},   // text order would call this newer
        {"2.305.117", "2.305.99", true},
        {"002.0305.117", "2.305.117", false},
        {"99999999999999999999.0", "2.0", true}, // no overflow
        {"2.x.1", "1.0.0", false},          // not a number: counts as 0
        {"ERR_UNKNOWN_TYPE", "1.0.0", false},
        {"", "1.0.0", false},
        {"2..1", "1.0.0", false},
        {"1.0.0", "", true},                // a version without a marker counts as 0
        {" 3.0.0 ", "2.305.117", true},     // blanks and line ends of an answer
        {"2.1.0\r\n", "2.0.0", true},
        {"2.1.0\r\n", " 2.1.0", false},
        {"2. 1.0", "2.0.0", false},         // inside a version they still count
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)), c.newer)
            << c.candidate << " vs " << c.current;
    // A trailing zero part does not make versions differ.
    EXPECT_TRUE(IsSameVersion(QStringLiteral("2.1.0"), QStringLiteral("2.1.0.0")));
}

TEST(VersionRules, UpdateKindIsTheFirstOfTheMinorPartsLastTwo)
{
    // The kind is the first of the last two digits of the middle part. For example, 2.305.117 has
    // middle part 305, whose last two digits are 05, giving 0. Likewise 2.19.1 gives 1. A
    // one-digit middle part such as 9 gives that digit, and an empty or missing middle part gives
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"2.305.117", "0"}, {"2.3990.1", "9"}, {"2.9.1", "9"}, {"2.19.1", "1"},
        {"2.9", "9"}, {"2.", ""}, {"2", ""}, {"", ""}, {"2..1", ""},
    };
    for (const auto& [version, kind] : cases)
        EXPECT_EQ(GetUpdateKind(QString::fromLatin1(version)), QString::fromLatin1(kind)) << version;
}

TEST(FileVersion, ReadsTheMarkerOfOurExecutablesOnly)
{
    // The built program carries the project version as its marker.
    EXPECT_EQ(GetFileVersion(QStringLiteral(VARNELO_BINARY_DIR "/bin/varnelo")), QStringLiteral(VARNELO_PROJECT_VERSION));
    EXPECT_EQ(GetFileVersion(kNew), QStringLiteral("2.1.0.0"));
    // An executable without a marker, a text file, a missing file.
    EXPECT_EQ(GetFileVersion(QStringLiteral("/bin/sh")), QString());
    EXPECT_EQ(GetFileVersion(QStringLiteral(VARNELO_SOURCE_DIR "/CMakeLists.txt")), QString());
    EXPECT_EQ(GetFileVersion(QStringLiteral("/nonexistent/varnelo")), QString());
    // Parts are signed 16-bit numbers.
    EXPECT_EQ(FileVersionText({2, 40000, 32767, 65535}), QStringLiteral("2.-25536.32767.-1"));
}

TEST(FileVersion, ATruncatedExecutableHasNoVersion)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut"));
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first 4096 bytes of a valid executable are kept, and the test requires that no
    // version is read from them.
    f.write(Bytes(kNew).left(4096));
    f.close();
    EXPECT_EQ(GetFileVersion(cut), QString());
}

// The working copy in U against the installed updater in A.
TEST(InstallUpdater, RefreshesTheWorkingCopyAsTheVersionsSay)
{
    // The file names the updater uses in A and in U.
    const UpdaterFileNames& n = UpdaterFiles();
    struct Case {
        const char* name;
        QString installed;  // empty: none in A
        QString working;    // empty: none in U
        QString staged;     // empty: none in A
        QString expected;
    };
    // A staged updater in A always wins and is then removed. Otherwise the installed one replaces
    // the working copy only when newer. With nothing installed, the working copy stays. The
    // fresh-folder case also shows U is created when missing.
    const Case cases[] = {
        {"fresh folder", kOld, QString(), QString(), kOld},
        {"older working copy replaced", kNew, kOld, QString(), kNew},
        {"newer working copy kept", kOld, kNew, QString(), kNew},
        {"staged updater replaces even a newer one", kOld, kNew, kOld, kOld},
        {"nothing installed keeps the working copy", QString(), kOld, QString(), kOld},
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        const QString app = tmp.filePath(QStringLiteral("app"));
        const QString u = tmp.filePath(QStringLiteral("temp/Quendry"));
        QDir().mkpath(app);
        QDir().mkpath(tmp.filePath(QStringLiteral("temp")));
        if (!c.working.isEmpty()) {
            QDir().mkpath(u);
            ASSERT_TRUE(Put(c.working, u + QLatin1Char('/') + n.working));
        }
        if (!c.installed.isEmpty())
            ASSERT_TRUE(Put(c.installed, app + QLatin1Char('/') + n.installed));
        if (!c.staged.isEmpty())
            ASSERT_TRUE(Put(c.staged, app + QLatin1Char('/') + n.staged));

        InstallUpdaterFiles(app, u);

        EXPECT_EQ(Bytes(u + QLatin1Char('/') + n.working), Bytes(c.expected)) << c.name;
        EXPECT_TRUE(QFileInfo(u + QLatin1Char('/') + n.working).isExecutable()) << c.name;
        // setup.txt in U records the app folder in local 8-bit encoding with a CRLF ending.
        EXPECT_EQ(Bytes(u + QStringLiteral("/setup.txt")), app.toLocal8Bit() + "\r\n") << c.name;
        EXPECT_FALSE(QFile::exists(app + QLatin1Char('/') + n.staged)) << c.name;
        // No manifest or type library in A: skipped, nothing made up in U.
        EXPECT_FALSE(QFile::exists(u + QLatin1Char('/') + n.workingManifest)) << c.name;
        EXPECT_FALSE(QFile::exists(u + QLatin1Char('/') + n.typeLibrary)) << c.name;
    }
}

TEST(InstallUpdater, CopiesTheManifestAndTypeLibraryWhenPresent)
{
    const UpdaterFileNames& n = UpdaterFiles();
    QTemporaryDir tmp;
    const QString app = tmp.filePath(QStringLiteral("app"));
    const QString u = tmp.filePath(QStringLiteral("Quendry"));
    QDir().mkpath(app);
    ASSERT_TRUE(Put(kNew, app + QLatin1Char('/') + n.installed));
    QFile manifest(app + QLatin1Char('/') + n.manifest);
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write("manifest");
    manifest.close();

    // The manifest is copied to U under the working manifest's name. The absent type library stays
    // absent.
    InstallUpdaterFiles(app, u);
    EXPECT_EQ(Bytes(u + QLatin1Char('/') + n.workingManifest), QByteArray("manifest"));
    EXPECT_FALSE(QFile::exists(u + QLatin1Char('/') + n.typeLibrary));
}
