// A first run killed at any moment of filling the data folder is repaired by
// the next start: the folder then matches the package's manifest, the
// learner's settings are still there and nothing is left beside it.
#include "support/TestSupport.h"
#include "data/ContentSchema.h"
#include "data/ContentManifest.h"
#include "data/PackageSignature.h"
#include "online/PrepareContentData.h"
#include "PackageWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
const QString kDriver = QStringLiteral(VARNELO_BINARY_DIR "/tests/first_run_driver");
const QByteArray kSettings = "publisher=http://example.invalid/news.asp\r\n";

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A package of the real shape (a database, a version, a few hundred
// recordings in folders), small enough that twenty runs take seconds.
bool MakePackage(const QString& dataDir, const QString& package, QString* error)
{
    QDir().mkpath(dataDir + "/xp3");
    QDir().mkpath(dataDir + "/xtm/css");
    if (!ExecSqlite(dataDir + "/vrnbase.mdb", ContentSchemaSql() << "insert into jwords (word) values ('cat')"))
        return false;
    QRandomGenerator random(5);
    for (int i = 0; i < 300; ++i) {
        QFile f(dataDir + QStringLiteral("/xp3/w%1.xp3").arg(i));
        QByteArray bytes(2048 + i, '\0');
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    for (const char* name : {"/vrndata.ver", "/xtm/css/rulestyle.css"}) {
        QFile f(dataDir + name);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("1.0\r\n");
    }
    PackageOptions o;
    o.dataDir = dataDir;
    o.outPath = package;
    o.secretKeyFile = QStringLiteral(VARNELO_SOURCE_DIR "/content/keys/demo-secret.key");
    o.stubPath = QStringLiteral(VARNELO_PACKAGE_STUB);
    return WritePackage(o, error);
}

struct FirstRun {
    QString package;
    QTemporaryDir tmp;
    QString folder = tmp.filePath("Varnelo");

    explicit FirstRun(const QString& p) : package(p)
    {
        QDir().mkpath(folder);
        QFile f(folder + "/setup.set");
        f.open(QIODevice::WriteOnly);
        f.write(kSettings);
    }
    std::unique_ptr<QProcess> start() const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // Its own process group, so that the kill takes the unpacker with it.
        p->setChildProcessModifier([] { setsid(); });
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(kDriver, {package, tmp.filePath("vrndata.exe"), folder});
        return p;
    }
};
} // namespace

TEST(InterruptedFirstRun, KilledAtRandomMomentsThenRepairedAtTheNextStart)
{
    QTemporaryDir work;
    const QString package = work.filePath("giz/vrndata.giz");
    QString error;
    ASSERT_TRUE(MakePackage(work.filePath("data"), package, &error)) << error.toStdString();
    if (!VerifyPackageSignature(package))
        GTEST_SKIP() << "this build does not trust the demo key";

    // One whole run, watched from outside, sets the window the kills are
    // spread over: from just before its staging folder appears to just after
    // the new folder, complete, took the data folder's place.
    qint64 from = 0, to = 0;
    {
        FirstRun whole(package);
        QElapsedTimer clock;
        clock.start();
        auto p = whole.start();
        const QDir tmp(whole.tmp.path());
        while (p->state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            if (from == 0 && !tmp.entryList({"Varnelo.staging-*"}, QDir::Dirs).isEmpty())
                from = clock.elapsed();
            if (QFile::exists(whole.folder + "/vrndata.complete")) {
                to = clock.elapsed();
                break;
            }
            QThread::usleep(500);
        }
        ASSERT_TRUE(p->waitForFinished(60000));
        ASSERT_EQ(p->exitCode(), 0);
        ASSERT_GT(to, 0);
        from = from * 8 / 10;
        to = to * 105 / 100 + 1;
    }

    QRandomGenerator random(11);
    int before = 0, duringUnpack = 0, after = 0;
    constexpr int kRuns = 20;
    for (int i = 0; i < kRuns; ++i) {
        // One kill in each twentieth of the window, at a random point inside it.
        const qint64 at = from + ((to - from) * i + qint64(random.bounded(double(to - from)))) / kRuns;
        SCOPED_TRACE(testing::Message() << "killed after " << at << " ms, window " << from << "-" << to);
        FirstRun run(package);
        auto p = run.start();
        ASSERT_TRUE(p->waitForStarted(10000));
        QThread::msleep(at);
        ::kill(-pid_t(p->processId()), SIGKILL);
        p->waitForFinished(10000);

        QString why;
        if (IsDataFolderComplete(run.folder, &why))
            ++after;
        else if (!QDir(run.tmp.path()).entryList({"Varnelo.staging-*"}, QDir::Dirs).isEmpty())
            ++duringUnpack;
        else
            ++before;
        // The next start.
        ASSERT_TRUE(MakeDataFolderPrivate(run.folder));
        ASSERT_TRUE(RepairDataFolder(run.folder, package, run.tmp.filePath("vrndata.exe")));

        EXPECT_TRUE(IsDataFolderComplete(run.folder, &why)) << why.toStdString();
        EXPECT_EQ(ReadBytes(run.folder + "/setup.set"), kSettings);
        QFile::remove(run.folder + "/setup.set");
        EXPECT_TRUE(content_manifest::Check(run.folder, ReadBytes(run.folder + "/vrndata.manifest"), &why))
            << why.toStdString();
        EXPECT_EQ(QDir(run.tmp.path()).entryList({"Varnelo.*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
    std::printf("kills: %d before the unpack, %d during it, %d after the swap; every run repaired\n", before,
                duringUnpack, after);
}
