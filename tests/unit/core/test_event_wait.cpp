// The one wait of the program: events run until a condition or a signal.
#include "app/EventWait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {
class Sender : public QObject {
    Q_OBJECT
signals:
    void done(int value);
};
}

TEST(EventWait, ConditionSetByAnEventEndsTheWaitAtOnce)
{
    bool set = false;
    QTimer::singleShot(20, [&set] { set = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(RunEventsUntil([&] { return set; }, 10000));
    // No poll given: the condition was seen when the loop had run the timer.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(EventWait, DeadlineEndsAWaitThatNeverHolds)
{
    int checks = 0;
    EXPECT_FALSE(RunEventsUntil([&checks] { return ++checks < 0; }, 50, 5));
    EXPECT_GT(checks, 1) << "events ran meanwhile";
}

TEST(EventWait, PollSeesAConditionNoEventReports)
{
    QElapsedTimer changes;
    changes.start();
    EXPECT_TRUE(RunEventsUntil([&] { return changes.elapsed() >= 30; }, 10000, 5));
}

TEST(EventWait, SignalOrTheSendersEndEndsTheWait)
{
    Sender sender;
    QTimer::singleShot(10, &sender, [&sender] { emit sender.done(1); });
    EXPECT_TRUE(RunEventsUntilSignal(&sender, &Sender::done, 10000));

    auto doomed = std::make_unique<Sender>();
    QTimer::singleShot(10, [&doomed] { doomed.reset(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunEventsUntilSignal(doomed.get(), &Sender::done, 10000));
    EXPECT_LT(clock.elapsed(), 5000);

    EXPECT_FALSE(RunEventsUntilSignal(&sender, &Sender::done, 30)) << "no second signal came";
}

TEST(EventWait, ASignalEndsTheWaitBeforeWhatWasPostedAfterIt)
{
    // A window ending a sound posts its own close after it: the caller of the
    // wait must go on before that runs.
    Sender sender;
    bool later = false;
    QTimer::singleShot(10, &sender, [&] {
        emit sender.done(1);
        QMetaObject::invokeMethod(&sender, [&later] { later = true; }, Qt::QueuedConnection);
    });
    EXPECT_TRUE(RunEventsUntilSignal(&sender, &Sender::done, 10000));
    EXPECT_FALSE(later);
    RunEventsUntil([&later] { return later; }, 10000);
}

TEST(EventWait, AConditionThatWaitsItselfIsNotAskedAgainMeanwhile)
{
    bool set = false;
    QTimer::singleShot(30, [&set] { set = true; });
    int depth = 0;
    int deepest = 0;
    EXPECT_TRUE(RunEventsUntil(
        [&] {
            deepest = std::max(deepest, ++depth);
            RunEventsUntil([] { return false; }, 1);
            --depth;
            return set;
        },
        10000, 5));
    EXPECT_EQ(deepest, 1);
}

#include "test_event_wait.moc"
