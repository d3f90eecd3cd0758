/*
 * Tests the URL downloader against the real service, which serves a 6 MiB pattern package and its
 * signature for the whole suite, and against loopback servers that answer in fixed or endless
 * ways. EventLog records the downloader's signals in order, so each test compares the whole
 * sequence: start, one progress entry however many progress signals came, then complete, cancelled
 * or a crash with its hex status. One download cache folder is set for the suite. The cases cover
 * throttling, missing files, transport failures, a second start or a kill mid-transfer, cache
 * removal, tracing, a size limit and a link at the target.
 */
#include "OnlineFixtures.h"

#include "online/DownloadStatus.h"
#include "online/OnlineNetwork.h"
#include "online/clsUrlDownload.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QNetworkDiskCache>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Everything a downloader raised, in order, as short texts.
struct EventLog {
    // The signal sequence as short texts, one entry per signal apart from progress.
    QStringList events;
    // Every progress report as bytes received and total, in arrival order.
    QList<QPair<qint64, qint64>> progress;

    explicit EventLog(clsUrlDownload& d)
    {
        QObject::connect(&d, &clsUrlDownload::DownloadStart, [this] { events << QStringLiteral("start"); });
        QObject::connect(&d, &clsUrlDownload::DownloadProgress, [this](qint64 in, qint64 total) {
            // Only the first progress signal adds an entry to events, so sequences compare the
            // same however the transfer is split; the numbers go to progress.
            if (progress.isEmpty())
                events << QStringLiteral("progress");
            progress.append({in, total});
        });
        QObject::connect(&d, &clsUrlDownload::DownloadComplete, [this] { events << QStringLiteral("complete"); });
        QObject::connect(&d, &clsUrlDownload::DownloadCrash, [this](qint32 code, const QString& text, bool cancelled) {
            // The unsigned cast prints a negative qint32 such as 0x800C0005 as eight hex digits,
            // not with a minus sign.
            events << QStringLiteral("crash %1 %2 %3")
                          .arg(static_cast<quint32>(code), 8, 16, QLatin1Char('0'))
                          .arg(text, cancelled ? QStringLiteral("cancelled") : QStringLiteral("-"));
        });
        QObject::connect(&d, &clsUrlDownload::DownloadCancelled, [this] { events << QStringLiteral("cancelled"); });
    }
};

// Builds exactly the same text as the crash handler in EventLog, so expected entries compare
// equal.
QString Crash(quint32 code, const QString& text, bool cancelled)
{
    return QStringLiteral("crash %1 %2 %3")
        .arg(code, 8, 16, QLatin1Char('0'))
        .arg(text, cancelled ? QStringLiteral("cancelled") : QStringLiteral("-"));
}

// 6 × 1048576 + 123 = 6291579 bytes, a size that is not a round number of blocks;
// TracesTheTransfer expects this number in its trace.
constexpr qsizetype kPackageSize = 6 * 1024 * 1024 + 123;

class DownloaderTest : public ::testing::Test {
protected:
    // Starts one service for all tests. The package and a 64-byte signature are written into its
    // folder after start; the configuration names the package by a path relative to that folder.
    static void SetUpTestSuite()
    {
        s_cache = new QTemporaryDir;
        SetDownloadCacheFolder(s_cache->path());
        s_package = new QByteArray(PatternBytes(kPackageSize));
        s_service = new ServiceProcess(ServiceConfigText(QStringLiteral("package = vrndata.giz\n")));
        WriteFile(QDir(s_service->folder()).filePath(QStringLiteral("vrndata.giz")), *s_package);
        WriteFile(QDir(s_service->folder()).filePath(QStringLiteral("vrndata.giz.sig")), QByteArray(64, 's'));
    }
    static void TearDownTestSuite()
    {
        // The service is stopped before the package copy and the cache folder go away.
        delete s_service;
        delete s_package;
        delete s_cache;
    }
    // Each test fails at once, showing the service output, when the shared service never started.
    void SetUp() override { ASSERT_TRUE(s_service->running()) << s_service->output().toStdString(); }

    static QString PackageUrl() { return s_service->baseUrl() + QStringLiteral("vrn_download/vrndata.giz"); }
    QString Target(const QString& name = QStringLiteral("vrndata.giz")) const { return m_dir.filePath(name); }

    static ServiceProcess* s_service;
    static QByteArray* s_package;
    static QTemporaryDir* s_cache;
    QTemporaryDir m_dir;
};
ServiceProcess* DownloaderTest::s_service = nullptr;
QByteArray* DownloaderTest::s_package = nullptr;
QTemporaryDir* DownloaderTest::s_cache = nullptr;

TEST_F(DownloaderTest, APackageArrivesWholeWithRisingProgress)
{
    clsUrlDownload download;
    EventLog log(download);
    // Window events run during the transfer: a timer due at once fires while
    // the download call is still under way.
    bool tickedWhileDownloading = false;
    // Queued for the event loop, so it can only run if the download call spins events; it records
    // whether a transfer was under way at that moment.
    QTimer::singleShot(0, [&] { tickedWhileDownloading = download.IsDownloading(); });

    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), true);
    EXPECT_EQ(log.events, QStringList({"start", "progress", "complete"}));
    EXPECT_TRUE(tickedWhileDownloading);
    EXPECT_FALSE(download.IsDownloading());
    // At least two reports, each with the full total, never falling, and ending at the full size.
    ASSERT_GE(log.progress.size(), 2);
    for (qsizetype i = 0; i < log.progress.size(); ++i) {
        EXPECT_EQ(log.progress[i].second, kPackageSize);
        if (i > 0) {
            EXPECT_GE(log.progress[i].first, log.progress[i - 1].first);
        }
    }
    EXPECT_EQ(log.progress.last().first, kPackageSize);
    EXPECT_TRUE(ReadFile(Target()) == *s_package);

    // The signature comes from beside the package.
    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl() + QStringLiteral(".sig"), Target(QStringLiteral("sig"))), true);
    EXPECT_EQ(ReadFile(Target(QStringLiteral("sig"))), QByteArray(64, 's'));
}

TEST_F(DownloaderTest, AThrottledPackageReportsProgressAlongTheWay)
{
    // download_rate slows this service, so a 400 KiB package takes long enough to give at least
    // three progress reports.
    ServiceProcess slow(ServiceConfigText(QStringLiteral("package = slow.giz\ndownload_rate = 1000\n")));
    ASSERT_TRUE(slow.running()) << slow.output().toStdString();
    const QByteArray package = PatternBytes(400 * 1024);
    WriteFile(QDir(slow.folder()).filePath(QStringLiteral("slow.giz")), package);
    clsUrlDownload download;
    EventLog log(download);
    // The URL still names vrndata.giz; the configured package slow.giz is what arrives for it.
    EXPECT_EQ(download.StartTheStinkinDownLoad(slow.baseUrl() + QStringLiteral("vrn_download/vrndata.giz"), Target()), true);
    EXPECT_GE(log.progress.size(), 3);
    EXPECT_TRUE(ReadFile(Target()) == package);
}

TEST_F(DownloaderTest, AMissingFileFailsAsResourceNotFound)
{
    ServiceProcess empty(ServiceConfigText(QStringLiteral("package = nothing-here.giz\n")));
    ASSERT_TRUE(empty.running()) << empty.output().toStdString();
    clsUrlDownload download;
    EventLog log(download);
    EXPECT_EQ(download.StartTheStinkinDownLoad(empty.baseUrl() + QStringLiteral("vrn_download/vrndata.giz"), Target()), false);
    // A missing package gives 0x800C0005, with no progress, no complete and no file at the target.
    EXPECT_EQ(log.events, QStringList({"start", Crash(0x800C0005, "Resource Not Found.", false)}));
    EXPECT_FALSE(QFile::exists(Target()));
}

TEST_F(DownloaderTest, AFailedTransferLeavesAnEarlierFileAsItWas)
{
    WriteFile(Target(), "earlier content");
    clsUrlDownload download;
    // The test requires the earlier file to survive a failed download of none.giz unchanged.
    EXPECT_EQ(download.StartTheStinkinDownLoad(s_service->baseUrl() + QStringLiteral("vrn_download/none.giz"), Target()), false);
    EXPECT_EQ(ReadFile(Target()), QByteArray("earlier content"));
}

TEST_F(DownloaderTest, WithoutALengthThereIsNoProgress)
{
    const QByteArray body = PatternBytes(300000);
    // HTTP/1.0 with no Content-Length: the body ends only when the server closes, so there is no
    // total and no progress event may appear.
    CannedHttpServer server("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + body);
    clsUrlDownload download;
    EventLog log(download);
    EXPECT_EQ(download.StartTheStinkinDownLoad(server.baseUrl() + QStringLiteral("data.bin"), Target()), true);
    EXPECT_EQ(log.events, QStringList({"start", "complete"}));
    EXPECT_TRUE(ReadFile(Target()) == body);
}

TEST_F(DownloaderTest, ASecondStartDuringATransferDownloadsNothing)
{
    clsUrlDownload download;
    EventLog log(download);
    // Outer optional: whether the second start ran at all; inner: its result, which must be no
    // value.
    std::optional<std::optional<bool>> second;
    QObject::connect(&download, &clsUrlDownload::DownloadProgress, [&] {
        if (!second)
            second = download.StartTheStinkinDownLoad(PackageUrl(), Target(QStringLiteral("second")));
    });
    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), true);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_FALSE(QFile::exists(Target(QStringLiteral("second"))));
    EXPECT_EQ(log.events, QStringList({"start", "progress", "complete"}));
    EXPECT_TRUE(ReadFile(Target()) == *s_package);
}

TEST_F(DownloaderTest, KillingATransferEndsItAsCancelled)
{
    clsUrlDownload download;
    EventLog log(download);
    bool killed = false;
    // Kills on the first progress signal: cancelled must come before a crash whose cancelled flag
    // is set, and no further progress may arrive.
    QObject::connect(&download, &clsUrlDownload::DownloadProgress, [&] {
        if (!killed) {
            killed = true;
            download.KillDownload();
        }
    });
    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), false);
    EXPECT_EQ(log.events, QStringList({"start", "progress", "cancelled", Crash(0x80004004, "Unknown.", true)}));
    EXPECT_EQ(log.progress.size(), 1);
    EXPECT_FALSE(download.IsDownloading());
    EXPECT_FALSE(QFile::exists(Target()));
    // The object serves the next transfer as usual.
    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), true);
    EXPECT_EQ(log.events.last(), QStringLiteral("complete"));
}

TEST_F(DownloaderTest, KillingWhenIdleOnlyTellsOfTheCancel)
{
    clsUrlDownload download;
    EventLog log(download);
    // With no transfer under way a kill still signals cancelled but raises no crash.
    download.KillDownload();
    EXPECT_EQ(log.events, QStringList({"cancelled"}));
    EXPECT_FALSE(download.IsDownloading());
    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), true);
}

TEST_F(DownloaderTest, TransportFailuresMapToTheirStatus)
{
    // Neither server answers: one keeps listening in silence, the other is closed right after its
    // URL is taken, so connecting there is refused.
    CannedHttpServer silent{QByteArray()};
    CannedHttpServer closed{QByteArray()};
    const QString refusedUrl = closed.baseUrl() + QStringLiteral("x.giz");
    closed.close();
    const struct {
        const char* name;
        QString url;
        QString crash;
    } cases[] = {
        {"refused", refusedUrl, Crash(0x800C0004, "Cannot Connect", false)},
        {"not an address", QStringLiteral("not a url"), Crash(0x800C0002, "Invalid URL.", false)},
        {"never answers", silent.baseUrl() + QStringLiteral("x.giz"), Crash(0x800C000B, "Connection Timeout.", false)},
        {"unknown scheme", QStringLiteral("gopher://127.0.0.1/x"), Crash(0x800C000D, "Unknown Protocol.", false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clsUrlDownload download;
        // A 300 ms stall timeout lets the never-answering case end quickly as a connection
        // timeout.
        download.SetStallTimeout(300ms);
        EventLog log(download);
        EXPECT_EQ(download.StartTheStinkinDownLoad(c.url, Target()), false);
        // Only the last event is compared, since the sequence before the crash is not fixed for
        // these cases.
        ASSERT_FALSE(log.events.isEmpty());
        EXPECT_EQ(log.events.last(), c.crash);
        EXPECT_FALSE(QFile::exists(Target()));
    }
}

TEST_F(DownloaderTest, DeleteDownloadCacheRemovesTheEntryOfAnAddress)
{
    clsUrlDownload download;
    ASSERT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), true);
    // The finished download has left a cache entry for its URL.
    ASSERT_TRUE(DownloadCache().metaData(QUrl(PackageUrl())).isValid());
    // A file path names no cached address, so nothing is removed and 0 comes back.
    EXPECT_EQ(download.DeleteDownloadCache(Target()), 0);
    // The package URL's entry is removed, giving a non-zero result; a second removal finds nothing
    // and gives 0.
    EXPECT_NE(download.DeleteDownloadCache(PackageUrl()), 0);
    EXPECT_FALSE(DownloadCache().metaData(QUrl(PackageUrl())).isValid());
    EXPECT_EQ(download.DeleteDownloadCache(PackageUrl()), 0);
    // Without its cache entry the package still downloads whole.
    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), true);
    EXPECT_TRUE(ReadFile(Target()) == *s_package);
}

TEST_F(DownloaderTest, TracesTheTransfer)
{
    TraceRecording trace;
    clsUrlDownload download;
    (void)download.StartTheStinkinDownLoad(PackageUrl(), Target());
    // One trace line per event; the checks below look for its JSON keys in the start, first
    // progress and last lines.
    const QList<QByteArray> lines = ReadFile(trace.path()).trimmed().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().contains(R"("ev":"download")") && lines.first().contains(R"("state":"start")"));
    EXPECT_TRUE(lines.first().contains(PackageUrl().toUtf8()));
    // The total here is kPackageSize, 6291579.
    EXPECT_TRUE(lines[1].contains(R"("state":"progress")") && lines[1].contains(R"("total":6291579)")) << lines[1].toStdString();
    EXPECT_TRUE(lines.last().contains(R"("state":"complete")") && lines.last().contains(R"("bytes":6291579)")) << lines.last().toStdString();
}

TEST(DownloadStatusText, NamesTheKnownCodes)
{
    // Codes outside the named list, including 0 and the cancel code 0x80004004, all give
    // "Unknown.".
    const struct {
        quint32 code;
        const char* text;
    } cases[] = {
        {0x800C0002, "Invalid URL."}, {0x800C0004, "Cannot Connect"}, {0x800C0005, "Resource Not Found."},
        {0x800C000B, "Connection Timeout."}, {0x800C0300, "Cannot Replace SFP File."},
        {0x800C0012, "Unknown."}, {0x80004004, "Unknown."}, {0, "Unknown."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadStatusText(DownloadStatus::Code(c.code)), QString::fromLatin1(c.text)) << std::hex << c.code;
}
}

namespace {
// A loopback server that answers every request with head and then sends
// pattern bytes for as long as the client reads them (or until it has sent
// bodyLimit bytes); sent() tells how much went out.
class StreamingServer : public QTcpServer {
public:
    // A bodyLimit of -1 means no limit: the server feeds for as long as the client reads.
    StreamingServer(QByteArray head, qint64 bodyLimit = -1)
        : m_head(std::move(head)), m_bodyLimit(bodyLimit)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Only a single read holding the blank line that ends the head triggers the
                    // answer, and only once per socket, marked by the answered property.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(m_head);
                    feed(socket);
                });
                // Each finished write tops up the send buffer, so sending keeps pace with what the
                // client reads.
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
    qint64 sent() const { return m_sent; }

private:
    void feed(QTcpSocket* socket)
    {
        // Holds back while more than 256 KiB are still waiting to be written, so the amount sent
        // stays near what the client has taken; stops at bodyLimit when one is set. m_sent counts
        // across all connections.
        if (socket->bytesToWrite() > 256 * 1024 || (m_bodyLimit >= 0 && m_sent >= m_bodyLimit))
            return;
        const QByteArray block(64 * 1024, 'z');
        // Counts what write() accepted into the buffer, not what the client has read.
        m_sent += socket->write(block);
    }

    QByteArray m_head;
    qint64 m_bodyLimit;
    qint64 m_sent = 0;
};
} // namespace

TEST_F(DownloaderTest, ADownloadBeyondItsLimitStopsEarlyAndLeavesNothing)
{
    // A 2 MiB limit, against an endless body with no length and an announced length of
    // 100000000000 bytes.
    constexpr qint64 kLimit = 2 * 1024 * 1024;
    struct Case {
        const char* name;
        QByteArray head;
    };
    const Case cases[] = {
        // No length at all, and a body that never ends.
        {"endless", "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n"},
        // A length the limit does not allow: not listened to at all.
        {"announced too large", "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        StreamingServer server(c.head);
        clsUrlDownload download;
        download.SetSizeLimit(kLimit);
        EventLog log(download);
        EXPECT_EQ(download.StartTheStinkinDownLoad(server.baseUrl() + QStringLiteral("vrndata.giz"),
                                                   dir.filePath(QStringLiteral("vrndata.giz"))),
                  false)
            << c.name;
        EXPECT_EQ(log.events.last(), Crash(0x800C0008, "Download Failure.", false)) << c.name;
        // Hidden entries are listed too, so a leftover file whose name starts with a dot also
        // counts as left behind.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << c.name << ": " << QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
        // Stopped near the limit, not after whatever the server cared to send.
        EXPECT_LT(server.sent(), 4 * kLimit) << c.name;
    }
}

TEST_F(DownloaderTest, AnEntryPlantedAtTheTargetIsReplacedNeverWrittenThrough)
{
    // A link at the target, pointing at a file of the learner's: the download
    // takes the link's place and the learner's file stays as it was.
    const QString learnersFile = m_dir.filePath(QStringLiteral("learners.txt"));
    WriteFile(learnersFile, "the learner's own words");
    // Turns the target into a symbolic link to the learner's file before the download starts.
    ASSERT_TRUE(QFile::link(learnersFile, Target()));
    clsUrlDownload download;
    EXPECT_EQ(download.StartTheStinkinDownLoad(PackageUrl(), Target()), true);
    EXPECT_EQ(ReadFile(learnersFile), QByteArray("the learner's own words"));
    // The link itself is gone: a plain file holding the package now stands in its place.
    EXPECT_FALSE(QFileInfo(Target()).isSymLink());
    EXPECT_TRUE(ReadFile(Target()) == *s_package);
}
