// The rules of the content update and the publisher news, and their service
// queries against the real varnelo-service.
#include "OnlineFixtures.h"

#include "app/AppValues.h"
#include "app/SettingsStore.h"
#include "online/ContentVersion.h"
#include "online/DownloadProgressRule.h"
#include "online/PublisherNews.h"
#include "online/ServiceChannel.h"
#include "online/frmPublisher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <thread>

namespace {
// Points the app's service address at a test server for the life of the object and puts the
// earlier address back on destruction, so nested sites restore in reverse order.
class ServiceSite {
public:
    explicit ServiceSite(const QString& baseUrl)
        : m_old(App().ServiceSiteUrl)
    {
        MutableApp().ServiceSiteUrl = baseUrl;
    }
    ~ServiceSite() { MutableApp().ServiceSiteUrl = m_old; }

private:
    QString m_old;
};

// A port nobody listens on: the service is unreachable.
QString ClosedSite()
{
    // The system hands out a free loopback port, which is closed again at once, so a connection
    // there is refused unless another program takes the port meanwhile.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}
}

// Each case uses a fresh folder. The missing-file case writes nothing and expects no value, while
// an empty file gives an empty but present string. Only the first line counts, with the blanks and
// the CR LF or LF around it removed.
TEST(ContentVersion, VersionFileFirstLine)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        std::optional<QString> expected;
    } cases[] = {
        {"blanks around", QByteArray("  2024.05.01  \r\nsecond\r\n"), QStringLiteral("2024.05.01")},
        {"CR LF, blanks before the line end", QByteArray("2024.05.01 \r\n"), QStringLiteral("2024.05.01")},
        {"LF only", QByteArray("2024.05.01\nx\n"), QStringLiteral("2024.05.01")},
        {"no line end", QByteArray("2024.05.01"), QStringLiteral("2024.05.01")},
        {"empty file", QByteArray(""), QString()},
        {"missing file", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vrndata.ver"));
        if (c.file)
            ASSERT_TRUE(WriteFile(path, *c.file));
        EXPECT_EQ(ReadDataVersionLine(path), c.expected) << c.name;
    }
}

// Opening a FIFO for reading blocks until a writer appears, so ReadDataVersionLine must return no
// value without opening it in the blocking way.
TEST(ContentVersion, AFifoInPlaceOfTheVersionFileIsNotWaitedFor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vrndata.ver"));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    std::atomic<bool> returned{false};
    std::atomic<bool> rescued{false};
    // Frees a reader stuck in open() after a while: a failure fails, not hangs.
    std::thread rescue([&] {
        // Gives the reader up to 300 × 10 ms = 3 seconds to return before stepping in.
        for (int i = 0; i < 300 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned) {
            // A non-blocking open for writing releases a reader stuck in open(); rescued records
            // that this was needed, which fails the check at the end.
            rescued = true;
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        }
    });
    EXPECT_EQ(ReadDataVersionLine(path), std::nullopt);
    returned = true;
    rescue.join();
    EXPECT_FALSE(rescued);
}

TEST(ContentVersion, Verdicts)
{
    using V = DataVersionVerdict;
    struct Case {
        const char* name;
        std::optional<QString> installed;
        QString server;
        V expected;
    } cases[] = {
        {"equal", QStringLiteral("2024.05.01"), QStringLiteral("2024.05.01"), V::Current},
        {"different", QStringLiteral("2024.05.01"), QStringLiteral("2024.06.01"), V::Outdated},
        // Blanks and a line end around the answer are no part of the version.
        {"server answer with a line break", QStringLiteral("2024.05.01"), QStringLiteral("2024.05.01\r\n"), V::Current},
        {"server answer with blanks", QStringLiteral("2024.05.01"), QStringLiteral(" 2024.05.01 "), V::Current},
        {"compared with case", QStringLiteral("v1"), QStringLiteral("V1"), V::Outdated},
        {"no version file", std::nullopt, QStringLiteral("2024.05.01"), V::Missing},
        {"service unreachable", QStringLiteral("2024.05.01"), QStringLiteral("ERR_CONNECT_FAILED"), V::ServerUnknown},
        {"service unreachable, no version file", std::nullopt, QStringLiteral("ERR_CONNECT_FAILED"), V::ServerUnknown},
    };
    // The unreachable answer ERR_CONNECT_FAILED wins over a missing version file: both cases give
    // ServerUnknown, not Missing. Versions are compared after trimming but with case, so "v1" and
    // "V1" differ.
    for (const Case& c : cases)
        EXPECT_EQ(JudgeDataVersion(c.installed, c.server), c.expected) << c.name;
}

// Worked widths: 250 of 1000 bytes gives 5250 × 0.25 = 1312.5 twips, rounded to the even 1312. All
// bytes would give 5250 twips but are capped at 5250 − 30 = 5220. 999 of 1000 gives 99.9 %, shown
// as 100, and the same capped width.
TEST(ContentVersion, ProgressRule)
{
    constexpr int frame = 5250; // 350 pixels
    struct Case {
        const char* name;
        qint64 in, total;
        std::optional<std::pair<int, int>> expected; // percent, width in twips
    } cases[] = {
        {"0 bytes", 0, 1000, std::pair{0, 0}},
        {"all bytes: 30 twips short of the frame", 1000, 1000, std::pair{100, 5220}},
        {"nearly all: capped too", 999, 1000, std::pair{100, 5220}},
        {"a half percent rounds to even, down", 1, 8, std::pair{12, 656}},   // 12.5 %, 656.25
        {"a half percent rounds to even, up", 3, 8, std::pair{38, 1969}},    // 37.5 %, 1968.75
        {"a half twip rounds to even, down", 1, 2100, std::pair{0, 2}},      // 2.5
        {"a half twip rounds to even, up", 3, 2100, std::pair{0, 8}},        // 7.5
        {"a quarter", 250, 1000, std::pair{25, 1312}},                       // 1312.5
        {"more bytes than the total", 1001, 1000, std::nullopt},
        {"negative count", -1, 1000, std::nullopt},
        {"no total", 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto view = DownloadProgressFor(c.in, c.total, frame);
        // ASSERT here keeps the next lines from reading a missing expected value when the two
        // disagree.
        ASSERT_EQ(view.has_value(), c.expected.has_value()) << c.name;
        if (view) {
            EXPECT_EQ(view->percent, c.expected->first) << c.name;
            EXPECT_EQ(view->widthTwips, c.expected->second) << c.name;
        }
    }
}

// Only an answer starting with upper-case OK_ is news; every OK_ in it is then removed, even
// inside the address, and OK_ alone yields a present but empty address.
TEST(PublisherNews, AddressFromAnswer)
{
    struct Case {
        const char* name;
        QString answer;
        std::optional<QString> expected;
    } cases[] = {
        {"news", QStringLiteral("OK_http://h/news/"), QStringLiteral("http://h/news/")},
        {"every OK_ is removed", QStringLiteral("OK_http://h/OK_news/?a=OK_"), QStringLiteral("http://h/news/?a=")},
        {"lower-case ok_ is no news", QStringLiteral("ok_http://h/news/"), std::nullopt},
        {"OK_ not at the start is no news", QStringLiteral(" OK_http://h/"), std::nullopt},
        {"other answers are no news", QStringLiteral("NO_NEWS"), std::nullopt},
        {"empty answer", QString(), std::nullopt},
        {"OK_ alone", QStringLiteral("OK_"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewsAddressFrom(c.answer), c.expected) << c.name;
}

// The queries themselves, against the service in the states a learner meets.
class OnlineQueries : public ::testing::Test {
protected:
    // Points the temp folder at a fresh folder and the settings file into the data folder before
    // any test reads them, and creates that folder so the tests' writes to it succeed. TearDown
    // puts both paths back for later tests.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        InitGlobalValues();
        m_oldTemp = App().TempFolder;
        m_oldSettings = App().SettingsFilePath;
        MutableApp().TempFolder = m_tmp.path();
        // DataFolder() is read only after TempFolder has been changed.
        MutableApp().SettingsFilePath = DataFolder() + PathSep() + QStringLiteral("setup.set");
        QDir().mkpath(DataFolder());
    }
    void TearDown() override
    {
        MutableApp().TempFolder = m_oldTemp;
        MutableApp().SettingsFilePath = m_oldSettings;
    }
    QTemporaryDir m_tmp;
    QString m_oldTemp, m_oldSettings;
};

TEST_F(OnlineQueries, ServerDataVersion)
{
    ServiceProcess service(ServiceConfigText(QStringLiteral("dataversion.vrn = 2024.06.01\n")));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    {
        ServiceSite site(service.baseUrl());
        EXPECT_EQ(GetServerDataVersion(QString()), QStringLiteral("2024.06.01"));
        // A current installation: nothing shown, true.
        ASSERT_TRUE(WriteFile(DataFolder() + QStringLiteral("/vrndata.ver"), " 2024.06.01 \r\n"));
        // The installed file has blanks and CR LF around the server's version, and still counts as
        // current.
        EXPECT_TRUE(CheckDataVersion(QString()));
    }
    // The inner site has already been restored, so this unreachable site applies until the end of
    // the test.
    ServiceSite offline(ClosedSite());
    EXPECT_EQ(GetServerDataVersion(QString()), QStringLiteral("ERR_CONNECT_FAILED"));
    // Offline nothing is claimed and nothing downloaded, even with an old version.
    ASSERT_TRUE(WriteFile(DataFolder() + QStringLiteral("/vrndata.ver"), "2020.01.01\r\n"));
    EXPECT_TRUE(CheckDataVersion(QString()));
}

TEST_F(OnlineQueries, PublisherNewsAnswers)
{
    // No window may open here: every case either has no news or news already dismissed.
    const QString stored = QStringLiteral("http://news.example/vrn/");
    // Stores the news address as already seen, under section W and key publisher; the test
    // requires an empty return before going on.
    ASSERT_TRUE(SettingsValue(App().SettingsFilePath, QStringLiteral("W"), QStringLiteral("publisher"), stored).isEmpty());

    ServiceProcess withNews(ServiceConfigText(QStringLiteral("news.vrn = http://news.example/OK_vrn/\n")));
    ASSERT_TRUE(withNews.running()) << withNews.output().toStdString();
    {
        ServiceSite site(withNews.baseUrl());
        EXPECT_EQ(GetPublisherNews(), QStringLiteral("OK_http://news.example/OK_vrn/")) << "the raw answer, with its OK_";
        EXPECT_EQ(frmPublisher::Instance(), nullptr);
    }

    // Content-Length 28 is the length of the body; its lower-case ok_ makes it no news.
    CannedHttpServer lowerCase("HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\nok_http://news.example/vrn/x");
    {
        ServiceSite site(lowerCase.baseUrl());
        // An answer that is no news comes back as an empty string, not as the raw text.
        EXPECT_EQ(GetPublisherNews(), QString());
        ASSERT_EQ(lowerCase.requests().size(), 1);
        // The whole received request, head and body, ends with these parameters, so they travel in
        // the body after the head.
        EXPECT_TRUE(lowerCase.requests().first().endsWith("key=" + ServiceAccessKey().toUtf8() + "&softcode=vrn"));
    }

    ServiceSite offline(ClosedSite());
    // An unreachable service also gives an empty string, and no window opens.
    EXPECT_EQ(GetPublisherNews(), QString());
    EXPECT_EQ(frmPublisher::Instance(), nullptr);
}
