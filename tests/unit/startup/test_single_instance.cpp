// One running copy per data folder, whatever the environment says about the
// user, and never kept out by a lock file that nobody holds.
#include "startup/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct EnvGuard {
    QByteArray name;
    bool had;
    QByteArray old;
    explicit EnvGuard(const char* n) : name(n), had(qEnvironmentVariableIsSet(n)), old(qgetenv(n)) {}
    ~EnvGuard()
    {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    EnvGuard tmp{"TMP"};
    EnvGuard user{"USER"};
    EnvGuard runtime{"XDG_RUNTIME_DIR"};
    EnvGuard home{"HOME"};
    EnvGuard tmpdir{"TMPDIR"};

    void SetUp() override
    {
        QDir().mkpath(dir.filePath("tmp"));
        qputenv("TMP", QFile::encodeName(dir.filePath("tmp")));
    }
    QString lockPath() const { return SingleInstance::LockPathFor(dir.filePath("tmp") + "/Varnelo"); }
};
} // namespace

TEST_F(SingleInstanceTest, OneCopyPerDataFolderWhateverTheEnvironmentSays)
{
    qputenv("USER", "first");
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->acquired());
    const QString path = lockPath();
    ASSERT_FALSE(path.isEmpty());
    for (const char* name : {"first", "second", "root"}) {
        qputenv("USER", name);
        EXPECT_FALSE(SingleInstance().acquired()) << name;
    }
    // Where the lock lives follows the user, not variables that can differ
    // between two starts.
    qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("run")));
    qputenv("TMPDIR", QFile::encodeName(dir.filePath("tmpdir")));
    EXPECT_EQ(lockPath(), path);
    EXPECT_FALSE(SingleInstance().acquired());
    // The same folder spelled another way, or reached through a link.
    qputenv("TMP", QFile::encodeName(dir.filePath("tmp") + "/./"));
    EXPECT_FALSE(SingleInstance().acquired());
    ASSERT_TRUE(QFile::link(dir.filePath("tmp"), dir.filePath("linked")));
    qputenv("TMP", QFile::encodeName(dir.filePath("linked")));
    EXPECT_FALSE(SingleInstance().acquired());
    // Another data folder is another lock.
    QDir().mkpath(dir.filePath("other"));
    qputenv("TMP", QFile::encodeName(dir.filePath("other")));
    EXPECT_TRUE(SingleInstance().acquired());

    // When the first copy ends, the next one starts.
    qputenv("TMP", QFile::encodeName(dir.filePath("tmp")));
    first.reset();
    EXPECT_TRUE(SingleInstance().acquired());
}

TEST_F(SingleInstanceTest, ALockLeftBehindOrPlantedKeepsNoCopyOut)
{
    const QString path = lockPath();
    ASSERT_FALSE(path.isEmpty());
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a stale lock of a dead process", [&] {
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             f.write("999999\nvarnelo\nlocalhost\n");
         }},
        {"an empty file", [&] { QFile f(path); f.open(QIODevice::WriteOnly); }},
        {"a link", [&] { QFile::link("/etc/passwd", path); }},
        {"a folder", [&] { QDir().mkpath(path + "/inside"); }},
    };
    for (const Case& c : cases) {
        c.plant();
        {
            SingleInstance copy;
            EXPECT_TRUE(copy.acquired()) << c.what;
            EXPECT_FALSE(SingleInstance().acquired()) << c.what << ": and it holds the lock";
        }
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
    EXPECT_NE(QFile("/etc/passwd").size(), 0);
}
