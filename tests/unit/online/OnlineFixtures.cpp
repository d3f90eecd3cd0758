/*
 * Starts the real service as a child process and learns its port from its own output. Runs a
 * loopback HTTP server that records each request and answers with fixed bytes, makes blocking GETs
 * and reads and writes whole files. Every wait here spins the Qt event loop instead of sleeping,
 * so the handlers that collect process output and socket data keep running while a test waits. A
 * ServiceProcess should be checked with running() before its URL is used: a service that never
 * printed its listening line leaves the port at 0.
 */
#include "OnlineFixtures.h"

#include "online/OnlineNetwork.h"
#include "online/ServiceChannel.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

// Hands the limit to WaitUntil as a whole number of milliseconds; the default of 10 seconds
// becomes 10000.
bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds limit)
{
    return WaitUntil(check, int(limit.count()));
}

// VARNELO_BINARY_DIR is a string macro joined to the literal at compile time, so the path is fixed
// by the build folder.
QString ServiceProgram() { return QStringLiteral(VARNELO_BINARY_DIR "/bin/varnelo-service"); }

QString ServiceConfigText(const QString& moreLines)
{
    // moreLines is appended as it stands, so each further setting must end with its own line
    // break, as in "package = vrndata.giz\n".
    return QStringLiteral("access_key = ") + ServiceAccessKey() + QLatin1Char('\n') + moreLines;
}

ServiceProcess::ServiceProcess(const QString& configText, const QString& program)
{
    // Port 0 lets the service pick a free port itself, so the real port can only be read from its
    // output.
    QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
    // With an empty text no --config argument is passed at all, and the service runs on its own
    // configuration.
    if (!configText.isEmpty()) {
        const QString config = m_dir.filePath(QStringLiteral("service.conf"));
        WriteFile(config, configText.toUtf8());
        args << QStringLiteral("--config") << config;
    }
    // Merged channels let the listening line be found whichever stream the service writes it to,
    // and output() then holds both streams for failure messages.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // This handler runs only while an event loop spins, which the WaitFor below provides.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    m_process.start(program.isEmpty() ? ServiceProgram() : program, args);
    // The service prints the address it listens on once it accepts requests.
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/"));
    // The whole output is matched again on each pass, so a line split across two reads is still
    // found. Waiting ends once the port is known or the process has exited; on a timeout or an
    // early exit m_port stays 0.
    WaitFor([&] {
        const QRegularExpressionMatch m = listening.match(output());
        if (m.hasMatch())
            m_port = m.captured(1).toInt();
        return m_port > 0 || m_process.state() == QProcess::NotRunning;
    });
}

// Stopping here means a test that returns early through a failed assertion still leaves no service
// running.
ServiceProcess::~ServiceProcess() { stop(); }

QString ServiceProcess::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

bool ServiceProcess::stop()
{
    // A process that has already ended is judged by the same rule as below: a normal exit with
    // code 0.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    // The program's idle connections would hold the service's workers for
    // their keep-alive time; a test has no reason to wait for that.
    OnlineNetwork().clearConnectionCache();
    // On Unix terminate() sends SIGTERM; the service then has the default 10 seconds to shut down
    // by itself.
    m_process.terminate();
    // A service still running after the wait is killed, and stop() reports false however it then
    // ends.
    if (!WaitFor([&] { return m_process.state() == QProcess::NotRunning; })) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QByteArray PatternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes every call with the same size return the same bytes; only the low 8
    // bits of each 32-bit draw are kept.
    QRandomGenerator generator(20240501);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.generate() & 0xFF);
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly truncates an existing file, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CannedHttpServer::CannedHttpServer(QByteArray response)
    : m_response(std::move(response))
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one newConnection signal can stand for several.
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Each connection gets its own buffer so requests on different sockets never mix; it
            // is freed when its socket is destroyed.
            auto* received = new QByteArray;
            connect(socket, &QObject::destroyed, [received] { delete received; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
                received->append(socket->readAll());
                // Nothing is judged until the blank line ending the head has arrived.
                const qsizetype headEnd = received->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                static const QRegularExpression lengthHeader(QStringLiteral("(?i)\\r\\ncontent-length:\\s*(\\d+)"));
                const QRegularExpressionMatch m = lengthHeader.match(QString::fromLatin1(received->left(headEnd)));
                // Without a Content-Length header the body is taken as empty and the request
                // counts as complete once its head is in.
                const qsizetype bodyLength = m.hasMatch() ? m.captured(1).toLongLong() : 0;
                // Example: a head ending at offset 100 with Content-Length 28 is complete once 100
                // + 4 + 28 = 132 bytes are buffered.
                if (received->size() < headEnd + 4 + bodyLength)
                    return;
                m_requests.append(*received);
                received->clear();
                // With an empty response the connection stays open and silent, so the client waits
                // until its own timeout.
                if (m_response.isEmpty())
                    return;
                socket->write(m_response);
                // Closing after the answer also ends the body for clients that read without a
                // length.
                socket->disconnectFromHost();
            });
        }
    });
}

QString CannedHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

HttpResult HttpGet(const QString& url)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    // Manual redirects make a redirect answer come back with its own status and body instead of
    // the target's.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Caps the wait at 10 seconds; if it fires first the result holds whatever had arrived, with
    // status 0 when no head came.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    delete reply;
    return result;
}
