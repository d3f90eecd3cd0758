#pragma once
#include <QEventLoop>
#include <QObject>
#include <functional>

// The one way the program waits: the event loop keeps running (windows fade,
// timers fire, the network answers) until the wait ends. A wait ends at once
// when end() is called, from a slot typically, once the event being handled
// is done; or when done() holds, checked each time the loop has run the
// events that were waiting and every pollMs milliseconds when given (for
// conditions no event reports, another process ending, say); or at the
// deadline; or when the program is told to quit.
class EventWait {
public:
    EventWait() = default;
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    void end();
    bool ended() const { return m_ended; }
    // True when the wait was ended or done() holds at its end. A wait ended
    // before it runs returns at once.
    bool run(int deadlineMs = -1, const std::function<bool()>& done = {}, int pollMs = -1);
    // The context for connections that end the wait: they go with it.
    QObject* context() { return &m_loop; }

private:
    QEventLoop m_loop;
    bool m_ended = false;
};

// Runs events until done() holds (or the deadline); returns whether it holds.
bool RunEventsUntil(const std::function<bool()>& done, int deadlineMs = -1, int pollMs = -1);

// Runs events until sender emits signal, or is destroyed (nothing waits for
// an object that is gone). True when the signal came.
template <typename Sender, typename Signal>
bool RunEventsUntilSignal(Sender* sender, Signal signal, int deadlineMs = -1)
{
    bool fired = false;
    EventWait wait;
    QObject::connect(sender, signal, wait.context(), [&] {
        fired = true;
        wait.end();
    });
    QObject::connect(sender, &QObject::destroyed, wait.context(), [&wait] { wait.end(); });
    wait.run(deadlineMs);
    return fired;
}
