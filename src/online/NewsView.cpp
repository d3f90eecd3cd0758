/*
 * Shows a remote news page in a web view held to http and https addresses. Each page shares one
 * profile, built on first use, that caches in memory only, keeps no cookies past the session,
 * blocks peer connections and passes every request through RemoteOnly. NewsPage also turns off
 * local file and remote access for local content, window opening and focus on navigation, and
 * refuses navigations to other addresses. Navigate applies the same check before loading, and
 * IsAllowedAddress is the one rule all three use.
 */
#include "NewsView.h"

#include "ui/PeerConnectionBlock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {
// Every request of the page, sub-resources included, not only navigations.
class RemoteOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        // data: and blob: addresses carry their content in the page itself, so they pass here even
        // though IsAllowedAddress rejects them; a navigation to them is still refused by
        // acceptNavigationRequest.
        if (!NewsView::IsAllowedAddress(info.requestUrl()) && scheme != QLatin1String("data")
            && scheme != QLatin1String("blob"))
            info.block(true);
    }
};

QWebEngineProfile* newsProfile()
{
    // QPointer turns null if the profile is destroyed, so a later call builds a new one instead of
    // returning a dangling pointer.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setUrlRequestInterceptor(new RemoteOnly(profile));
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        BlockPeerConnections(profile);
    }
    return profile;
}

class NewsPage : public QWebEnginePage {
public:
    explicit NewsPage(QObject* parent)
        : QWebEnginePage(newsProfile(), parent)
    {
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        CloseSideChannels(s);
    }

protected:
    // Navigation type and frame are ignored: any navigation to an address that is not http or
    // https is cancelled.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return NewsView::IsAllowedAddress(url);
    }
};
}

NewsView::NewsView(QWidget* parent)
    : QWebEngineView(parent)
{
    setPage(new NewsPage(this));
    setContextMenuPolicy(Qt::NoContextMenu);
}

void NewsView::Navigate(const QUrl& url)
{
    if (IsAllowedAddress(url))
        setUrl(url);
}

bool NewsView::IsAllowedAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
