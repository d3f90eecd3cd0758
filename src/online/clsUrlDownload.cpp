#include "clsUrlDownload.h"

#include "DownloadStatus.h"
#include "OnlineNetwork.h"
#include "app/Trace.h"
#include "install/PrivateFiles.h"

#include <algorithm>

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

// One transfer, owned by the StartTheStinkinDownLoad call that runs it, so a
// transfer outlives neither its call nor, when the object is deleted from one
// of its own event handlers, anything that call still needs.
struct clsUrlDownload::Transfer {
    QString url;
    QNetworkReply* reply = nullptr;
    QEventLoop loop;
    qint64 written = 0;
    bool killed = false;
    bool writeFailed = false;
    bool tooLarge = false;
};

namespace {
constexpr qint64 kReadBufferSize = 1024 * 1024;

#ifndef VARNELO_DOWNLOAD_MAX_BYTES
#define VARNELO_DOWNLOAD_MAX_BYTES 536870912LL
#endif
}

qint64 clsUrlDownload::BuildSizeLimit()
{
    // The environment may lower the cap (tests of the programs do), never raise it.
    bool ok = false;
    const qint64 lower = qEnvironmentVariable("VARNELO_DOWNLOAD_MAX_BYTES").toLongLong(&ok);
    return ok && lower > 0 ? std::min<qint64>(lower, VARNELO_DOWNLOAD_MAX_BYTES) : VARNELO_DOWNLOAD_MAX_BYTES;
}

clsUrlDownload::clsUrlDownload(QObject* parent)
    : QObject(parent)
{
}

clsUrlDownload::~clsUrlDownload()
{
    // Deleted from one of its own handlers: end the transfer; the running
    // call sees the object gone and returns without touching it.
    if (m_binding)
        m_binding->reply->abort();
}

std::optional<bool> clsUrlDownload::StartTheStinkinDownLoad(const QString& File2DownLoad, const QString& File2Save)
{
    if (m_binding)
        return std::nullopt;

    const QUrl url(File2DownLoad, QUrl::StrictMode);
    QFile file;
    QString partial;
    qint32 early = DownloadStatus::Ok;
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        early = DownloadStatus::InvalidUrl;
    else if ((partial = OpenNewSibling(file, File2Save)).isEmpty())
        early = DownloadStatus::DownloadFailure;
    if (early != DownloadStatus::Ok) {
        // Nothing was bound, so there is no start; the failure is still told.
        Trace::download(File2DownLoad, QStringLiteral("crash"), 0, 0, DownloadStatusText(early));
        emit DownloadCrash(early, DownloadStatusText(early), false);
        return false;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_stallTimeout.count()));
    Transfer transfer;
    transfer.url = File2DownLoad;
    transfer.reply = OnlineNetwork().get(request);
    QNetworkReply* reply = transfer.reply;
    // Reading stops while this much waits unwritten, so a large package never
    // piles up in memory and arrives in pieces that each report progress.
    reply->setReadBufferSize(kReadBufferSize);
    m_binding = &transfer;
    QPointer<clsUrlDownload> self(this);

    // A server that announces more than the limit is not listened to at all;
    // one that sends more than it announced or than the limit is cut off.
    const qint64 sizeLimit = m_sizeLimit;
    const auto limitFor = [reply, sizeLimit] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        return announced > 0 ? std::min(announced, sizeLimit) : sizeLimit;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, &transfer, sizeLimit] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > sizeLimit) {
            transfer.tooLarge = true;
            reply->abort();
        }
    });

    // Progress follows what has been written, one report per piece that
    // arrives, and only when the answer is the file and tells its length.
    connect(reply, &QNetworkReply::readyRead, this, [this, &transfer, &file, reply, File2DownLoad, limitFor] {
        const QByteArray chunk = reply->readAll();
        if (transfer.writeFailed || transfer.tooLarge)
            return;
        if (transfer.written + chunk.size() > limitFor()) {
            transfer.tooLarge = true;
            reply->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            transfer.writeFailed = true;
            reply->abort();
            return;
        }
        transfer.written += chunk.size();
        const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (httpStatus < 200 || httpStatus > 299 || total <= 0)
            return;
        Trace::download(File2DownLoad, QStringLiteral("progress"), transfer.written, total);
        emit DownloadProgress(transfer.written, total);
    });
    connect(reply, &QNetworkReply::finished, &transfer.loop, &QEventLoop::quit);

    Trace::download(File2DownLoad, QStringLiteral("start"));
    emit DownloadStart();
    if (!reply->isFinished())
        transfer.loop.exec();

    qint32 status = DownloadStatusFor(reply->error());
    if (transfer.writeFailed || transfer.tooLarge)
        status = DownloadStatus::DownloadFailure;
    else if (reply->error() == QNetworkReply::OperationCanceledError && !transfer.killed)
        status = DownloadStatus::ConnectionTimeout; // only the stall timer cancels on its own
    reply->deleteLater();
    const bool flushed = file.flush();
    file.close();
    if (!self) {
        QFile::remove(partial);
        return false;
    }
    reply->disconnect(this);

    if (status >= 0 && (!flushed || !RenameOver(partial, File2Save)))
        status = DownloadStatus::DownloadFailure;
    if (status < 0)
        QFile::remove(partial);

    // KillDownload forgets the transfer before it ends; a transfer forgotten
    // that way, or replaced by a new one started meanwhile, was cancelled.
    const bool cancelled = m_binding != &transfer;
    if (status >= 0) {
        Trace::download(File2DownLoad, QStringLiteral("complete"), transfer.written, transfer.written);
        emit DownloadComplete();
    } else {
        Trace::download(File2DownLoad, QStringLiteral("crash"), 0, 0, DownloadStatusText(status));
        emit DownloadCrash(status, DownloadStatusText(status), cancelled);
    }
    if (self && m_binding == &transfer)
        m_binding = nullptr;
    return status == DownloadStatus::Ok;
}

void clsUrlDownload::KillDownload()
{
    QString url;
    if (m_binding) {
        url = m_binding->url;
        m_binding->killed = true;
        m_binding->reply->abort();
    }
    Trace::download(url, QStringLiteral("cancelled"));
    emit DownloadCancelled();
    m_binding = nullptr;
}

qint32 clsUrlDownload::DeleteDownloadCache(const QString& Filename)
{
    // An aborted transfer can leave an unfinished entry of its address beside
    // the stored one; removing until nothing is left clears both.
    const QUrl url(Filename);
    QNetworkDiskCache& cache = DownloadCache();
    qint32 removed = 0;
    for (int i = 0; i < 8 && cache.remove(url); ++i)
        removed = 1;
    return removed;
}
