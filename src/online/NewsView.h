#pragma once
#include <QWebEngineView>

// The view of the publisher's news page: a remote web page, so it gets a
// profile of its own that keeps nothing on disk, may load only http and https
// addresses, reads no local file and hands no "cmd:" link to the program.
class NewsView : public QWebEngineView {
    Q_OBJECT
public:
    explicit NewsView(QWidget* parent);
    // True for the addresses the view may load.
    static bool IsAllowedAddress(const QUrl& url);
};
