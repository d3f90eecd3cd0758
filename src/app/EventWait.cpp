#include "EventWait.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

void EventWait::end()
{
    m_ended = true;
    m_loop.quit();
}

bool EventWait::run(int deadlineMs, const std::function<bool()>& done, int pollMs)
{
    const auto finished = [&] { return m_ended || (done && done()); };
    if (finished())
        return true;
    // done() may run a wait of its own (a test reading a page does): the
    // loops that wait inside it do not ask this one again meanwhile.
    bool checking = false;
    const auto check = [&] {
        if (checking)
            return;
        checking = true;
        if (finished())
            m_loop.quit();
        checking = false;
    };
    QTimer poll;
    if (done) {
        // Before the loop sleeps, everything that was waiting has run: the
        // moment a flag set by an event is seen.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &m_loop, check);
        if (pollMs >= 0) {
            QObject::connect(&poll, &QTimer::timeout, &m_loop, check);
            poll.start(pollMs);
        }
    }
    QTimer deadline;
    if (deadlineMs >= 0) {
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        deadline.start(deadlineMs);
    }
    m_loop.exec();
    // No more checks from here: the last answer is asked once, below.
    checking = true;
    poll.stop();
    return finished();
}

bool RunEventsUntil(const std::function<bool()>& done, int deadlineMs, int pollMs)
{
    EventWait wait;
    return wait.run(deadlineMs, done, pollMs);
}
