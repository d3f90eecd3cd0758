// The steps every install runs, with a tiny package signed by the demo key
// and steps of the test's own: a failure at any step leaves the target as it
// was and nothing beside it.
#include "install/InstallPipeline.h"
#include "support/DemoSigned.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Gives each step the short name used by the observer log and the failure checks; "?" is returned
// for a value outside the listed steps.
const char* Name(InstallStep step)
{
    switch (step) {
    case InstallStep::Verify: return "verify";
    case InstallStep::Unpack: return "unpack";
    case InstallStep::Close: return "close";
    case InstallStep::Check: return "check";
    case InstallStep::BeforeSwap: return "before-swap";
    case InstallStep::Swap: return "swap";
    }
    return "?";
}

// Each test gets a fresh temporary folder. It holds a signed package, its detached signature, an
// empty work folder and a target folder with one old file.
class InstallPipeline : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir must stay above root, which reads its
    // path.
    QString root = dir.path();
    QString target = root + "/target";
    QString package = root + "/download/package.bin";
    QString copy = root + "/work/package.copy";
    QByteArray payload = "the new folder's one file";
    QStringList seen; // "+step" when it starts, "-step" when it has succeeded

    // The looping tests call this again before each case. It rewrites the signed package, its
    // signature and old.txt that an earlier case tampered with or replaced.
    void SetUp() override
    {
        const QByteArray key = DemoSecretKey();
        // With no key returned, no valid signature can be made, so the test is skipped.
        if (key.isEmpty())
            GTEST_SKIP() << "this build does not trust the demo key";
        ASSERT_TRUE(WriteBytes(package, payload));
        ASSERT_TRUE(WriteBytes(package + ".sig", SignDetached(payload, key)));
        ASSERT_TRUE(QDir().mkpath(root + "/work"));
        ASSERT_TRUE(WriteBytes(target + "/old.txt", "old"));
    }

    // Unpacks by copying what was verified into the staging folder.
    InstallPlan plan()
    {
        InstallPlan p;
        p.package = package;
        p.signatureFile = package + ".sig";
        p.copy = copy;
        p.places.target = target;
        // Owner-only read, write and execute; the first test expects the swapped-in target to end
        // with mode 0700.
        p.stagingPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        // Copies the file that verification wrote at verified.copy, so it relies on p.copy being
        // set; the in-memory test replaces it.
        p.unpack = [](const VerifiedPackage& verified, const QString& staging, QString*) {
            return QFile::copy(verified.copy, staging + "/new.txt");
        };
        return p;
    }

    InstallObserver observer()
    {
        // The first callback logs a step's start and the second its success, so a failed step
        // leaves "+step" as the last entry.
        return {[this](InstallStep s) { seen << QStringLiteral("+") + Name(s); },
                [this](InstallStep s) { seen << QStringLiteral("-") + Name(s); }};
    }

    // Everything beside the target that the install might have left.
    QStringList beside() const
    {
        // Matches every name starting with "target", hidden and system entries included. Staging
        // or previous folders named after the target are caught, while download and work are not.
        return QDir(root).entryList({"target*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
};

} // namespace

TEST_F(InstallPipeline, RunsEveryStepInOrderAndSwapsTheCheckedFolderIn)
{
    InstallPlan p = plan();
    // With this set, the package and its signature must be gone once copied.
    p.dropPackageAfterCopy = true;
    QThread* const calling = QThread::currentThread();
    bool checkedOnCallingThread = true;
    // Records the thread the check runs on; the last expectation requires it to differ from the
    // test's thread.
    p.check = [&](const QString& staging, QString*) {
        checkedOnCallingThread = QThread::currentThread() == calling;
        return ReadBytes(staging + "/new.txt") == payload;
    };
    const InstallResult result = RunInstall(p, observer());

    ASSERT_TRUE(result.installed) << result.error.toStdString();
    EXPECT_EQ(seen.join(' '), "+verify -verify +unpack -unpack +close -close +check -check "
                              "+before-swap -before-swap +swap -swap");
    EXPECT_EQ(ReadBytes(target + "/new.txt"), payload);
    EXPECT_FALSE(QFile::exists(target + "/old.txt"));
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(target).constData(), &st), 0);
    // Masking with 07777 drops the file-type bits, so only the permission, setuid, setgid and
    // sticky bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(beside(), QStringList{"target"}) << "staging and the old folder are gone";
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(package)) << "dropped once copied";
    EXPECT_FALSE(QFile::exists(package + ".sig"));
    EXPECT_FALSE(checkedOnCallingThread) << "the check reads every file: off the window thread";
}

// A package the program unpacks itself stays in memory once verified: the
// unpack gets exactly the verified bytes, and no copy is written anywhere.
TEST_F(InstallPipeline, WithoutACopyTheVerifiedBytesAreUnpackedFromMemory)
{
    // The same plan runs once as signed and once with a byte appended to the package after
    // signing.
    for (const bool tampered : {false, true}) {
        SCOPED_TRACE(tampered ? "tampered" : "as signed");
        seen.clear();
        // Restores the signed package and old.txt, so the tampered pass does not inherit the first
        // pass's target.
        SetUp();
        if (tampered)
            ASSERT_TRUE(WriteBytes(package, payload + "!"));
        InstallPlan p = plan();
        // An empty copy path asks for the verified bytes in memory; the unpack below fails if a
        // copy path is still handed over.
        p.copy.clear();
        QByteArray given;
        p.unpack = [&](const VerifiedPackage& verified, const QString& staging, QString*) {
            given = verified.bytes;
            return verified.copy.isEmpty() && WriteBytes(staging + "/new.txt", verified.bytes);
        };
        const InstallResult result = RunInstall(p, observer());

        EXPECT_EQ(result.installed, !tampered) << result.error.toStdString();
        // A rejected package never reaches the unpack, so given stays empty.
        EXPECT_EQ(given, tampered ? QByteArray() : payload);
        EXPECT_EQ(ReadBytes(target + (tampered ? "/old.txt" : "/new.txt")), tampered ? "old" : payload);
        EXPECT_EQ(QDir(root + "/work").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

TEST_F(InstallPipeline, GivenPlacesAreClearedWithoutFollowingAndTheOldFolderCanBeKept)
{
    // A link planted at the staging name is removed, not unpacked through.
    ASSERT_TRUE(WriteBytes(root + "/elsewhere/keep.txt", "theirs"));
    // The link stands where staging will be made and points into a folder that must stay
    // untouched.
    ASSERT_TRUE(QFile::link(root + "/elsewhere", target + ".new"));
    InstallPlan p = plan();
    p.places.staging = target + ".new";
    p.places.previous = target + ".old";
    // The old target is kept at target.old instead of being removed after the swap.
    p.dropPrevious = false;
    const InstallResult result = RunInstall(p);

    ASSERT_TRUE(result.installed) << result.error.toStdString();
    EXPECT_EQ(ReadBytes(target + "/new.txt"), payload);
    EXPECT_EQ(ReadBytes(target + ".old/old.txt"), "old") << "the old folder waits for the caller";
    // Only keep.txt remains in the linked folder, so nothing was unpacked through the link.
    EXPECT_EQ(QDir(root + "/elsewhere").entryList(QDir::Files), QStringList{"keep.txt"});
    EXPECT_FALSE(QFileInfo::exists(target + ".new"));
}

TEST_F(InstallPipeline, AFailingStepLeavesTheTargetAsItWasAndIsNamed)
{
    // Writes a file into staging before refusing, so each case also shows that a half-filled
    // staging folder is removed.
    const auto fail = [](const QString& staging, QString* why) {
        WriteBytes(staging + "/half.txt", "half");
        *why = "refused by the test";
        return false;
    };
    struct Case {
        const char* what;
        std::function<void(InstallPlan&)> prepare;
        InstallStep step;
        const char* lastSeen;
    };
    // Each case breaks one step and gives the step that must be reported and the last observer
    // entry. The swap case points previous into a folder that does not exist.
    const Case cases[] = {
        {"signature does not verify", [&](InstallPlan&) { WriteBytes(package, payload + "!"); },
         InstallStep::Verify, "+verify"},
        {"unpack fails", [&](InstallPlan& p) {
             p.unpack = [&](const VerifiedPackage&, const QString& staging, QString* why) { return fail(staging, why); };
         }, InstallStep::Unpack, "+unpack"},
        {"check fails", [&](InstallPlan& p) { p.check = fail; }, InstallStep::Check, "+check"},
        {"before-swap fails", [&](InstallPlan& p) { p.beforeSwap = fail; }, InstallStep::BeforeSwap, "+before-swap"},
        // The exchange itself succeeds; the old folder cannot move on and
        // must come back rather than go with the staging folder.
        {"the old folder cannot move aside", [&](InstallPlan& p) { p.places.previous = root + "/gone/target.old"; },
         InstallStep::Swap, "+swap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        // Restores the package, which the verify case tampers with, and the target before the next
        // case.
        SetUp();
        InstallPlan p = plan();
        c.prepare(p);
        const InstallResult result = RunInstall(p, observer());

        EXPECT_FALSE(result.installed);
        EXPECT_EQ(Name(result.failedStep), std::string(Name(c.step)));
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(result.error.contains('\n'));
        // The failed step logged its start but not its success, and no later step started.
        EXPECT_EQ(seen.last(), c.lastSeen) << seen.join(' ').toStdString();
        // Only a verify failure reports the copy as rejected.
        EXPECT_EQ(result.copied == VerifiedCopyResult::Rejected, c.step == InstallStep::Verify);
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"old.txt"});
        EXPECT_EQ(ReadBytes(target + "/old.txt"), "old");
        EXPECT_EQ(beside(), QStringList{"target"}) << "no staging folder is left";
        EXPECT_FALSE(QFile::exists(copy));
    }
}
