#include "ServiceServer.h"

#include "ServiceAnswers.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {
std::mutex g_logMutex;

// One line per request on standard output: when, who, what, and the answer.
void LogRequest(const httplib::Request& req, const httplib::Response& res)
{
    std::string length = res.get_header_value("Content-Length");
    if (length.empty())
        length = std::to_string(res.body.size());
    const QByteArray when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    std::lock_guard lock(g_logMutex);
    std::fprintf(stdout, "%s %s %s %s %d %s\n", when.constData(), req.remote_addr.c_str(), req.method.c_str(),
        req.path.c_str(), res.status, length.c_str());
    std::fflush(stdout);
}

void SetText(httplib::Response& res, int status, const QString& text)
{
    QStringEncoder big5("Big5");
    const QByteArray bytes = big5.encode(text);
    res.status = status;
    res.set_content(bytes.constData(), static_cast<size_t>(bytes.size()), "text/plain; charset=big5");
}

void SetNotFound(httplib::Response& res)
{
    res.status = 404;
    res.set_content("Not Found", "text/plain");
}

std::string ContentTypeOf(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return "text/html; charset=utf-8";
    if (ext == QLatin1String("css"))
        return "text/css; charset=utf-8";
    if (ext == QLatin1String("js"))
        return "text/javascript; charset=utf-8";
    if (ext == QLatin1String("txt"))
        return "text/plain; charset=utf-8";
    if (ext == QLatin1String("png"))
        return "image/png";
    if (ext == QLatin1String("gif"))
        return "image/gif";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

// A request path as a relative file path, or empty when it would leave the
// site folder.
QString SitePath(const std::string& requestPath)
{
    QString path = QString::fromUtf8(requestPath);
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        path += QStringLiteral("index.html");
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.contains(QLatin1Char('\\')))
            return QString();
    }
    return parts.join(QLatin1Char('/'));
}

constexpr qint64 kChunk = 256 * 1024;

// Enough threads that a crowd of clients, some of them slow, still leaves
// workers free: a slow client holds one for the request deadline at most.
constexpr std::size_t kWorkers = 128;
constexpr int kListenBacklog = 1024;

// A download that falls below this average rate after the grace period is
// broken off, so a client that reads a byte now and then cannot keep a
// worker forever.
constexpr qint64 kMinimumRate = 1024;  // bytes per second
constexpr qint64 kRateGraceMs = 30000;

void LogRefusal(const std::string& remote, int status)
{
    const QByteArray when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    std::lock_guard lock(g_logMutex);
    // Status 0: the request never arrived whole within the deadline.
    std::fprintf(stdout, "%s %s - - %d 0\n", when.constData(), remote.c_str(), status);
    std::fflush(stdout);
}

// An answer to a Range no byte of the file satisfies: 416 with the size.
bool RangeUnsatisfiable(const httplib::Request& req, size_t size)
{
    if (req.ranges.empty())
        return false;
    for (const auto& [first, last] : req.ranges) {
        if (first < 0 ? last > 0 && size > 0 : size_t(first) < size)
            return false;
    }
    return true;
}
}

ServiceServer::ServiceServer(ServiceConfig config)
    : m_config(std::move(config)), m_server(RequestLimits{}, kWorkers)
{
    const std::string keyedPages = R"(/(p_[A-Za-z_]+\.asp))";
    auto page = [this](const httplib::Request& req, httplib::Response& res) { HandlePage(req, res); };
    m_server.Post(keyedPages, page);
    m_server.Get(keyedPages, page);
    m_server.Get("/vrn_download/vrndata.giz", [this](const httplib::Request& req, httplib::Response& res) {
        HandleFile(m_config.packagePath, req, res);
    });
    m_server.Get("/vrn_download/vrndata.giz.sig", [this](const httplib::Request& req, httplib::Response& res) {
        HandleFile(m_config.signaturePath, req, res);
    });
    m_server.Get("/vrn_download/vrnprog.tgz", [this](const httplib::Request& req, httplib::Response& res) {
        HandleFile(m_config.programPackagePath, req, res);
    });
    m_server.Get("/vrn_download/vrnprog.tgz.sig", [this](const httplib::Request& req, httplib::Response& res) {
        HandleFile(m_config.programSignaturePath, req, res);
    });
    m_server.Get("/.*", [this](const httplib::Request& req, httplib::Response& res) { HandleSite(req, res); });
    m_server.set_logger(LogRequest);
    m_server.onRefused = LogRefusal;
    m_server.set_tcp_nodelay(true);
}

int ServiceServer::Bind(const QString& host, int port)
{
    m_host = host;
    const std::string h = host.toStdString();
    if (port == 0)
        m_port = m_server.bind_to_any_port(h);
    else
        m_port = m_server.bind_to_port(h, port) ? port : -1;
    if (m_port > 0)
        m_server.RaiseListenBacklog(kListenBacklog);
    return m_port;
}

bool ServiceServer::Serve() { return m_server.listen_after_bind(); }

void ServiceServer::Stop() { m_server.stop(); }

QString ServiceServer::BaseAddress() const
{
    // Never the request's Host header: any client could make the news
    // address point wherever it likes.
    if (!m_config.publicBase.isEmpty())
        return m_config.publicBase;
    return QStringLiteral("http://%1:%2/").arg(m_host).arg(m_port);
}

void ServiceServer::HandlePage(const httplib::Request& req, httplib::Response& res)
{
    const QString page = QString::fromStdString(req.matches[1]);
    if (page == QLatin1String("p_download_ace.asp")) {
        QFile file(QStringLiteral(":/site/p_download_ace.html"));
        if (!file.open(QIODevice::ReadOnly))
            return SetNotFound(res);
        const QByteArray html = file.readAll();
        res.set_content(html.constData(), static_cast<size_t>(html.size()), "text/html; charset=utf-8");
        return;
    }
    if (!IsKeyedPage(page))
        return SetNotFound(res);
    // The body is read as a form whatever its declared type; a GET carries the
    // form in its query, which the library has decoded already.
    QMap<QString, QString> form;
    if (req.method == "POST") {
        form = ParseFormBody(QString::fromUtf8(req.body));
    } else {
        for (const auto& [name, value] : req.params)
            form.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    const ServiceAnswer answer = AnswerKeyedPage(page, form, m_config, BaseAddress(), QDateTime::currentDateTime());
    SetText(res, answer.status, answer.text);
}

void ServiceServer::HandleFile(const QString& path, const httplib::Request& req, httplib::Response& res)
{
    auto file = std::make_shared<QFile>(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
        return SetNotFound(res);
    const auto size = static_cast<size_t>(file->size());
    if (RangeUnsatisfiable(req, size)) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    // With a rate set, pieces of a twentieth of a second's worth go out on time,
    // so a loopback download lasts long enough to watch its progress.
    const qint64 rate = qint64(m_config.downloadRateKiB) * 1024;
    const qint64 piece = rate > 0 ? std::clamp<qint64>(rate / 20, 1, kChunk) : kChunk;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // Streamed in pieces: a large package is never held in memory whole.
    const qint64 minimumRate = rate > 0 ? std::min(kMinimumRate, rate / 2) : kMinimumRate;
    res.set_content_provider(size, "application/octet-stream",
        [file, rate, piece, clock, minimumRate, sent = qint64(0)](size_t offset, size_t length, httplib::DataSink& sink) mutable {
            const qint64 elapsed = clock->elapsed();
            if (elapsed > kRateGraceMs && sent * 1000 / elapsed < minimumRate)
                return false;
            if (rate > 0) {
                const qint64 due = qint64(offset) * 1000 / rate;
                if (due > clock->elapsed())
                    std::this_thread::sleep_for(std::chrono::milliseconds(due - clock->elapsed()));
            }
            if (!file->seek(static_cast<qint64>(offset)))
                return false;
            const QByteArray chunk = file->read(std::min<qint64>(static_cast<qint64>(length), piece));
            if (chunk.isEmpty())
                return false;
            sent += chunk.size();
            return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
        });
}

void ServiceServer::HandleSite(const httplib::Request& req, httplib::Response& res)
{
    const QString relative = SitePath(req.path);
    if (relative.isEmpty())
        return SetNotFound(res);
    QStringList candidates;
    if (!m_config.siteFolder.isEmpty())
        candidates << QDir(m_config.siteFolder).filePath(relative);
    candidates << QStringLiteral(":/site/") + relative;
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir()) {
            // A folder asked for without its final "/": send the browser there.
            res.set_redirect(req.path + "/");
            return;
        }
        QFile file(candidate);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        res.set_content(bytes.constData(), static_cast<size_t>(bytes.size()), ContentTypeOf(candidate));
        return;
    }
    SetNotFound(res);
}
