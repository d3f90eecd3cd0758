// The content update of the download window, timed: the demo content package
// and its signature downloaded from a varnelo-service on loopback, the
// signature verified, the package unpacked into a fresh data folder and the
// download removed; against curl fetching the same package and tar -x
// unpacking its archive.
// The two alternate, and the ratio of their mean times is printed. Beside
// it, the longest pause of the window thread's event loop while installing
// (a timer ticks every 5 ms; a long gap is a please-wait highlight that
// stands still), over a fresh folder and over installed content.
// Run: build/bench/content_update/bench_content_update
#include "PackageTrailer.h"
#include "online/OnlineNetwork.h"
#include "online/PrepareContentData.h"
#include "online/clsUrlDownload.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <map>

namespace {
QTemporaryDir* g_dir = nullptr;
QString g_url;
qint64 g_payloadOffset = 0;
qint64 g_payloadSize = 0;
int g_round = 0;

// The longest time between two ticks of a 5 ms timer while it runs.
class TickWatch {
public:
    TickWatch()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
qint64 g_longestPauseFresh = 0;

bool WaitFor(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A fresh, empty destination per iteration (made outside the timing).
QString FreshFolder(const char* kind)
{
    const QString path = g_dir->filePath(QStringLiteral("%1-%2/Varnelo").arg(QLatin1String(kind)).arg(++g_round));
    QDir().mkpath(path);
    return path;
}

void BM_DownloadWindowWork(benchmark::State& state)
{
    clsUrlDownload download;
    const QString target = g_dir->filePath(QStringLiteral("vrndata.giz"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString destination = FreshFolder("ours");
        state.ResumeTiming();
        if (download.StartTheStinkinDownLoad(g_url, target) != true
            || download.StartTheStinkinDownLoad(g_url + QStringLiteral(".sig"), target + QStringLiteral(".sig")) != true) {
            state.SkipWithError("download failed");
            break;
        }
        QString why;
        TickWatch ticks;
        const bool installed = UnpackContentPackage(target, g_dir->filePath(QStringLiteral("classdata.exe")), destination, &why);
        g_longestPauseFresh = std::max(g_longestPauseFresh, ticks.stop());
        if (!installed) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        // As the window does once the content is in: the download goes.
        QFile::remove(target);
        QFile::remove(target + QStringLiteral(".sig"));
        state.PauseTiming();
        if (!QFile::exists(destination + QStringLiteral("/vrnbase.mdb")))
            state.SkipWithError("nothing unpacked");
        state.ResumeTiming();
    }
}

void BM_CurlAndTar(benchmark::State& state)
{
    const QString target = g_dir->filePath(QStringLiteral("curl.giz"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString destination = FreshFolder("curl");
        state.ResumeTiming();
        QProcess shell;
        // The archive sits between the stub and the trailer. The download
        // goes afterwards, as ours does, so each side starts without one.
        const QString script = QStringLiteral("curl -sS --noproxy '*' -o '%1' '%2' && tail -c +%3 '%1' | head -c %4 | tar -xzf - -C '%5' && rm '%1'")
                                   .arg(target, g_url)
                                   .arg(g_payloadOffset + 1)
                                   .arg(g_payloadSize)
                                   .arg(destination);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        WaitFor([&] { return shell.state() == QProcess::NotRunning; }, 60000);
        if (shell.exitCode() != 0) {
            state.SkipWithError("curl | tar failed");
            break;
        }
    }
}

// The repair check of every start on an intact data folder: the complete
// mark and the database check, first with nothing remembered (the first
// start after an update) and then as every later start finds it.
QString g_intactFolder;

void BM_RepairCheck(benchmark::State& state, bool remembered)
{
    const QString record = g_intactFolder + QStringLiteral("/vrndata.checked");
    for (auto _ : state) {
        if (!remembered) {
            state.PauseTiming();
            QFile::remove(record);
            state.ResumeTiming();
        }
        QString why;
        if (!IsDataFolderComplete(g_intactFolder, &why)) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

bool ReadTrailer(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < qint64(package_trailer::kSize))
        return false;
    f.seek(f.size() - qint64(package_trailer::kSize));
    const QByteArray t = f.read(qint64(package_trailer::kSize));
    std::uint64_t offset = 0;
    if (!package_trailer::Read(reinterpret_cast<const unsigned char*>(t.constData()), &offset))
        return false;
    g_payloadOffset = qint64(offset);
    g_payloadSize = f.size() - qint64(package_trailer::kSize) - g_payloadOffset;
    return true;
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    SetDownloadCacheFolder(dir.filePath(QStringLiteral("cache")));
    const QString package = QStringLiteral(VARNELO_DEMO_PACKAGE);
    if (!ReadTrailer(package)) {
        std::fprintf(stderr, "no demo content package at %s\n", qPrintable(package));
        return 1;
    }

    QFile config(dir.filePath(QStringLiteral("service.conf")));
    config.open(QIODevice::WriteOnly);
    config.write("access_key = bench\npackage = " + package.toUtf8() + "\n");
    config.close();
    QProcess service;
    QByteArray output;
    service.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&service, &QProcess::readyRead, [&] { output += service.readAll(); });
    service.start(QStringLiteral(VARNELO_BINARY_DIR "/bin/varnelo-service"),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--config"), config.fileName()});
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+/)"));
    WaitFor([&] { return listening.match(QString::fromUtf8(output)).hasMatch() || service.state() == QProcess::NotRunning; }, 10000);
    const QRegularExpressionMatch m = listening.match(QString::fromUtf8(output));
    if (!m.hasMatch()) {
        std::fprintf(stderr, "varnelo-service did not start: %s\n", output.constData());
        return 1;
    }
    g_url = m.captured(1) + QStringLiteral("vrn_download/vrndata.giz");

    benchmark::Initialize(&argc, argv);
    for (int round = 0; round < 3; ++round) {
        benchmark::RegisterBenchmark(("update/download-window/" + std::to_string(round)).c_str(), BM_DownloadWindowWork)
            ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
        benchmark::RegisterBenchmark(("update/curl+tar/" + std::to_string(round)).c_str(), BM_CurlAndTar)
            ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
    }
    g_intactFolder = FreshFolder("intact");
    QString why;
    if (!UnpackContentPackage(package, g_dir->filePath(QStringLiteral("vrndata.exe")), g_intactFolder, &why)) {
        std::fprintf(stderr, "cannot unpack the demo package: %s\n", qPrintable(why));
        return 1;
    }
    benchmark::RegisterBenchmark("start/repair-check/full", BM_RepairCheck, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("start/repair-check/remembered", BM_RepairCheck, true)->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double fullCheck = reporter.seconds["start/repair-check/full"];
    const double rememberedCheck = reporter.seconds["start/repair-check/remembered"];
    if (fullCheck > 0 && rememberedCheck > 0)
        std::printf("\nrepair check on an intact data folder: remembered %.3f ms, full %.3f ms, ratio %.3f\n",
                    rememberedCheck / 1000, fullCheck / 1000, rememberedCheck / fullCheck);

    double ours = 0, baseline = 0;
    for (const auto& [name, time] : reporter.seconds) {
        if (name.find("/download-window/") != std::string::npos)
            ours += time;
        else if (name.find("/curl+tar/") != std::string::npos)
            baseline += time;
    }
    if (ours > 0 && baseline > 0)
        std::printf("\ndemo package (%.1f MB): download + verify + unpack time / curl + tar -x time = %.2f\n",
                    QFileInfo(package).size() / 1e6, ours / baseline);

    // Over installed content the old folder goes too: the usual update.
    qint64 longestPauseOver = 0;
    for (int round = 0; round < 3; ++round) {
        TickWatch ticks;
        if (!UnpackContentPackage(package, g_dir->filePath(QStringLiteral("vrndata.exe")), g_intactFolder, &why)) {
            std::fprintf(stderr, "cannot unpack over installed content: %s\n", qPrintable(why));
            break;
        }
        longestPauseOver = std::max(longestPauseOver, ticks.stop());
    }
    std::printf("longest pause of the event loop while installing (5 ms timer): into a fresh folder %lld ms, "
                "over installed content %lld ms\n",
                static_cast<long long>(g_longestPauseFresh), static_cast<long long>(longestPauseOver));
    service.terminate();
    service.waitForFinished(5000);
    return 0;
}
