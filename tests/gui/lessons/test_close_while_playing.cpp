// Closing the main window while a word plays: the sound waits in a nested
// event loop inside the window's own click handler, so the exit procedure
// must wait until that handler has returned. (A test program of its own: the
// exit procedure ends the event loops of the program it runs in.)
#include "install/WorkFolder.h"
#include "support/TestSupport.h"
#include "app/AppValues.h"
#include "ui/Forms.h"
#include "lessons/frmMain.h"
#include "ui/HtmlView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ClosingTheMainWindow, WhileAWordPlaysEndsTheSoundThenThePrograms)
{
    if (!CanMakeRecordings())
        GTEST_SKIP() << "sox and lame are needed to make a test recording";
    FixtureDataFolder data(FixtureDataFolder::WithContentTables({
        "insert into vowels_sound values ('a', 'A', 1, 'v_a', 'v_a')",
        "insert into jwords (word, phonetic, meaning, pri_char, pri_kk, snd_word) values ('cat', '(kAt)', '貓', 'a', 'A', 'C01')",
    }));
    ASSERT_TRUE(data.ok());
    ASSERT_TRUE(WriteToneRecording(data.dataFolder(), "cat", 5));

    TraceRecording trace;
    frmMain* form = frmMain::Open();

    // The speaker click arrives queued, as the view delivers it; the close
    // button is pressed while the word plays.
    QMetaObject::invokeMethod(form, [form] { form->webWords_BeforeNavigate2("cat"); }, Qt::QueuedConnection);
    QTimer::singleShot(800, form, [form] {
        auto* close = form->findChild<QWidget*>("imgClose");
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, close->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, close->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(close, &press);
        QApplication::sendEvent(close, &release);
    });
    QElapsedTimer clock;
    clock.start();
    QEventLoop program;
    QTimer::singleShot(20000, &program, &QEventLoop::quit);
    program.exec();  // ended by the exit procedure
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_LT(clock.elapsed(), 4500) << "the word was cut short";
    EXPECT_EQ(frmMain::Instance(), nullptr);
    EXPECT_TRUE(LoadedForms().isEmpty());
    EXPECT_TRUE(QDir(data.tempFolder() + "/" + WorkFolderName()).entryList({"vrn_sound*.mp3"}).isEmpty());

    QStringList order;
    ASSERT_TRUE(QFile::exists(trace.path()));
    for (const QJsonObject& e : trace.events()) {
        if (e["ev"] == "sound")
            order << e["name"].toString() + " " + e["state"].toString();
        else if (e["ev"] == "exit")
            order << "exit";
        else if (e["ev"] == "window" && e["state"] == "unloaded")
            order << e["name"].toString() + " unloaded";
    }
    EXPECT_EQ(order, (QStringList{"cat play", "cat stopped", "exit", "frmMediaPlayer unloaded", "frmMain unloaded"}));
}
