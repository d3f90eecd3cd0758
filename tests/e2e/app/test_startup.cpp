// Starts the built program as a learner would and watches it through its trace.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(Startup, SecondCopyEndsAtOnceAndLeavesTheFirstRunning)
{
    ProgramRun run;
    auto first = run.start(run.env);
    ASSERT_TRUE(first->waitForStarted(10000));
    // The second copy starts only after the first has loaded its startup window, so that the first
    // is surely running when the second begins.
    ASSERT_TRUE(run.waitFor([](const QJsonObject& e) { return IsWindow(e, "frmStartUp", "loaded"); }));

    QProcessEnvironment secondEnv = run.env;
    // The second copy gets its own trace file, so that the test can tell whether it wrote anything
    // at all.
    secondEnv.insert("VARNELO_TRACE", run.tmp.filePath("second.jsonl"));
    auto second = run.start(secondEnv);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // The second copy ends before it writes anything at all.
    EXPECT_FALSE(QFile::exists(run.tmp.filePath("second.jsonl")));

    // The first copy is checked only after the second has ended, which shows the second copy's
    // start did not disturb it.
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished(10000);
}

TEST(Startup, NonStandardDpiWarnsAndEndsWithNothingWritten)
{
    ProgramRun run;
    QProcessEnvironment env = run.env;
    // Fonts forced to 120 dpi with scaling off: the program's own pixels are
    // not at 96 (a scaled desktop runs; see tests/desktop/screen_desktop.py).
    env.insert("QT_ENABLE_HIGHDPI_SCALING", "0");
    env.insert("QT_FONT_DPI", "120");
    auto p = run.start(env);
    // The wait is generous because the program must show its warning and then end on its own.
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);

    bool warned = false;
    for (const QJsonObject& e : run.trace()) {
        if (e["ev"] == "sysbox") {
            warned = true;
            EXPECT_EQ(e["title"].toString(), QStringLiteral("警告"));
            EXPECT_EQ(e["text"].toString(), QStringLiteral("您的視窗目前設定為較大顯示字型，請回復預設字型(96dpi)，才能正常使用本軟體。"));
        }
        // No query and no request may appear anywhere in the trace: the warning comes before the
        // data base or the network is touched.
        EXPECT_NE(e["ev"], "sql");
        EXPECT_NE(e["ev"], "request");
    }
    EXPECT_TRUE(warned);
    EXPECT_TRUE(QDir(run.tmp.filePath("tmp")).isEmpty()) << "no data folder may be created";
}

TEST(Startup, FirstRunFillsTheDataFolderAndTracesWindowsAndQueries)
{
    // The package is checked first, so that a build without it fails here with a plain reason
    // instead of as a main window that never comes.
    ASSERT_TRUE(QFile::exists(QStringLiteral(VARNELO_BINARY_DIR "/bin/giz/vrndata.giz")))
        << "the build made no demo content package";
    ProgramRun run;
    auto p = run.start(run.env);
    ASSERT_TRUE(p->waitForStarted(10000));
    const bool shown = run.waitFor([](const QJsonObject& e) { return IsWindow(e, "frmMain", "shown"); });
    if (!shown) {
        QFile f(run.tracePath);
        f.open(QIODevice::ReadOnly);
        // Only the first 3000 bytes of the trace go into the failure text; the return skips the
        // waits that would only time out.
        ADD_FAILURE() << "main window never shown; trace:\n" << f.readAll().left(3000).toStdString();
        return;
    }
    // Waiting for this exact query shows the main window got as far as reading the data base,
    // whose file is checked next in the data folder.
    ASSERT_TRUE(run.waitFor([](const QJsonObject& e) {
        return e["ev"] == "sql" && e["text"] == "select letter_set, set_order from vowels_sound order by set_order";
    }));
    EXPECT_TRUE(QFile::exists(run.tmp.filePath("tmp/Varnelo/vrnbase.mdb")));

    QStringList loaded;
    for (const QJsonObject& e : run.trace())
        if (e["ev"] == "window" && e["state"] == "loaded")
            loaded << e["name"].toString();
    ASSERT_FALSE(loaded.isEmpty());
    // The startup window must be the first window loaded, and the main window must follow at some
    // point.
    EXPECT_EQ(loaded.first(), "frmStartUp");
    EXPECT_TRUE(loaded.contains("frmMain"));
    p->kill();
    p->waitForFinished(10000);
}

TEST(Startup, ADataFolderOfAnotherUserEndsTheProgramWithAMessage)
{
    // Another local user made the folder first and filled it.
    ProgramRun run;
    const QString folder = run.tmp.filePath("tmp/Varnelo");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile planted(folder + "/vrnbase.mdb");
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    // Giving the folder to user and group 4242 makes it another user's; only root may do that,
    // hence the message.
    ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 4242, 4242), 0) << "needs root";

    auto p = run.start(run.env);
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    bool told = false;
    for (const QJsonObject& e : run.trace()) {
        // The message must name the folder path, so the learner learns which folder is in the way.
        if (e["ev"] == "sysbox" && e["text"].toString().contains(folder))
            told = true;
        EXPECT_NE(e["ev"], "sql");
        EXPECT_NE(e["ev"], "process");
        // The program must end before any query, any started process or a loaded main window.
        EXPECT_FALSE(IsWindow(e, "frmMain", "loaded"));
    }
    EXPECT_TRUE(told);
    EXPECT_TRUE(QFile::exists(folder + "/vrnbase.mdb")) << "left as it was";
}

TEST(Startup, ALockLeftByAKilledCopyKeepsNoCopyOut)
{
    ProgramRun run;
    auto first = run.start(run.env);
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(run.waitFor([](const QJsonObject& e) { return IsWindow(e, "frmStartUp", "loaded"); }));
    // Killing the first copy leaves behind whatever lock it held, as a crash would.
    first->kill();
    first->waitForFinished(10000);

    QProcessEnvironment secondEnv = run.env;
    secondEnv.insert("VARNELO_TRACE", run.tmp.filePath("second.jsonl"));
    // A different user name makes sure a stale lock is not honoured merely because the same user
    // left it.
    secondEnv.insert("USER", "someone-else");
    auto second = run.start(secondEnv);
    ASSERT_TRUE(second->waitForStarted(10000));
    // The second copy has to reach its startup window within 60 s instead of ending at once like a
    // second copy beside a running one.
    EXPECT_TRUE(WaitForTrace(run.tmp.filePath("second.jsonl"),
                             [](const QJsonObject& e) { return IsWindow(e, "frmStartUp", "loaded"); }, 60000, second.get()));
    second->kill();
    second->waitForFinished(10000);
}
