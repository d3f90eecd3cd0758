#pragma once
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// Generated and content pages hold text from the content database and the
// rule pages, which are untrusted: whatever script or markup they carry must
// not read the learner's files or send anything anywhere. Such pages may
// reach only the program's own page and command schemes and file: addresses
// inside the data folder (links resolved), for every kind of request alike.
// Remote pages (the publisher's news) are not shown in these views: they
// get a profile of their own without local-file access.

// The rule: whether a page may load url while the data folder is dataFolder.
bool IsPageRequestAllowed(const QUrl& url, const QString& dataFolder);

// Refuses, and traces, every request the rule does not allow. Installed on
// the profile of the program's HTML views, so it sees documents, frames,
// images, scripts, style sheets, XHR, fetch and web sockets alike.
class PageRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
