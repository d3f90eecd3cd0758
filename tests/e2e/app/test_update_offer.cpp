// The update offer of the startup, against the real varnelo-service on
// loopback, watched through the program's trace.
#include "../../unit/online/OnlineFixtures.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"
#include "install/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kProgramVersion = QStringLiteral(VARNELO_PROGRAM_VERSION);

// One program run against a service, answering the offer as told.
struct StartupRun : ProgramRun {
    std::unique_ptr<QProcess> process;

    StartupRun(const QString& serviceUrl, const QString& updateHost, const QString& answers, QTemporaryDir* shared = nullptr)
        : ProgramRun(shared)
    {
        env.insert("VARNELO_AUTO_ANSWER", answers);
        useService(serviceUrl, updateHost);
    }

    void start(const QString& program = ProgramPath()) { process = ProgramRun::start(env, program); }

    // In the program's private working folder below TMP.
    QString updaterFolder() const { return tmp.filePath("tmp/" + WorkFolderName() + "/Quendry"); }

    // The startup went on to the main window, or the program ended.
    bool settle()
    {
        return waitFor([](const QJsonObject& e) { return IsWindow(e, "frmMain", "loaded"); }, 90000, process.get())
               || process->state() == QProcess::NotRunning;
    }

    // The messages of the startup, up to the main window.
    QStringList messages() const
    {
        QStringList ids;
        for (const QJsonObject& e : trace()) {
            if (e["ev"] == "window" && e["name"] == "frmMain" && e["state"] == "loaded")
                break;
            if (e["ev"] == "message" && e["mode"] != "progress")
                ids << e["id"].toString();
        }
        return ids;
    }
    bool loaded(const char* window) const
    {
        for (const QJsonObject& e : trace())
            if (e["ev"] == "window" && e["name"] == window && e["state"] == "loaded")
                return true;
        return false;
    }
};

QString ServiceWith(const QString& current, const QString& reinstall)
{
    // The content version of the installed package, so that no content
    // update follows the offer.
    return ServiceConfigText(QStringLiteral("version.vrn = %1\nversion.vrnbig = %2\n"
                                            "dataversion_file.vrn = " VARNELO_BINARY_DIR "/bin/giz/vrndata.ver\n")
                                 .arg(current, reinstall));
}
}

TEST(UpdateOffer, MessagesFollowTheVersions)
{
    struct Case {
        const char* name;
        QString current;
        QString reinstall;
        QStringList messages;
    };
    const Case cases[] = {
        {"current version: nothing offered", kProgramVersion, kProgramVersion, {}},
        {"error answer counts as 0", QStringLiteral("err_no_such"), QStringLiteral("ERR_X"), {}},
        {"newer version, declined", QStringLiteral("99.0.0"), kProgramVersion, {"4"}},
        {"newer by number, not by text", QStringLiteral("10.0.0"), QStringLiteral("0"), {"4"}},
        {"same by number, longer text", kProgramVersion + QStringLiteral(".0"), QStringLiteral("0"), {}},
        {"reinstall version newer", kProgramVersion, QStringLiteral("99.0.0"), {"47"}},
        {"minor part marks a reinstall", QStringLiteral("99.9.0"), QStringLiteral("0"), {"47"}},
    };
    QTemporaryDir shared;
    for (const Case& c : cases) {
        ServiceProcess service(ServiceWith(c.current, c.reinstall));
        ASSERT_TRUE(service.running()) << service.output().toStdString();
        StartupRun run(service.baseUrl(), QStringLiteral("127.0.0.1:%1").arg(service.port()), "4=NO,47=NO,OK", &shared);
        run.start();
        ASSERT_TRUE(run.settle()) << c.name;
        EXPECT_EQ(run.messages(), c.messages) << c.name;
        EXPECT_TRUE(run.loaded("frmMain")) << c.name << ": the startup goes on";
    }
}

TEST(UpdateOffer, UnreachableServiceSaysSoOnceAndStartupGoesOn)
{
    const int port = ClosedPort();
    StartupRun run(QStringLiteral("http://127.0.0.1:%1/").arg(port), QStringLiteral("127.0.0.1:%1").arg(port), "OK");
    run.start();
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.messages(), QStringList{"1"});
    EXPECT_TRUE(run.loaded("frmMain"));
}

TEST(UpdateOffer, AcceptedUpdateStartsTheUpdaterAndEndsTheProgram)
{
    ServiceProcess service(ServiceWith(QStringLiteral("99.0.0"), kProgramVersion));
    ASSERT_TRUE(service.running());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.port());
    StartupRun run(service.baseUrl(), host, "4=YES,OK");
    run.start();
    ASSERT_TRUE(run.process->waitForFinished(90000));
    EXPECT_EQ(run.process->exitCode(), 0);

    EXPECT_EQ(run.messages(), QStringList{"4"});
    const QList<QJsonObject> processes = TraceEvents(run.tracePath, "process");
    ASSERT_FALSE(processes.isEmpty());
    const QJsonObject launch = processes.last();
    EXPECT_EQ(launch["program"].toString(), run.updaterFolder() + "/updater");
    EXPECT_EQ(launch["args"].toArray(), QJsonArray({"vrn_updater", host}));
    EXPECT_FALSE(TraceEvents(run.tracePath, "exit").isEmpty());
    EXPECT_FALSE(run.loaded("frmMain"));
    EXPECT_FALSE(run.loaded("frmSplash"));
    EXPECT_EQ(QFile(run.updaterFolder() + "/setup.txt").size(), QString(VARNELO_BINARY_DIR "/bin\r\n").toLocal8Bit().size());

    // The updater really runs: it logs to its folder and ends on its own (this
    // build folder is no installation it may replace).
    const QString log = run.updaterFolder() + "/updater.log";
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(log).contains(" end "); }, 60000)) << ReadFile(log).toStdString();
    EXPECT_TRUE(ReadFile(log).contains("start vrn_updater " + host.toUtf8()));
}

TEST(UpdateOffer, MissingOrBrokenUpdaterSaysSoAndStartupGoesOn)
{
    ServiceProcess service(ServiceWith(QStringLiteral("99.0.0"), kProgramVersion));
    ASSERT_TRUE(service.running());
    QTemporaryDir shared;
    for (const bool broken : {false, true}) {
        StartupRun run(service.baseUrl(), QStringLiteral("127.0.0.1:%1").arg(service.port()), "4=YES,OK", &shared);
        // An installation of the program alone: no updater beside it, or one
        // that is no program at all.
        const QString app = run.tmp.filePath(broken ? "broken" : "missing");
        QDir().mkpath(app);
        ASSERT_TRUE(QFile::copy(VARNELO_BINARY_DIR "/bin/varnelo", app + "/varnelo"));
        if (broken)
            ASSERT_TRUE(WriteFile(app + "/varnelo-updater", "not a program"));
        run.start(app + "/varnelo");
        ASSERT_TRUE(run.settle());
        // Without its content package beside it the data folder stays empty,
        // so the content check that follows the offer asks for a download.
        EXPECT_EQ(run.messages(), QStringList({"4", "5", "40061"})) << (broken ? "broken" : "missing");
        EXPECT_TRUE(run.loaded("frmMain")) << (broken ? "broken" : "missing");
    }
}
