// A second start asks the running copy to show itself, through a socket only
// this user reaches; nothing else that connects there makes it act.
#include "startup/RaiseRequests.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {
// The second copy blocks while it asks, so it asks from a thread of its own
// while this one runs the running copy's event loop.
bool AskFromAnotherThread(const QString& path)
{
    std::atomic<int> answer{-1};
    std::thread second([&] { answer = RaiseRequests::AskRunningCopy(path, 3000) ? 1 : 0; });
    WaitUntil([&] { return answer >= 0; }, 10000);
    second.join();
    return answer == 1;
}
}

TEST(RaiseRequests, ASecondStartRaisesTheRunningCopy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("varnelo-test.sock");
    // A socket file left by a killed copy does not keep the new one from listening.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    int raised = 0;
    RaiseRequests running(path, [&] { ++raised; });
    ASSERT_TRUE(running.listening());
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup), 0);

    EXPECT_TRUE(AskFromAnotherThread(path));
    EXPECT_TRUE(WaitUntil([&] { return raised == 1; }));
    EXPECT_TRUE(AskFromAnotherThread(path));
    EXPECT_TRUE(WaitUntil([&] { return raised == 2; }));
}

TEST(RaiseRequests, OtherTalkOrNobodyListeningRaisesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("varnelo-test.sock");
    EXPECT_FALSE(AskFromAnotherThread(path)) << "nobody listens";
    EXPECT_FALSE(RaiseRequests::AskRunningCopy(QString()));

    int raised = 0;
    RaiseRequests running(path, [&] { ++raised; });
    for (const QByteArray& talk : {QByteArray("hello\n"), QByteArray("rais"), QByteArray()}) {
        QLocalSocket peer;
        peer.connectToServer(path);
        ASSERT_TRUE(peer.waitForConnected(3000));
        peer.write(talk);
        peer.flush();
        WaitUntil([] { return false; }, 300);
        peer.abort();
    }
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(raised, 0);
}
