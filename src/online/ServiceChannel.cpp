#include "ServiceChannel.h"

#include "OnlineNetwork.h"
#include "ResponseText.h"
#include "BuildConfig.h"
#include "app/AppValues.h"
#include "app/Trace.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
constexpr std::chrono::milliseconds kDefaultTimeout{15000};
std::chrono::milliseconds g_timeout = kDefaultTimeout;
constexpr qint64 kAnswerLimit = VARNELO_SERVICE_ANSWER_LIMIT;
}

qint64 ServiceAnswerLimit() { return kAnswerLimit; }

QString ServiceAccessKey() { return QStringLiteral(VARNELO_SERVICE_ACCESS_KEY); }

QString ServiceKeyBody() { return QStringLiteral("key=") + ServiceAccessKey(); }

std::chrono::milliseconds ServiceRequestTimeout() { return g_timeout; }

void SetServiceRequestTimeout(std::chrono::milliseconds timeout) { g_timeout = timeout; }

std::optional<QString> PostServiceRequest(const QString& address, const QString& body, QString* error)
{
    Trace::request(address, body);
    auto fail = [&](const QString& why) -> std::optional<QString> {
        Trace::responseError(address, why);
        if (error)
            *error = why;
        return std::nullopt;
    };

    const QUrl url(address);
    if (!url.isValid() || url.isRelative())
        return fail(QStringLiteral("invalid address"));

    QNetworkRequest request(url);
    // Both types on one line, the form type first: a second setting of the
    // header would replace the first, and a server's form handler that sees
    // only the text type finds no fields and answers as if the key were wrong.
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded, text/xml; charset=big5");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QNetworkReply* reply = OnlineNetwork().post(request, body.toUtf8());
    // The reply's own buffer stays small, and what arrives is taken out of it
    // as it comes: an answer past the limit is broken off, not read to its end.
    reply->setReadBufferSize(kAnswerLimit + 1);
    QByteArray bytes;
    bool tooLong = false;
    auto take = [&] {
        if (tooLong)
            return;
        bytes += reply->read(kAnswerLimit + 1 - bytes.size());
        if (bytes.size() > kAnswerLimit) {
            tooLong = true;
            reply->abort();
        }
    };
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        // A declared length past the limit fails before any of the body comes.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kAnswerLimit && !tooLong) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(g_timeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    take();

    const QNetworkReply::NetworkError status = reply->error();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QString reason = reply->errorString();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->deleteLater();

    if (tooLong)
        return fail(QStringLiteral("answer longer than %1 bytes").arg(kAnswerLimit));
    if (timedOut)
        return fail(QStringLiteral("no answer within %1 ms").arg(g_timeout.count()));
    // An HTTP error status still carries an answer body, which counts like any
    // other. No HTTP answer at all, or one cut off on the way, is a failure.
    const bool broken = status != QNetworkReply::NoError
        && (status < QNetworkReply::ContentAccessDenied || status == QNetworkReply::ProtocolUnknownError
            || status == QNetworkReply::ProtocolFailure);
    if (!answered || broken)
        return fail(reason);

    std::optional<QString> text = ResponseBytesToText(bytes);
    if (!text)
        return fail(QStringLiteral("answer ends in half a Big5 character"));
    Trace::response(address, *text);
    return text;
}

bool IsServerOnline()
{
    const std::optional<QString> answer = PostServiceRequest(App().ServiceSiteUrl + QStringLiteral("p_getconn.asp"), ServiceKeyBody());
    return answer && answer->left(6) == QLatin1String("ONLINE");
}
