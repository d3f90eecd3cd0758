/*
 * Tests the client side, PostServiceRequest and IsServerOnline, against three kinds of server. One
 * is a real service process shared by the ServiceChannelTest fixture. Another is a
 * CannedHttpServer, which answers with fixed bytes and records the requests it receives. The third
 * is a raw-socket EndlessAnswer that streams without end. ServiceSite redirects
 * App().ServiceSiteUrl for one test and restores both it and the request time-out, so a test that
 * changes either leaves no trace. The cases show that an answer is judged by its decoded text,
 * that it is capped by ServiceAnswerLimit, and that a silent server times out while the event loop
 * keeps running.
 */
#include "OnlineFixtures.h"

#include "app/AppValues.h"
#include "online/ServiceChannel.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Points the program's service address at a server for one test and puts the
// address and time-out back afterwards.
class ServiceSite {
public:
    // Both the old address and the old time-out are saved before anything changes. Only the
    // address is set here; tests that need a different time-out set it themselves.
    explicit ServiceSite(const QString& baseUrl)
        : m_old(App().ServiceSiteUrl)
        , m_oldTimeout(ServiceRequestTimeout())
    {
        MutableApp().ServiceSiteUrl = baseUrl;
    }
    // The destructor runs even when an ASSERT ends the test early, so the next test starts from
    // the saved values.
    ~ServiceSite()
    {
        MutableApp().ServiceSiteUrl = m_old;
        SetServiceRequestTimeout(m_oldTimeout);
    }

private:
    QString m_old;
    std::chrono::milliseconds m_oldTimeout;
};

// The page is joined to whatever ServiceSiteUrl the current ServiceSite installed. Fields are
// appended straight after the key body, so they must begin with '&'.
std::optional<QString> Post(const QString& page, const QString& fields = QString(), QString* error = nullptr)
{
    return PostServiceRequest(App().ServiceSiteUrl + page, ServiceKeyBody() + fields, error);
}

class ServiceChannelTest : public ::testing::Test {
protected:
    // One service is started for the whole suite. Its data version is set literally rather than
    // through a file. Its news address holds Chinese characters, to test the Big5 round trip.
    static void SetUpTestSuite()
    {
        s_service = new ServiceProcess(ServiceConfigText(QStringLiteral(
            "version.vrn = 2.305.117\n"
            "version.vrnbig = 2.100.1\n"
            "dataversion.vrn = 2024.05.01\n"
            "news.vrn = {base}news/vrn/最新消息.html\n")));
    }
    static void TearDownTestSuite()
    {
        // The suite's service is deleted after the last test, and the pointer is cleared.
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override
    {
        // Start-up is checked in every SetUp, so a failed start fails each test with the service's
        // output attached.
        ASSERT_TRUE(s_service->running()) << s_service->output().toStdString();
        // Each test gets a fresh ServiceSite, which is destroyed with the fixture and restores the
        // address.
        m_site = std::make_unique<ServiceSite>(s_service->baseUrl());
    }

    static ServiceProcess* s_service;
    std::unique_ptr<ServiceSite> m_site;
};
ServiceProcess* ServiceChannelTest::s_service = nullptr;

TEST_F(ServiceChannelTest, OnlineCheckAnswersWithTheServerTime)
{
    EXPECT_TRUE(IsServerOnline());
    const std::optional<QString> answer = Post(QStringLiteral("p_getconn.asp"));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->startsWith(QLatin1String("ONLINE")));
    // The answer reads "ONLINE yyyy/MM/dd HH:mm:ss". mid(7) skips the six letters and the space.
    const QDateTime serverTime = QDateTime::fromString(answer->mid(7), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    ASSERT_TRUE(serverTime.isValid()) << answer->toStdString();
    // Both times are read as local time, and they must lie within two minutes of each other.
    EXPECT_LT(qAbs(serverTime.secsTo(QDateTime::currentDateTime())), 120);
}

// Unknown product codes get ERR_UNKNOWN_TYPE or NO_NEWS, not an empty answer or a failed request.
TEST_F(ServiceChannelTest, PagesAnswerFromTheConfiguration)
{
    const struct {
        QString page, fields, answer;
    } cases[] = {
        {QStringLiteral("p_getversion.asp"), QStringLiteral("&type=vrn"), QStringLiteral("2.305.117")},
        {QStringLiteral("p_getversion.asp"), QStringLiteral("&type=vrnbig"), QStringLiteral("2.100.1")},
        {QStringLiteral("p_getversion.asp"), QStringLiteral("&type=other"), QStringLiteral("ERR_UNKNOWN_TYPE")},
        {QStringLiteral("p_all_getdbver.asp"), QStringLiteral("&softcode=vrn&courseId="), QStringLiteral("2024.05.01")},
        // The news address comes back through Big5 with its Chinese intact.
        {QStringLiteral("p_publisher_news.asp"), QStringLiteral("&softcode=vrn"),
            QStringLiteral("OK_") + s_service->baseUrl() + QStringLiteral("news/vrn/最新消息.html")},
        {QStringLiteral("p_publisher_news.asp"), QStringLiteral("&softcode=abc"), QStringLiteral("NO_NEWS")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.page + c.fields).toStdString());
        EXPECT_EQ(Post(c.page, c.fields), c.answer);
    }
}

// Every page is tried twice: once with the key upper-cased, and once with no key field at all.
// fields.mid(1) drops the leading '&' so the body still parses. Both must give ERR_KEY.
TEST_F(ServiceChannelTest, AWrongOrMissingKeyGetsAnErrorNotData)
{
    const QString pages[] = {QStringLiteral("p_getconn.asp"), QStringLiteral("p_getversion.asp"),
        QStringLiteral("p_all_getdbver.asp"), QStringLiteral("p_publisher_news.asp")};
    const QString fields = QStringLiteral("&type=vrn&softcode=vrn&courseId=");
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString address = App().ServiceSiteUrl + page;
        EXPECT_EQ(PostServiceRequest(address, QStringLiteral("key=") + ServiceAccessKey().toUpper() + fields), QStringLiteral("ERR_KEY"));
        EXPECT_EQ(PostServiceRequest(address, fields.mid(1)), QStringLiteral("ERR_KEY"));
    }
}

// A running service that rejects this program's key answers ERR_KEY, which IsServerOnline does not
// count as online.
TEST(ServiceChannel, AServiceWithAnotherKeyIsNotOnline)
{
    ServiceProcess other(QStringLiteral("access_key = someotherkey\n"));
    ASSERT_TRUE(other.running()) << other.output().toStdString();
    ServiceSite site(other.baseUrl());
    EXPECT_FALSE(IsServerOnline());
}

// IsServerOnline is checked first so the channel has really talked to the service before it stops.
TEST(ServiceChannel, AStoppedServiceIsRefusedAtOnce)
{
    ServiceProcess service(ServiceConfigText(QString()));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    ServiceSite site(service.baseUrl());
    ASSERT_TRUE(IsServerOnline());
    // A clean stop, even with the channel's connection still open.
    EXPECT_TRUE(service.stop()) << service.output().toStdString();

    // The sixty-second time-out is set after the stop. A failure that took that long would show
    // the request had waited instead of being refused.
    SetServiceRequestTimeout(60s);
    QString error;
    EXPECT_EQ(Post(QStringLiteral("p_getconn.asp"), QString(), &error), std::nullopt);
    // Refused, not waited out: the long time-out above never comes into it.
    EXPECT_TRUE(error.contains(QLatin1String("refused"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(IsServerOnline());
}

TEST(ServiceChannel, AServiceThatNeverAnswersTimesOut)
{
    // An empty canned response means the server accepts the connection and never answers.
    CannedHttpServer silent{QByteArray()};
    ServiceSite site(silent.baseUrl());
    SetServiceRequestTimeout(300ms);
    // The caller waits, the program does not: a timer due meanwhile fires.
    bool timerRan = false;
    // The timer is due well inside the 300 ms wait. It can only fire if Post keeps processing
    // events while it waits.
    QTimer::singleShot(50, [&] { timerRan = true; });
    QString error;
    EXPECT_EQ(Post(QStringLiteral("p_getconn.asp"), QString(), &error), std::nullopt);
    EXPECT_TRUE(error.contains(QLatin1String("no answer within 300 ms"))) << error.toStdString();
    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(IsServerOnline());
    // Two requests reached the server: one from Post and one from IsServerOnline, each of which
    // timed out.
    EXPECT_EQ(silent.requests().size(), 2);
}

// Builds a complete response from the status line and body. Content-Length comes from the body
// size, and Connection: close lets the client stop at the end.
QByteArray HttpAnswer(const QByteArray& statusLine, const QByteArray& body)
{
    return statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// The HTTP status never decides the outcome. A 500 carrying "ONLINE" counts as online, and a 404
// page comes back as ordinary text. Online needs "ONLINE" in upper case at the start. A trailing
// lead byte with nothing after it cannot be decoded from Big5, so the whole request fails.
TEST(ServiceChannel, AnswersCountByTheirTextAlone)
{
    const struct {
        const char* name;
        QByteArray response;
        std::optional<QString> text;
        bool online;
    } cases[] = {
        {"ONLINE alone", HttpAnswer("HTTP/1.1 200 OK", "ONLINE"), QStringLiteral("ONLINE"), true},
        {"lower case is not online", HttpAnswer("HTTP/1.1 200 OK", "online 2024/05/01 10:00:00"),
            QStringLiteral("online 2024/05/01 10:00:00"), false},
        {"an error status still brings its text", HttpAnswer("HTTP/1.1 500 Internal Server Error", "ONLINE"),
            QStringLiteral("ONLINE"), true},
        {"an error page is text, not online", HttpAnswer("HTTP/1.1 404 Not Found", "<html>missing</html>"),
            QStringLiteral("<html>missing</html>"), false},
        {"a lone lead byte at the end fails the request", HttpAnswer("HTTP/1.1 200 OK", "ONLINE \xA4"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(c.response);
        ServiceSite site(server.baseUrl());
        EXPECT_EQ(Post(QStringLiteral("p_getconn.asp")), c.text);
        EXPECT_EQ(IsServerOnline(), c.online);
    }
}

TEST(ServiceChannel, PostsTheKeyBodyAsAFormWithTheBig5TextType)
{
    CannedHttpServer server(HttpAnswer("HTTP/1.1 200 OK", "ONLINE"));
    ServiceSite site(server.baseUrl());
    ASSERT_TRUE(IsServerOnline());
    // IsServerOnline sends exactly one request, so that is the only one to inspect.
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    EXPECT_TRUE(request.startsWith("POST /p_getconn.asp HTTP/1.1\r\n")) << request.toStdString();
    // One header line with both types, the form type first, so a server's form
    // handler reads the fields.
    EXPECT_TRUE(request.contains("\r\nContent-Type: application/x-www-form-urlencoded, text/xml; charset=big5\r\n"))
        << request.toStdString();
    // The count is taken on the lower-cased request, so a second Content-Type header in any
    // spelling would be caught.
    EXPECT_EQ(request.toLower().count("\r\ncontent-type:"), 1) << request.toStdString();
    // The body is just the key field, with nothing after it.
    EXPECT_TRUE(request.endsWith("\r\n\r\nkey=" + ServiceAccessKey().toLatin1())) << request.toStdString();
}

TEST(ServiceChannel, TracesRequestsAndAnswers)
{
    // The trace must show the two Big5 bytes of this body as "中" in UTF-8.
    CannedHttpServer server(HttpAnswer("HTTP/1.1 200 OK", "OK_\xA4\xA4"));
    ServiceSite site(server.baseUrl());
    TraceRecording trace;
    (void)Post(QStringLiteral("p_publisher_news.asp"), QStringLiteral("&softcode=vrn"));
    // The short time-out only matters for the silent server that follows, keeping the test brief.
    SetServiceRequestTimeout(300ms);
    CannedHttpServer silent{QByteArray()};
    (void)PostServiceRequest(silent.baseUrl() + QStringLiteral("p_getconn.asp"), ServiceKeyBody());

    // The lines as written: the trace is JSON text, and UTF-8 in it stays readable.
    const QList<QByteArray> lines = ReadFile(trace.path()).trimmed().split('\n');
    // There are four lines: a request and a response for each of the two posts. The third line,
    // the second request, is not inspected.
    ASSERT_EQ(lines.size(), 4);
    const QString url = server.baseUrl() + QStringLiteral("p_publisher_news.asp");
    EXPECT_TRUE(lines[0].contains(R"("ev":"request")") && lines[0].contains(url.toUtf8())) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(R"("body":"key=)")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(R"("ev":"response")") && lines[1].contains(R"("text":"OK_中")")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].contains(R"("ev":"response")") && lines[3].contains(R"("error":"no answer)")) << lines[3].toStdString();
}

// The limit counts body bytes, whether the length comes from Content-Length or from reading until
// the connection closes. A declared length past the limit fails even though the body sent is
// short. An error status does not lift the limit.
TEST(ServiceChannel, AnswersPastTheLimitFail)
{
    const qint64 limit = ServiceAnswerLimit();
    // Builds a body of exactly size bytes that still starts with ONLINE. For example, online(10)
    // is "ONLINE" followed by four 'x'.
    const auto online = [](qint64 size) { return QByteArray("ONLINE") + QByteArray(size - 6, 'x'); };
    // Without a length the answer ends where the connection does.
    const auto unsized = [](const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + body;
    };
    const struct {
        const char* name;
        QByteArray response;
        bool accepted;
    } cases[] = {
        {"one byte short of the limit", HttpAnswer("HTTP/1.1 200 OK", online(limit - 1)), true},
        {"exactly the limit", HttpAnswer("HTTP/1.1 200 OK", online(limit)), true},
        {"one byte past the limit", HttpAnswer("HTTP/1.1 200 OK", online(limit + 1)), false},
        {"the limit without a length", unsized(online(limit)), true},
        {"past the limit without a length", unsized(online(limit + 1)), false},
        {"a length past the limit, body short of it", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nONLINE", false},
        {"an error page past the limit", HttpAnswer("HTTP/1.1 500 Internal Server Error", online(4 * limit)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(c.response);
        ServiceSite site(server.baseUrl());
        QString error;
        const std::optional<QString> answer = Post(QStringLiteral("p_getconn.asp"), QString(), &error);
        EXPECT_EQ(answer.has_value(), c.accepted) << error.toStdString();
        EXPECT_EQ(IsServerOnline(), c.accepted);
        // Every refusal, whatever its cause, must be reported with the same "longer than" wording.
        if (!c.accepted)
            EXPECT_TRUE(error.contains(QLatin1String("longer than"))) << error.toStdString();
    }
}

// A server that streams an endless answer from another thread (at most
// maxBytes), and counts what the client took before it broke off.
class EndlessAnswer {
public:
    // The listener binds to loopback port 0 so the kernel picks a free port, which getsockname
    // then reads back. The thread serves one client only.
    explicit EndlessAnswer(qint64 maxBytes)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len);
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this, maxBytes] {
            // Only one connection is ever served. Once it ends, the thread finishes.
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            char request[4096];
            (void)recv(client, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nONLINE";
            (void)send(client, head.data(), head.size(), MSG_NOSIGNAL);
            const std::string piece(64 * 1024, 'x');
            // m_sent counts only the 64 KiB pieces after the head. The loop ends at maxBytes or at
            // the first failed send, which happens once the client has broken off.
            while (m_sent < maxBytes) {
                const ssize_t n = send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                m_sent += n;
            }
            close(client);
        });
    }
    // Shutting down the listener makes an accept still blocked in the thread return, so join does
    // not hang when no client ever connected.
    ~EndlessAnswer()
    {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    qint64 sent() const { return m_sent; }

private:
    int m_listener = -1;
    int m_port = 0;
    // The counter is atomic because the server thread writes it while the test thread reads it
    // through sent().
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};

TEST(ServiceChannel, AnEndlessAnswerIsBrokenOffWithoutFillingTheMemory)
{
    // 512 MiB are offered, far more than any answer the client should accept.
    constexpr qint64 kOffered = 512LL * 1024 * 1024;
    EndlessAnswer server(kOffered);
    ServiceSite site(server.baseUrl());
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QString error;
    EXPECT_EQ(Post(QStringLiteral("p_getconn.asp"), QString(), &error), std::nullopt);
    EXPECT_TRUE(error.contains(QLatin1String("longer than"))) << error.toStdString();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Socket buffers let the server get some way ahead, never to the end.
    EXPECT_LT(server.sent(), kOffered);
    // ru_maxrss is the peak resident size, in KiB on Linux. The difference bounds how much the
    // peak grew during Post, here to under 64 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by " << (after.ru_maxrss - before.ru_maxrss) << " KiB";
}
}
