// The sound player against real recordings made in the test: a short tone
// encoded to MP3 and scrambled the way the content builder stores it.
#include "support/TestSupport.h"
#include "app/AppValues.h"
#include "ui/Forms.h"
#include "audio/frmMediaPlayer.h"
#include "install/WorkFolder.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The copies live in the program's working folder; none may appear in TMP itself.
QStringList PlayableCopies(const QString& tempFolder)
{
    return QDir(tempFolder).entryList({"vrn_sound*.mp3"}, QDir::Files)
           + QDir(tempFolder + "/" + WorkFolderName()).entryList({"vrn_sound*.mp3"}, QDir::Files);
}

QString Describe(const QList<QJsonObject>& events)
{
    QStringList parts;
    for (const QJsonObject& e : events)
        parts << e["name"].toString() + ":" + e["state"].toString();
    return parts.join(' ');
}

class SoundPlayer : public ::testing::Test {
protected:
    FixtureDataFolder data;
    TraceRecording trace;

    void SetUp() override
    {
        if (!WriteToneRecording(data.dataFolder(), "short", 0.3) || !WriteToneRecording(data.dataFolder(), "long", 4.0))
            GTEST_SKIP() << "sox and lame are needed to make test recordings";
    }
    void TearDown() override
    {
        if (frmMediaPlayer* p = frmMediaPlayer::Loaded())
            UnloadForm(p);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
}

TEST_F(SoundPlayer, NothingToPlayReturnsAtOnceWithoutACopy)
{
    for (const QString name : {QString(), QStringLiteral("missing")}) {
        frmMediaPlayer::Instance()->PlaySoundDecode(name);
        EXPECT_TRUE(PlayableCopies(data.tempFolder()).isEmpty()) << name.toStdString();
    }
    EXPECT_TRUE(trace.events("sound").isEmpty());
}

TEST_F(SoundPlayer, PlaysToTheEndAndDeletesItsCopy)
{
    frmMediaPlayer* player = frmMediaPlayer::Instance();
    bool copySeen = false;
    QTimer::singleShot(100, [&] { copySeen = PlayableCopies(data.tempFolder()).size() == 1; });
    player->PlaySoundDecode("short");

    EXPECT_TRUE(copySeen) << "the playable copy exists while the sound plays";
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(PlayableCopies(data.tempFolder()).isEmpty());
    EXPECT_EQ(Describe(trace.events("sound")), "short:play short:stopped");
}

TEST_F(SoundPlayer, ASecondRequestReplacesTheFirstAndItsCopyGoesAtOnce)
{
    frmMediaPlayer* player = frmMediaPlayer::Instance();
    int copiesDuringSecond = -1;
    bool secondReturnedAtOnce = false;
    QTimer::singleShot(200, [&] {
        QTimer::singleShot(100, [&] { copiesDuringSecond = PlayableCopies(data.tempFolder()).size(); });
        QElapsedTimer inner;
        inner.start();
        player->PlaySoundDecode("short");
        // The call already waiting waits for the new sound too.
        secondReturnedAtOnce = inner.elapsed() < 250 && player->IsPlaying();
    });
    QElapsedTimer clock;
    clock.start();
    player->PlaySoundDecode("long");

    // The long sound was cut short by the second request, and the first
    // call's wait lasted until the second sound had ended.
    EXPECT_LT(clock.elapsed(), 3500);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(secondReturnedAtOnce);
    EXPECT_EQ(copiesDuringSecond, 1) << "the replaced sound's copy is deleted when it is replaced";
    EXPECT_TRUE(PlayableCopies(data.tempFolder()).isEmpty());
    EXPECT_EQ(Describe(trace.events("sound")), "long:play long:stopped short:play short:stopped");
}

TEST_F(SoundPlayer, AFloodOfRequestsPlaysOneAtATimeAndLeavesNoCopies)
{
    // Speaker clicks arrive queued, as the pages deliver them, far faster
    // than sounds end.
    frmMediaPlayer* player = frmMediaPlayer::Instance();
    constexpr int kClicks = 150;
    int mostCopies = 0;
    int depth = 0;
    int deepest = 0;
    for (int i = 0; i < kClicks; ++i) {
        QMetaObject::invokeMethod(player, [&, i] {
            mostCopies = std::max(mostCopies, int(PlayableCopies(data.tempFolder()).size()));
            deepest = std::max(deepest, ++depth);
            player->PlaySoundDecode(i % 2 ? "short" : "long");
            --depth;
        }, Qt::QueuedConnection);
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && (player->IsWaiting() || trace.events("sound").size() < 2 * kClicks))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    EXPECT_FALSE(player->IsWaiting());
    EXPECT_LE(mostCopies, 1) << "no copy outlives its sound";
    EXPECT_TRUE(PlayableCopies(data.tempFolder()).isEmpty());
    // A click runs inside the wait of the one whose sound it replaces, and
    // returns without a wait of its own: the waits never pile up.
    EXPECT_LE(deepest, 2);
    // Every play is followed by its stop before the next one starts.
    const QList<QJsonObject> sounds = trace.events("sound");
    ASSERT_EQ(sounds.size(), 2 * kClicks);
    for (int i = 0; i < sounds.size(); ++i)
        ASSERT_EQ(sounds[i]["state"].toString(), i % 2 ? "stopped" : "play") << i;
}

TEST_F(SoundPlayer, StoppingOrUnloadingThePlayerEndsTheWait)
{
    for (const bool unload : {false, true}) {
        frmMediaPlayer* player = frmMediaPlayer::Instance();
        QTimer::singleShot(300, [&] {
            if (unload)
                UnloadForm(frmMediaPlayer::Loaded());
            else
                frmMediaPlayer::StopCurrentSound();
        });
        QElapsedTimer clock;
        clock.start();
        player->PlaySoundDecode("long");
        EXPECT_LT(clock.elapsed(), 3500) << (unload ? "unload" : "stop");
        EXPECT_TRUE(PlayableCopies(data.tempFolder()).isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(frmMediaPlayer::Loaded(), nullptr);
    // Stopping when no player is loaded does not load one.
    frmMediaPlayer::StopCurrentSound();
    EXPECT_EQ(frmMediaPlayer::Loaded(), nullptr);
}
