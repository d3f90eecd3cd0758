#pragma once
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <functional>
#include <memory>

// Runs work on a thread of its own and waits for it in the event loop, so
// timers and paints of the windows go on meanwhile (the please-wait
// highlight keeps moving while a package is hashed). Returns work's result.
// Without an application object there is no event loop to keep alive, and
// the wait is a plain one.
template <typename Result>
Result WaitOffThread(const std::function<Result()>& work)
{
    Result result{};
    std::unique_ptr<QThread> thread(QThread::create([&result, &work] { result = work(); }));
    if (QCoreApplication::instance() == nullptr) {
        thread->start();
        thread->wait();
        return result;
    }
    QEventLoop wait;
    QObject::connect(thread.get(), &QThread::finished, &wait, &QEventLoop::quit);
    thread->start();
    // finished may come before exec: isFinished covers that moment.
    if (!thread->isFinished())
        wait.exec();
    thread->wait();
    return result;
}
