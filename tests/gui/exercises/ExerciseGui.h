#pragma once
#include "ui/SystemBox.h"
#include "ui/HtmlView.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QEventLoop>
#include <QList>
#include <QTimer>
#include <QVariant>
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Small helpers for driving exercise windows in a real view. Every wait runs
// the event loop and gives up after a bounded time.
namespace gui {


// A script's result, waited for.
inline QVariant Js(HtmlView* view, const QString& script, int timeoutMs = 10000)
{
    struct State {
        QVariant value;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    view->RunScript(script, [state](const QVariant& v) {
        state->value = v;
        state->done = true;
    });
    WaitUntil([&] { return state->done; }, timeoutMs);
    return state->value;
}

// Opens a window as the menu does and waits until both views show their pages.
template <typename W>
std::unique_ptr<W> OpenWindow()
{
    auto w = std::make_unique<W>();
    QSignalSpy list(w->selectView(), &HtmlView::pageLoaded);
    QSignalSpy main(w->mainView(), &HtmlView::pageLoaded);
    w->Form_Load();
    EXPECT_TRUE(WaitUntil([&] { return list.count() >= 1 && main.count() >= 1; }));
    return w;
}

// Records the system message boxes instead of showing them.
struct BoxRecorder {
    struct Box {
        QString title, text;
        SystemBoxIcon icon;
    };
    QList<Box> boxes;
    // Runs while a box "is open", as the modal box would block there.
    std::function<void()> whileOpen;

    BoxRecorder()
    {
        SetSystemBoxHandler([this](const QString& t, const QString& x, SystemBoxIcon i) {
            boxes.append({t, x, i});
            if (whileOpen)
                whileOpen();
        });
    }
    ~BoxRecorder() { SetSystemBoxHandler(nullptr); }
    bool WaitForCount(int n, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return boxes.size() >= n; }, timeoutMs);
    }
    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
};

}  // namespace gui
