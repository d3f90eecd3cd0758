// The service against clients that misbehave: slow ones, huge ones, crowds,
// and ones that lie about where they sent their request.
#include "OnlineFixtures.h"
#include "RequestGuard.h"
#include "online/ServiceChannel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {
// One raw exchange: sends request and reads until the service closes.
QByteArray Exchange(int port, const QByteArray& request, int timeoutMs = 10000)
{
    // An empty result means the connection could not be made within the time-out.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // The loop reads in 100 ms steps until the service closes or the time-out runs out. The final
    // readAll collects bytes that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// The Host header can be set freely so a test can send one that does not match the address it
// actually connected to.
QByteArray Post(const QByteArray& page, const QByteArray& body, const QByteArray& host = "127.0.0.1")
{
    return "POST /" + page + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray Key() { return ServiceKeyBody().toUtf8(); }

// Reads the VmRSS line from /proc/<pid>/status. "VmRSS:    12345 kB" gives 12345. It returns -1
// when the file cannot be opened or has no such line, for example after the process has gone.
qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Characters 9 to 11 of "HTTP/1.1 431 ..." give 431. An empty answer gives 0.
int Status(const QByteArray& answer) { return answer.mid(9, 3).toInt(); }
}

// requestBytes is the length of the head plus the declared body, known as soon as the head is
// complete, even while the body is still arriving. For example, "POST / HTTP/1.1\r\n" is 17 bytes,
// "content-length: 5\r\n" is 19 and the blank line is 2, giving 38 plus 5 body bytes, 43. Header
// names are matched in any case. Every verdict other than NeedMore and Complete carries 0.
TEST(RequestGuard, JudgesWhatHasArrived)
{
    const RequestLimits limits;
    const QByteArray manyHeaders = "GET / HTTP/1.1\r\n" + QByteArray("a: b\r\n").repeated(101) + "\r\n";
    struct Case {
        const char* name;
        QByteArray received;
        HeadVerdict verdict;
        std::size_t requestBytes;
    };
    const QList<Case> cases = {
        {"nothing yet", "", HeadVerdict::NeedMore, 0},
        {"half a head", "GET / HTTP/1.1\r\nHost: x", HeadVerdict::NeedMore, 0},
        {"a head without a body", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", HeadVerdict::Complete, 27},
        {"bare line ends", "GET / HTTP/1.1\nHost: x\n\n", HeadVerdict::Complete, 24},
        {"a body still coming", "POST / HTTP/1.1\r\ncontent-length: 5\r\n\r\nab", HeadVerdict::NeedMore, 43},
        {"a body all there", "POST / HTTP/1.1\r\nContent-Length:5\r\n\r\nabcde", HeadVerdict::Complete, 42},
        {"a body over the limit", "POST / HTTP/1.1\r\nContent-Length: 524288000\r\n\r\n", HeadVerdict::BodyTooLarge, 0},
        {"a length beyond any number", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", HeadVerdict::BadRequest, 0},
        {"a length that is no number", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadVerdict::BadRequest, 0},
        {"two lengths that differ", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", HeadVerdict::BadRequest, 0},
        {"one range", "GET / HTTP/1.1\r\nRange: bytes=0-10\r\n\r\n", HeadVerdict::Complete, 37},
        {"several ranges", "GET / HTTP/1.1\r\nRange: bytes=0-10,20-30\r\n\r\n", HeadVerdict::SeveralRanges, 0},
        {"two range headers", "GET / HTTP/1.1\r\nRange: bytes=0-1\r\nrange: bytes=5-6\r\n\r\n", HeadVerdict::SeveralRanges, 0},
        {"a chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadVerdict::LengthRequired, 0},
        {"too many header lines", manyHeaders, HeadVerdict::TooManyHeaders, 0},
        {"a head that never ends", "GET /" + QByteArray(20000, 'a'), HeadVerdict::HeadTooLarge, 0},
        {"one header line too long", "GET / HTTP/1.1\r\nX: " + QByteArray(17000, 'a') + "\r\n\r\n", HeadVerdict::HeadTooLarge, 0},
    };
    for (const Case& c : cases) {
        // The string_view points into the QByteArray's data, which outlives the call.
        const HeadCheck check = CheckRequestHead(std::string_view(c.received.constData(), c.received.size()), limits);
        EXPECT_EQ(int(check.verdict), int(c.verdict)) << c.name;
        EXPECT_EQ(check.requestBytes, c.requestBytes) << c.name;
    }
}

TEST(ServiceLimits, OversizedRequestsAreRefusedWithoutBeingRead)
{
    ServiceProcess service(ServiceConfigText(QString()));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    const int port = service.port();

    // The first request has twenty thousand short header lines and the second has two 9000-byte
    // parts. Both are refused with 431.
    EXPECT_EQ(Status(Exchange(port, "GET / HTTP/1.1\r\n" + QByteArray("X-A: b\r\n").repeated(20000) + "\r\n")), 431);
    EXPECT_EQ(Status(Exchange(port, "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\nX: " + QByteArray(9000, 'b') + "\r\n\r\n")), 431);
    // A chunked body has no declared length and is refused with 411.
    EXPECT_EQ(Status(Exchange(port, "POST /p_getconn.asp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n")), 411);

    // A 500 MB body: refused on its declared length, while the client goes
    // on sending for as long as the service lets it.
    QTcpSocket big;
    big.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    ASSERT_TRUE(big.waitForConnected(5000));
    big.write("POST /p_getconn.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 524288000\r\n\r\n");
    const QByteArray chunk(1024 * 1024, 'k');
    QByteArray answer;
    qint64 sent = 0;
    qint64 peakKiB = 0;
    while (sent < 524288000 && big.state() == QAbstractSocket::ConnectedState) {
        // At most four chunks are kept queued, so the client's own memory stays small while it
        // writes for as long as the service keeps the connection open.
        if (big.bytesToWrite() < 4 * chunk.size()) {
            big.write(chunk);
            sent += chunk.size();
        }
        big.waitForBytesWritten(50);
        answer += big.readAll();
        // The service's resident size is sampled on every round. A body that was being buffered
        // would push it well past 50 MiB.
        peakKiB = std::max(peakKiB, ResidentKiB(service.pid()));
    }
    answer += big.readAll();
    EXPECT_EQ(Status(answer), 413) << answer.left(200).toStdString();
    // The 413 plus a small peak shows the body was refused on its declared length rather than
    // read.
    EXPECT_LT(peakKiB, 50 * 1024) << "the service's memory";

    // Still answering.
    EXPECT_TRUE(Exchange(port, Post("p_getconn.asp", Key())).contains("ONLINE"));
}

TEST(ServiceLimits, SlowClientsNeitherBlockOthersNorStayForever)
{
    ServiceProcess service(ServiceConfigText(QString()));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    const int port = service.port();

    // Fifty clients that send one header line every half second, for ever.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    // Each client sends only a request line and then headers, so its head never completes.
    for (int i = 0; i < 50; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write("GET / HTTP/1.1\r\n");
        slow.push_back(std::move(socket));
    }
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (auto& s : slow)
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write("X-Slow: still here\r\n");
    });
    trickle.start(500);
    // The always-false condition turns WaitFor into a pause of 1.2 s. The trickle timer must fire
    // during it, so WaitFor has to keep handling events.
    WaitFor([] { return false; }, std::chrono::milliseconds(1200));

    QElapsedTimer clock;
    clock.start();
    const QByteArray answer = Exchange(port, Post("p_getconn.asp", Key()));
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(answer.contains("ONLINE")) << answer.toStdString();
    int stillConnected = 0;
    for (auto& s : slow)
        stillConnected += s->state() == QAbstractSocket::ConnectedState;
    // All fifty clients must still be connected, so the quick answer was not bought by dropping
    // them.
    EXPECT_EQ(stillConnected, 50) << "the slow clients held their connections meanwhile";
    EXPECT_LT(took, 1000) << "a normal request answers within a second";

    // However long they go on trickling, the request deadline ends them.
    EXPECT_TRUE(WaitFor(
        [&] {
            for (auto& s : slow)
                if (s->state() == QAbstractSocket::ConnectedState)
                    return false;
            return true;
        },
        std::chrono::milliseconds(RequestLimits{}.deadline.count() + 3000)));
}

TEST(ServiceLimits, AThousandIdleConnectionsDoNotDelayOthers)
{
    // The test's own sockets need room too (the service raises its own limit).
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // The soft limit is raised only when it is below 1400 and the hard limit allows more, and
    // never above 4096.
    if (files.rlim_cur < 1400 && files.rlim_max > files.rlim_cur) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    ASSERT_GE(files.rlim_cur, rlim_t(1200)) << "cannot hold a thousand sockets here";

    ServiceProcess service(ServiceConfigText(QString()));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(service.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> idle;
    // Raw sockets connect and then send nothing, so each stays idle in the service.
    for (int i = 0; i < 1000; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << "connection " << i;
    }
    // Connected is not yet taken in by the service: give its accept loop a moment.
    WaitFor([] { return false; }, std::chrono::milliseconds(500));

    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Each of the five requests gets a 5 s time-out but must be answered in under one second.
        const QByteArray answer = Exchange(service.port(), Post("p_getconn.asp", Key()), 5000);
        const qint64 took = clock.elapsed();
        EXPECT_TRUE(answer.contains("ONLINE")) << answer.toStdString();
        EXPECT_LT(took, 1000) << "request " << i << " behind a thousand idle connections";
    }
    for (int fd : idle)
        close(fd);
}

TEST(ServiceLimits, ThreeHundredClientsAtOnceAllGetAnswers)
{
    ServiceProcess service(ServiceConfigText(QString()));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    const QByteArray request = Post("p_getconn.asp", Key());
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QByteArray> answers(300);
    int done = 0;
    for (int i = 0; i < 300; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = socket.get();
        // The lambdas capture i by value and answers by reference, so each socket appends to its
        // own slot.
        QObject::connect(s, &QTcpSocket::connected, [s, &request] { s->write(request); });
        QObject::connect(s, &QTcpSocket::readyRead, [s, &answers, i] { answers[i] += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, [&done] { ++done; });
        // A remote close is also followed by disconnected, so it is left out here to count each
        // closed socket once. Other errors, such as a refused connection, end a socket without
        // disconnected and are counted here instead.
        QObject::connect(s, &QTcpSocket::errorOccurred, [&done, s](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                ++done;
        });
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(service.port()));
        clients.push_back(std::move(socket));
    }
    // Every one of the 300 sockets must be finished, whether answered or failed, within 30
    // seconds.
    ASSERT_TRUE(WaitFor([&] { return done >= 300; }, std::chrono::seconds(30)));
    int online = 0;
    for (const QByteArray& a : answers)
        online += Status(a) == 200 && a.contains("ONLINE");
    EXPECT_EQ(online, 300);
}

TEST(ServiceLimits, NewsAddressNeverComesFromTheHostHeader)
{
    struct Case {
        const char* name;
        QString config;
        QString expectedBase;  // empty: the listening address
    };
    const QList<Case> cases = {
        {"no public base", QStringLiteral("news.vrn = {base}news/vrn/\n"), QString()},
        {"a public base", QStringLiteral("news.vrn = {base}news/vrn/\npublic_base = https://news.example/svc\n"),
         QStringLiteral("https://news.example/svc/")},
    };
    for (const Case& c : cases) {
        ServiceProcess service(ServiceConfigText(c.config));
        ASSERT_TRUE(service.running()) << service.output().toStdString();
        const QString base = c.expectedBase.isEmpty() ? service.baseUrl() : c.expectedBase;
        const QByteArray body = Key() + "&softcode=vrn";
        // The honest Host and a foreign one must produce the same news address.
        for (const QByteArray host : {QByteArray("127.0.0.1"), QByteArray("evil.example:666")}) {
            const QByteArray answer = Exchange(service.port(), Post("p_publisher_news.asp", body, host));
            EXPECT_TRUE(answer.endsWith("\r\n\r\nOK_" + (base + "news/vrn/").toUtf8())) << c.name << "\n" << answer.toStdString();
        }
    }
    // A public_base that is not http or https stops the service at start, and its output names the
    // setting.
    ServiceProcess bad(ServiceConfigText(QStringLiteral("public_base = ftp://x/\n")));
    EXPECT_FALSE(bad.running());
    EXPECT_TRUE(bad.output().contains(QStringLiteral("public_base"))) << bad.output().toStdString();
}

TEST(ServiceLimits, RangesPastTheEndAreUnsatisfiable)
{
    ServiceProcess service(ServiceConfigText(QStringLiteral("package = p.giz\n")));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    const QByteArray package = PatternBytes(1000);
    // The package is written after the service has started, so it is read when requested.
    WriteFile(service.folder() + QStringLiteral("/p.giz"), package);
    struct Case {
        QByteArray range;
        int status;
        QByteArray body;
    };
    // The package is 1000 bytes. "bytes=990-" and "bytes=-10" both give the last ten bytes, and
    // "bytes=0-0" gives the first byte. Any start at or past 1000 gets 416.
    const QList<Case> cases = {
        {"bytes=990-", 206, package.mid(990)},
        {"bytes=-10", 206, package.right(10)},
        {"bytes=0-0", 206, package.left(1)},
        {"bytes=1000-", 416, {}},
        {"bytes=5000-6000", 416, {}},
        // Several ranges: refused whole, never a multipart answer.
        {"bytes=0-10,20-30", 416, {}},
        {"bytes=0-10, 2000-3000", 416, {}},
        {"bytes=-5,0-", 416, {}},
        {"bytes=0-10\r\nRange: bytes=20-30", 416, {}},
    };
    for (const Case& c : cases) {
        const QByteArray answer = Exchange(service.port(), "GET /vrn_download/vrndata.giz HTTP/1.1\r\nHost: x\r\nRange: " + c.range + "\r\n\r\n");
        EXPECT_EQ(Status(answer), c.status) << c.range.toStdString();
        // The body is whatever follows the first blank line. A 416 answer must have none.
        EXPECT_EQ(answer.mid(answer.indexOf("\r\n\r\n") + 4), c.body) << c.range.toStdString();
        // Only single ranges are checked for a Content-Range that gives the full size. Several
        // ranges, or two Range headers, get 416 without that check.
        if (c.status == 416 && !c.range.contains(',') && !c.range.contains('\n'))
            EXPECT_TRUE(answer.contains("Content-Range: bytes */1000")) << answer.toStdString();
        EXPECT_FALSE(answer.contains("multipart")) << answer.toStdString();
    }
}

TEST(ServiceLimits, FormBodiesAreDecodedLikeQueries)
{
    ServiceProcess service(ServiceConfigText(QString()));
    ASSERT_TRUE(service.running()) << service.output().toStdString();
    // The second argument forces lowercase letters to be percent-encoded as well, so most of the
    // key reaches the service escaped.
    const QByteArray encodedKey = ServiceAccessKey().toUtf8().toPercentEncoding("", "abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(Exchange(service.port(), Post("p_getconn.asp", "key=" + encodedKey)).contains("ONLINE"));
    // The same escaped key sent as a GET query must be decoded exactly as the form body was.
    EXPECT_TRUE(Exchange(service.port(), "GET /p_getconn.asp?key=" + encodedKey + " HTTP/1.1\r\nHost: x\r\n\r\n").contains("ONLINE"));
}
