#pragma once
#include <QWebEngineView>

// The view of the publisher's news page: a remote web page, so it gets a
// profile of its own that keeps nothing on disk, may load only http and https
// addresses, reads no local file and hands no "cmd:" link to the program.
class NewsView : public QWebEngineView {
    Q_OBJECT
public:
    explicit NewsView(QWidget* parent);
    // Loads url when it is an allowed address; anything else leaves the view
    // as it is. (The engine runs a "javascript:" address given to load()
    // straight in the page, without asking about a navigation.)
    void Navigate(const QUrl& url);
    // True for the addresses the view may load.
    static bool IsAllowedAddress(const QUrl& url);
};
