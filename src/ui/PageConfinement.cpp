#include "PageConfinement.h"

#include "app/AppValues.h"
#include "app/Trace.h"
#include "app/RegularFile.h"
#include "data/FileHelpers.h"

#include <QFileInfo>

namespace {
QString ResourceKind(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        return QStringLiteral("document");
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        return QStringLiteral("frame");
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return QStringLiteral("stylesheet");
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        return QStringLiteral("script");
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
        return QStringLiteral("image");
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return QStringLiteral("font");
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return QStringLiteral("media");
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        return QStringLiteral("xhr");
    case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
        return QStringLiteral("websocket");
    default:
        return QStringLiteral("other %1").arg(int(type));
    }
}
}

bool IsPageRequestAllowed(const QUrl& url, const QString& dataFolder)
{
    const QString scheme = url.scheme();
    // Written pages and command links are the program's own; about:blank is
    // where every page starts; data: and blob: hold only what the page has.
    if (scheme == QLatin1String("page") || scheme == QLatin1String("cmd") || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob"))
        return true;
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank");
    if (scheme != QLatin1String("file") || !url.host().isEmpty())
        return false;
    const QString path = url.toLocalFile();
    if (!ResolvesInsideFolder(path, dataFolder))
        return false;
    // A hard link is the same file under a second name: placed in the data
    // folder it could be any file of the learner's on the same disk. The
    // program's own files have one name each.
    const QFileInfo info(path);
    return !info.exists() || info.isDir() || HardLinkCount(path) == 1;
}

void PageRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (IsPageRequestAllowed(url, DataFolder()))
        return;
    info.block(true);
    Trace::pageRequestBlocked(info.firstPartyUrl().toString(), url.toString(), ResourceKind(info.resourceType()));
}
