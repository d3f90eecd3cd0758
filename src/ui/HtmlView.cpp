#include "HtmlView.h"

#include "HtmlSchemes.h"
#include "PageConfinement.h"
#include "PageScripts.h"
#include "PeerConnectionBlock.h"

#include "app/AppValues.h"
#include "app/Trace.h"
#include "pages/CommandLink.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace {
const QByteArray kCmdScheme = QByteArrayLiteral("cmd");
const QByteArray kPageScheme = QByteArrayLiteral("page");

// The page written last into each view, by "window/view", served to the
// view from the page scheme. Only the newest page of a view is kept; a
// reload of it is served again.
struct WrittenPage {
    QUrl url;
    QByteArray body;
};
QHash<QString, WrittenPage>& writtenPages()
{
    static QHash<QString, WrittenPage> pages;
    return pages;
}

// Hosts of URLs are case-blind, so the window part of the key is lower case.
QString pageKey(const QString& window, const QString& view) { return window.toLower() + QLatin1Char('/') + view; }

// Serves written pages. The body is UTF-8 behind a byte-order mark: the
// pages declare Big5 in their meta tag, and the mark is what a browser
// honours above any declaration, so every character of the string arrives.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const auto it = parts.isEmpty() ? writtenPages().constEnd()
                                        : writtenPages().constFind(pageKey(url.host(), parts.first()));
        if (it == writtenPages().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(it->body);
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), buffer);
    }
};

// Command links never load anything: the page object cancels them before a
// request is made. The handler exists because the engine only asks about
// navigations to schemes it can handle.
class CommandSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// Only an exact "cmd:" is a command. The engine lower-cases the scheme before
// any hook here sees a navigation, so page-scripts/mark-other-spellings.js
// marks every other spelling in the page's own text with this prefix, and a
// marked navigation goes through like any address that is not a command.
const QString kNotACommand = QStringLiteral("cmd:varnelo-not-a-command/");

QWebEngineProfile* sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // Off the record: nothing of the pages is kept on disk. The pages
        // carry content text, so the profile holds them inside the data folder.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setUrlRequestInterceptor(new PageRequestGuard(profile));
        profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(profile));
        profile->installUrlSchemeHandler(kCmdScheme, new CommandSchemeHandler(profile));
        QWebEngineScript marker;
        marker.setName(QStringLiteral("varnelo-command-spelling"));
        marker.setInjectionPoint(QWebEngineScript::DocumentCreation);
        marker.setWorldId(QWebEngineScript::ApplicationWorld);
        marker.setRunsOnSubFrames(true);
        marker.setSourceCode(PageScript("mark-other-spellings.js"));
        profile->scripts()->insert(marker);
        QWebEngineScript glyphRuns;
        glyphRuns.setName(QStringLiteral("varnelo-glyph-runs"));
        glyphRuns.setInjectionPoint(QWebEngineScript::DocumentReady);
        glyphRuns.setWorldId(QWebEngineScript::ApplicationWorld);
        glyphRuns.setRunsOnSubFrames(true);
        glyphRuns.setSourceCode(PageScript("keep-glyph-runs-whole.js"));
        profile->scripts()->insert(glyphRuns);
        BlockPeerConnections(profile);
    }
    return profile;
}
}

class HtmlPage : public QWebEnginePage {
public:
    HtmlPage(HtmlView* view)
        : QWebEnginePage(sharedProfile(), view), m_view(view)
    {
        QWebEngineSettings* s = settings();
        // Glyphs and icons are file: addresses in the data folder; the
        // profile's guard refuses every other file and all of the network.
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        CloseSideChannels(s);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        const QString encoded = url.toString(QUrl::FullyEncoded);
        if (!IsCommandUrl(encoded) || encoded.startsWith(kNotACommand)) {
            // Refused here as well as by the guard, so the page stays as it
            // was instead of turning into an error page.
            if (IsPageRequestAllowed(url, DataFolder()))
                return true;
            Trace::pageRequestBlocked(this->url().toString(), url.toString(), QStringLiteral("navigation"));
            return false;
        }
        m_view->deliverCommand(CommandFromEncodedUrl(encoded));
        return false;
    }

private:
    HtmlView* m_view;
};

void HtmlView::RegisterSchemes() { RegisterHtmlSchemes(); }

HtmlView::HtmlView(const QString& windowName, const QString& viewName, QWidget* parent)
    : QWebEngineView(parent), m_windowName(windowName), m_viewName(viewName)
{
    setObjectName(viewName);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_page = new HtmlPage(this);
    setPage(m_page);
    connect(this, &QWebEngineView::loadFinished, this, &HtmlView::onLoadFinished);
}

HtmlView::~HtmlView()
{
    writtenPages().remove(pageKey(m_windowName, m_viewName));
}

QUrl HtmlView::storePage(const QByteArray& body)
{
    static quint64 serial = 0;
    QUrl url;
    url.setScheme(QString::fromLatin1(kPageScheme));
    url.setHost(m_windowName.toLower());
    url.setPath(QLatin1Char('/') + m_viewName + QLatin1Char('/') + QString::number(++serial));

    WrittenPage& stored = writtenPages()[pageKey(m_windowName, m_viewName)];
    stored.url = url;
    stored.body = body;
    return url;
}

void HtmlView::WritePage(const QString& html)
{
    setVisible(false);
    // The engine runs the renderer of a hidden page at a lower priority,
    // and this page is wanted on the screen as soon as it has loaded: it
    // counts as seen while the view waits for it.
    m_page->setVisible(true);
    Trace::page(m_windowName, m_viewName, html);
    m_pendingUrl = storePage(QByteArrayLiteral("\xEF\xBB\xBF") + html.toUtf8());
    m_waitingForPage = true;
    load(m_pendingUrl);
}

void HtmlView::Prepare()
{
    // The same host as the written pages: the engine keeps one site in one
    // renderer, so the pages that follow load in the one started here.
    if (!m_waitingForPage)
        load(storePage(QByteArray()));
}

void HtmlView::Navigate(const QUrl& url)
{
    load(url);
}

void HtmlView::RunScript(const QString& js)
{
    page()->runJavaScript(js);
}

void HtmlView::RunScript(const QString& js, const std::function<void(const QVariant&)>& resultCallback)
{
    page()->runJavaScript(js, resultCallback);
}

void HtmlView::deliverCommand(const QString& command)
{
    // Out of the engine's callback first: the window's handler may open a
    // modal message or wait for a sound.
    QMetaObject::invokeMethod(
        this, [this, command] { emit commandReceived(command); }, Qt::QueuedConnection);
}

void HtmlView::onLoadFinished(bool ok)
{
    if (!m_waitingForPage || url() != m_pendingUrl)
        return;
    if (ok) {
        showWrittenPage();
        return;
    }
    // A navigation refused while the page loads (a command link, or content
    // script leaving the page) reports a failed load, and the engine may
    // then report nothing more for the written page, which loads on: watch
    // its document instead.
    awaitWrittenDocument(m_pendingUrl);
}

void HtmlView::awaitWrittenDocument(const QUrl& written)
{
    // Asked in the program's own script world, where page script cannot
    // change what the document reports.
    page()->runJavaScript(QStringLiteral("document.readyState"), QWebEngineScript::ApplicationWorld,
        [self = QPointer<HtmlView>(this), written](const QVariant& state) {
            if (!self || !self->m_waitingForPage || self->m_pendingUrl != written)
                return;
            if (state.toString() == QLatin1String("complete") && self->url() == written)
                self->showWrittenPage();
            else
                QTimer::singleShot(50, self, [self, written] {
                    if (self)
                        self->awaitWrittenDocument(written);
                });
        });
}

void HtmlView::showWrittenPage()
{
    m_waitingForPage = false;
    setVisible(true);
    Trace::pageLoaded(m_windowName, m_viewName);
    emit pageLoaded();
}
