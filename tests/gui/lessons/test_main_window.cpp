// The main window on a small content database: its controls, the cascade as
// the toggles, list clicks and buttons drive it, the exit question and the
// hand-over to the exercise windows.
#include "support/TestSupport.h"
#include "app/AppValues.h"
#include "ui/Forms.h"
#include "audio/frmMediaPlayer.h"
#include "lessons/ExerciseLauncher.h"
#include "codecs/RulePageCodec.h"
#include "lessons/frmMain.h"
#include "ui/HtmlView.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QMap>
#include <QPointer>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {
const QStringList kContent = FixtureDataFolder::WithContentTables({
    "insert into vowels_sound values ('a', 'A', 1, 'v_a', 'v_a'), ('a', 'e', 2, 'v_a_e', 'v_a_e'), ('ai', 'e', 3, 'v_ai', 'v_ai')",
    // "b" has no sound code: its word table is empty.
    "insert into consonants_sound values ('b', 'b', 1, 'c_b', 'c_b'), ('c', 'k', 2, 'c_c', 'c_c')",
    "insert into w_sound values ('c', 'k', 'C01')",
    "insert into jwords (word, phonetic, meaning, pri_char, pri_kk, snd_word) values ('cat', '(kAt)', '貓', 'a', 'A', 'C01'), ('bag', '(bAg)', '袋子', 'a', 'A', 'B01'),"
    " ('cake', '(kek)', '蛋糕', 'a', 'e', 'C01'), ('rain', '(ren)', '雨', 'ai', 'e', 'R01')",
});


// Sends a press and then a release at the widget's centre with sendEvent, so both are handled
// before this returns and no pointer has to be over the window; the release lists no buttons
// because none is still held.
void Click(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Sends one move with no button held, at a point given in the widget's own coordinates, with its
// global position worked out for handlers that read it.
void MoveMouse(QWidget* w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Creates the parent folder first; returns true only when the file opens and every byte is
// written, so a short write counts as a failure.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes one rule page for each of the four sound codes v_a, v_a_e, v_ai and c_c, each with its
// own code in the body, plus the stylesheet, and stops at the first write that fails.
bool WriteRulePages(const FixtureDataFolder& data)
{
    for (const char* page : {"v_a", "v_a_e", "v_ai", "c_c"})
        if (!WriteFile(data.dataFolder() + "/xtm/" + page + ".xtm",
                       Big5FileBytes(EncodeRulePage(QString("<html><head></head><body>%1 (ab)</body></html>").arg(page)))))
            return false;
    return WriteFile(data.dataFolder() + "/xtm/css/rulestyle.css", Big5FileBytes("body { margin: 0; }"));
}

// The members are built in the order written (data folder, the two environment values, trace)
// before SetUp runs, and are destroyed in reverse order after TearDown.
class MainWindow : public ::testing::Test {
protected:
    FixtureDataFolder data{kContent};
    ScopedEnv autoAnswer{"VARNELO_AUTO_ANSWER", "OK"};
    ScopedEnv noBrowser{"VARNELO_NO_BROWSER", "1"};
    TraceRecording trace;
    // Set by SetUp; TearDown looks the window up through frmMain::Instance() instead.
    frmMain* form = nullptr;

    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and the test body is skipped.
        ASSERT_TRUE(data.ok());
        // The pages are written before Open, so the first cascade can read them.
        ASSERT_TRUE(WriteRulePages(data));
        form = frmMain::Open();
        ASSERT_TRUE(WaitForCascade());
    }

    // Undoes what SetUp and the tests leave behind, in an order that clears callbacks before the
    // windows go.
    void TearDown() override
    {
        // The exercise test installs a lambda that captures its locals by reference; clearing it
        // keeps a later click from calling into a finished test.
        SetExerciseOpener(nullptr);
        if (frmMediaPlayer* p = frmMediaPlayer::Loaded())
            UnloadForm(p);
        if (frmMain::Instance())
            frmMain::Instance()->Unload();
        // Deletes objects queued with deleteLater now, so the next test does not start alongside
        // this test's windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QList<QJsonObject> Events(const QString& ev) const
    {
        return trace.events(ev);
    }

    // Query texts in the order they were issued; tests compare slices with mid() to look only at
    // the queries of one step.
    QStringList Sql() const
    {
        QStringList out;
        for (const QJsonObject& e : Events("sql"))
            out << e["text"].toString();
        return out;
    }

    // The word table is the last page of a cascade; it shows once loaded.
    bool WaitForCascade() { return WaitUntil([&] { return form->view("webWords")->isVisible(); }, 30000); }

    // A QJsonValue compared with a QString gives a bool, which adds 0 or 1 to the count.
    int PagesIn(const QString& view) const
    {
        int n = 0;
        for (const QJsonObject& e : Events("page"))
            n += e["view"] == view;
        return n;
    }
};
}

TEST_F(MainWindow, OpensOnTheFirstLetterSetWithEveryControlInPlace)
{
    EXPECT_EQ(frmMain::Instance(), form);
    EXPECT_TRUE(LoadedForms().contains(form));
    EXPECT_EQ(form->size(), QSize(1004, 724));
    EXPECT_EQ(form->wordKey(), "phsnd1");
    EXPECT_EQ(form->mainValue(), "a");
    EXPECT_EQ(form->subValue(), "A");
    EXPECT_EQ(form->subIndex(), 0);
    // Both rows of set "a" supply their code in set_order (1 then 2); row "ai" is not in this set.
    EXPECT_EQ(form->mp3List(), (QStringList{"v_a", "v_a_e"}));
    // Opening issues exactly three queries: the set list, the rows of the first set, then the
    // words for a/A, which match cat and bag.
    EXPECT_EQ(Sql(), (QStringList{
                         "select letter_set, set_order from vowels_sound order by set_order",
                         "select * from vowels_sound where letter_set = 'a' order by set_order",
                         "SELECT word, phonetic, meaning, pri_char, pri_kk  FROM jwords  where pri_char = 'a' and pri_kk = 'A'  ORDER BY word",
                     }));
    // Each view got exactly one page on opening, with no reloads.
    for (const char* view : {"webListMain", "webListSub", "webSoundRule", "webWords"})
        EXPECT_EQ(PagesIn(view), 1) << view;

    struct Place {
        const char* name;
        QRect geometry;
    };
    const Place places[] = {
        {"imgBackground", {40, 124, 927, 567}}, {"picMenu1", {636, 104, 48, 48}}, {"picMenu2", {692, 104, 48, 48}},
        {"picMenu3", {746, 104, 48, 48}},       {"picMenu4", {798, 104, 48, 48}}, {"picMenu5", {852, 104, 48, 48}},
        {"picMenu0", {906, 104, 48, 48}},       {"picTypeButton", {64, 142, 204, 61}}, {"picFrameTab", {60, 226, 253, 46}},
        {"imgFrameTabSelect", {68, 238, 99, 33}}, {"picFrameDesk", {60, 272, 253, 386}},
        {"picFrameTabCaption", {90, 288, 192, 27}}, {"picBtnSoundPlay", {100, 576, 178, 60}},
        {"imgClose", {958, 12, 32, 25}},
    };
    for (const Place& p : places) {
        QWidget* w = form->findChild<QWidget*>(p.name);
        ASSERT_NE(w, nullptr) << p.name;
        // mapTo(form) measures in window coordinates, so a control inside a panel is compared the
        // same way as a top-level control.
        EXPECT_EQ(QRect(w->mapTo(form, QPoint(0, 0)), w->size()), p.geometry) << p.name;
    }
    const std::pair<const char*, QRect> views[] = {{"webListMain", {88, 322, 87, 239}}, {"webListSub", {200, 322, 87, 239}},
                                                   {"webSoundRule", {366, 194, 555, 137}}, {"webWords", {366, 394, 555, 251}}};
    // geometry() is relative to the view's parent, unlike the mapTo check above.
    for (const auto& [name, rect] : views)
        EXPECT_EQ(form->view(name)->geometry(), rect) << name;

    const char* tips[6] = {"結束離開", "拼音跟讀練習", "例字跟讀練習", "音標認讀練習", "聽音拼字練習", "使用說明"};
    // Tip i belongs to menuButton(i); button 0 is the one that asks the exit question in a later
    // test.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form->menuButton(i)->toolTip(), QString::fromUtf8(tips[i]));

    // For a look at the window: build/tests/lessons-main-fixture.png.
    form->grab().save(QStringLiteral(VARNELO_BINARY_DIR "/tests/lessons-main-fixture.png"));
}

TEST_F(MainWindow, TabGoesTheWayTheWindowReads)
{
    form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return form->isActiveWindow(); }));
    QWidget* close = form->findChild<QWidget*>("imgClose");
    // A view counts as reached when the focus is on it or on one of its children, because an
    // HtmlView can pass the focus to an inner widget.
    const auto focusIn = [](QWidget* w) { return w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()); };
    // From a button, Tab (or Shift+Tab) and where the keyboard goes.
    const struct {
        QWidget* from;
        bool back;
        QWidget* to;
    } steps[] = {
        {form->tabSelect(), false, form->view("webListMain")},   {form->soundButton(), false, form->view("webSoundRule")},
        {form->menuButton(1), true, form->view("webWords")},     {form->menuButton(5), false, form->menuButton(0)},
        {form->menuButton(0), false, close},                     {close, false, form->typeButton()},
        {form->typeButton(), true, close},
    };
    for (const auto& s : steps) {
        // Tests beside this one share the X server, and a window they show
        // takes the keyboard: each step starts from an active window.
        form->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return form->isActiveWindow(); }));
        s.from->setFocus(Qt::OtherFocusReason);
        // Backward steps send Key_Backtab together with Shift, which is how a real Shift+Tab
        // arrives.
        QKeyEvent key(QEvent::KeyPress, s.back ? Qt::Key_Backtab : Qt::Key_Tab, s.back ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(s.from, &key);
        EXPECT_TRUE(WaitUntil([&] { return focusIn(s.to); }))
            << s.from->objectName().toStdString() << (s.back ? " Shift+Tab" : " Tab") << " should reach "
            << s.to->objectName().toStdString() << ", reached "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        // A list or page reached by the keyboard is ringed, above the panel
        // pictures around it.
        QWidget* ring = form->findChild<QWidget*>("focusRing");
        // The ring must show exactly when the target is an HtmlView, and stay hidden for buttons.
        const bool view = qobject_cast<HtmlView*>(s.to);
        EXPECT_EQ(ring && ring->isVisible(), view) << s.to->objectName().toStdString();
        // The ring sits 5 px outside the view on every side, e.g. webListMain (88,322,87,239)
        // gives (83,317,97,249).
        if (view && ring)
            EXPECT_EQ(ring->geometry(), s.to->geometry().adjusted(-5, -5, 5, 5)) << s.to->objectName().toStdString();
    }
}

TEST_F(MainWindow, TogglesReenterTheCascadeAtItsTop)
{
    // Taken after SetUp's cascade, so it already counts that cascade's four pages.
    const qsizetype before = Events("page").size();
    Click(form->typeButton());
    ASSERT_TRUE(WaitForCascade());
    EXPECT_EQ(form->listMode(), 1);
    EXPECT_EQ(form->wordKey(), "phchr1");
    // The toggle click also leaves the hover pictures locked.
    EXPECT_TRUE(form->hoverLocked());
    // In sound mode the main list holds sounds and the sub list holds letter sets, so the first
    // row gives main "A" and sub "a".
    EXPECT_EQ(form->mainValue(), "A");
    EXPECT_EQ(form->subValue(), "a");
    // mid(3) skips the three queries from opening the window.
    EXPECT_EQ(Sql().mid(3), (QStringList{
                                "select sound, set_order from vowels_sound order by set_order",
                                "select * from vowels_sound where sound = 'A' order by set_order",
                                "SELECT word, phonetic, meaning, pri_char, pri_kk  FROM jwords  where pri_char = 'a' and pri_kk = 'A'  ORDER BY word",
                            }));

    // Twice: back to letter sets, everything rebuilt again.
    Click(form->typeButton());
    ASSERT_TRUE(WaitForCascade());
    EXPECT_EQ(form->listMode(), 0);
    EXPECT_EQ(form->wordKey(), "phsnd1");
    // The word key follows from two values: listMode 0/1 gives phsnd/phchr and soundType 0/1 gives
    // the suffix 1/2, e.g. listMode 1 with soundType 1 gives phchr2 below.
    EXPECT_EQ(Events("page").size() - before, 8) << "four pages per toggle";

    // Consonants while browsing by sound: "phchr2".
    Click(form->typeButton());
    ASSERT_TRUE(WaitForCascade());
    // The third click leaves sound mode on; the tab switches to consonants.
    Click(form->tabSelect());
    ASSERT_TRUE(WaitForCascade());
    EXPECT_EQ(form->soundType(), 1);
    EXPECT_EQ(form->wordKey(), "phchr2");
}

TEST_F(MainWindow, AConsonantWithoutSoundCodeTellsTheLearnerNoWordsWereFound)
{
    Click(form->tabSelect());
    // With the message answered automatically, the "answer" event marks that the message has
    // finished.
    ASSERT_TRUE(WaitUntil([&] { return !Events("answer").isEmpty(); }, 30000));
    // Switching to consonants selects "b", whose missing w_sound row leaves no code to look up.
    EXPECT_EQ(form->wordKey(), "phsnd2");
    EXPECT_EQ(form->mainValue(), "b");
    EXPECT_EQ(MessageSubject, "相關例字");
    const QList<QJsonObject> messages = Events("message");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0]["id"], "9001");
    EXPECT_EQ(messages[0]["icon"], 1);
    EXPECT_EQ(messages[0]["buttons"], "OK");
    EXPECT_EQ(messages[0]["caption"], "1");
    EXPECT_EQ(messages[0]["text"].toString(), "\r\n找不到相關例字資料！");
    // The last page, the empty word table, has no word links.
    EXPECT_FALSE(Events("page").last()["html"].toString().contains("<a href='cmd:"));

    // "c" has its code and its words.
    form->webListMain_BeforeNavigate2("1#c");
    ASSERT_TRUE(WaitForCascade());
    // The consonant path adds a w_sound lookup; its code C01 then matches cat and cake through
    // snd_word.
    EXPECT_EQ(Sql().mid(Sql().size() - 3), (QStringList{
                                                "select * from consonants_sound where letter_set = 'c' order by set_order",
                                                "SELECT scode  FROM w_sound  where Letter_set = 'c' and kk = 'k' ",
                                                "SELECT word, phonetic, meaning, pri_char, pri_kk  FROM jwords  where snd_word like '%C01%' ORDER BY word",
                                            }));
    // Still only the one message from "b".
    EXPECT_EQ(Events("message").size(), 1);
}

TEST_F(MainWindow, ListClicksSelectWhatTheSoundButtonPlays)
{
    // Choosing the second sub row ("e") keeps main "a" and queries a/e, which matches only cake.
    form->webListSub_BeforeNavigate2("1#e");
    ASSERT_TRUE(WaitForCascade());
    EXPECT_EQ(form->subIndex(), 1);
    EXPECT_EQ(form->subValue(), "e");
    EXPECT_EQ(Sql().last(),
              "SELECT word, phonetic, meaning, pri_char, pri_kk  FROM jwords  where pri_char = 'a' and pri_kk = 'e'  ORDER BY word");
    EXPECT_TRUE(Events("page").last()["html"].toString().contains("<a href='cmd:cake'>"));

    // A main-list click starts the sub list again at row 0.
    form->webListMain_BeforeNavigate2("1#ai");
    ASSERT_TRUE(WaitForCascade());
    EXPECT_EQ(form->mainValue(), "ai");
    EXPECT_EQ(form->subIndex(), 0);
    EXPECT_EQ(form->subValue(), "e");
    EXPECT_EQ(form->mp3List(), QStringList{"v_ai"});

    // The list checks above still count when the rest is skipped.
    if (!CanMakeRecordings())
        GTEST_SKIP() << "sox and lame are needed to make a test recording";
    // A 0.2 s recording under the only code in mp3List.
    ASSERT_TRUE(WriteToneRecording(data.dataFolder(), "v_ai", 0.2));

    Click(form->soundButton());
    const QList<QJsonObject> sounds = Events("sound");
    // By the time Click returns, the short recording has both started and stopped.
    ASSERT_EQ(sounds.size(), 2);
    EXPECT_EQ(sounds[0]["name"], "v_ai");
    EXPECT_EQ(sounds[0]["state"], "play");
    EXPECT_EQ(sounds[1]["state"], "stopped");
    EXPECT_TRUE(form->hoverLocked()) << "releasing the sound button locks the hover pictures";
}

TEST_F(MainWindow, HoverLockLastsUntilTheMouseIsBackOverTheBackground)
{
    // VARNELO_NO_BROWSER is set, so the opening shows up only as a "browser" trace event.
    Click(form->menuButton(5));  // the manual: opens the browser, nothing else
    EXPECT_TRUE(form->hoverLocked());
    MoveMouse(form->menuButton(3), QPoint(10, 10));
    // While locked, a move over menu button 3 leaves its picture at index 0.
    EXPECT_EQ(form->menuButton(3)->pictureIndex(), 0) << "no hover picture while locked";

    // (20,20) lies outside imgBackground (40,124,927,567), so the lock stays; (70,300) lies inside
    // it and releases the lock.
    MoveMouse(form, QPoint(20, 20));  // the top strip, outside the background area
    EXPECT_TRUE(form->hoverLocked());
    MoveMouse(form, QPoint(70, 300));  // over the panel behind the lists
    EXPECT_FALSE(form->hoverLocked());

    const QList<QJsonObject> opened = Events("browser");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]["url"].toString(), App().WebSiteUrl + "_manuals/vrn/");
}

// The expected points follow the geometry checked earlier: x=20 is left of imgBackground, which
// starts at x=40, and (340,500) is between the panel's right edge at 313 and the pages starting at
// 366.
TEST_F(MainWindow, OnlyTheFrameAroundTheContentDragsTheWindow)
{
    const struct {
        const char* where;
        QPoint at;
        bool drags;
    } cases[] = {
        {"top strip", {20, 20}, true},
        {"left edge beside the content", {20, 400}, true},
        {"content area between the pages", {340, 500}, false},
        {"panel behind the lists", {70, 300}, false},
    };
    const QPoint offset(30, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const QPoint start = form->pos();
        const QPointF global = form->mapToGlobal(QPointF(c.at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &press);
        // The move carries LeftButton in its buttons, so it reads as a drag rather than a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at + offset), global + QPointF(offset), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c.at + offset), global + QPointF(offset), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form, &release);
        if (c.drags) {
            // Moving a window can be applied later, so the test waits for the new position and
            // restores it before the next case.
            EXPECT_TRUE(WaitUntil([&] { return form->pos() == start + offset; }, 2000));
            form->move(start);
            ASSERT_TRUE(WaitUntil([&] { return form->pos() == start; }, 2000));
        } else {
            // A wait whose condition is never true, so a move started by mistake has 200 ms to
            // show.
            WaitUntil([] { return false; }, 200);
            EXPECT_EQ(form->pos(), start);
        }
    }
}

TEST_F(MainWindow, AnsweringTheExitQuestionWithCancelLeavesEverythingUsable)
{
    // Overrides the fixture's "OK" for this test only.
    ScopedEnv cancel("VARNELO_AUTO_ANSWER", "CANCEL");
    Click(form->menuButton(0));
    const QList<QJsonObject> messages = Events("message");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0]["id"], "40");
    EXPECT_EQ(messages[0]["icon"], 2);
    EXPECT_EQ(messages[0]["buttons"], "OK_CANCEL");
    EXPECT_EQ(messages[0]["caption"], "2");
    EXPECT_EQ(MessageAnswer, "CANCEL");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->fading());
    EXPECT_TRUE(LoadedForms().contains(form));
    EXPECT_TRUE(Events("exit").isEmpty());
}

TEST_F(MainWindow, AnExerciseHidesTheMainWindowUntilItCloses)
{
    // Without the exercise windows the entries do nothing.
    Click(form->menuButton(1));
    EXPECT_TRUE(form->isVisible());

    QList<int> opened;
    SetExerciseOpener([&](int entry) { opened << entry; });
    form->webListMain_BeforeNavigate2("1#ai");
    ASSERT_TRUE(WaitForCascade());
    const qsizetype pages = Events("page").size();
    // Each of entries 1 to 4 hides the window and hands its number to the opener; ShowAgain brings
    // the window back.
    for (int entry = 1; entry <= 4; ++entry) {
        Click(form->menuButton(entry));
        EXPECT_FALSE(form->isVisible()) << entry;
        form->ShowAgain();
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_EQ(opened, (QList<int>{1, 2, 3, 4}));
    // Coming back keeps the selection and the pages.
    EXPECT_EQ(form->mainValue(), "ai");
    // No new pages: returning from an exercise does not rerun the cascade.
    EXPECT_EQ(Events("page").size(), pages);
    EXPECT_TRUE(LoadedForms().contains(form));
}

TEST(PreparedMainWindow, IsNeitherLoadedNorTracedUntilOpenLoadsItWithTheRenderersItStarted)
{
    FixtureDataFolder data{kContent};
    ASSERT_TRUE(data.ok());
    ASSERT_TRUE(WriteRulePages(data));
    TraceRecording trace;
    const QStringList views = {"webListMain", "webListSub", "webSoundRule", "webWords"};

    // Prepare builds the window without returning it, so the test finds it by object name among
    // the top-level widgets.
    frmMain::Prepare();
    frmMain* prepared = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmMain")
            prepared = qobject_cast<frmMain*>(w);
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(frmMain::Instance(), nullptr) << "made, not loaded";
    EXPECT_FALSE(LoadedForms().contains(prepared));
    QMap<QString, qint64> renderers;
    // renderProcessPid is 0 until a view's render process exists; the loop keeps polling until
    // none of the four is 0.
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& v : views)
            renderers[v] = prepared->view(v)->page()->renderProcessPid();
        return !renderers.values().contains(0);
    }, 30000)) << "every view starts its renderer";
    EXPECT_FALSE(prepared->isVisible());
    EXPECT_TRUE(trace.events().isEmpty()) << "nothing of it is traced";

    // Open takes over the prepared window instead of building a new one.
    frmMain* form = frmMain::Open();
    EXPECT_EQ(form, prepared);
    ASSERT_TRUE(WaitUntil([&] { return trace.events("pageLoaded").size() == 4; }, 30000));
    QStringList windowStates;
    for (const QJsonObject& e : trace.events("window"))
        windowStates << e["name"].toString() + " " + e["state"].toString();
    // Exactly two window events, both from Open; Prepare recorded none.
    EXPECT_EQ(windowStates, (QStringList{"frmMain loaded", "frmMain shown"}));
    for (const QString& v : views) {
        EXPECT_TRUE(form->view(v)->isVisible()) << v.toStdString();
        // Same process ids as before Open: the renderers started by Prepare are the ones in use.
        EXPECT_EQ(form->view(v)->page()->renderProcessPid(), renderers[v]) << v.toStdString();
    }
    form->Unload();
    // Flushes the deferred deletion so the search below cannot find this window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A start that ends before the main window lets go of the one it made.
    const qsizetype eventsBefore = trace.events().size();
    frmMain::Prepare();
    QPointer<QWidget> again;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmMain")
            again = w;
    ASSERT_FALSE(again.isNull());
    // Discarding deletes the prepared window, which nulls the QPointer, and adds no trace events.
    frmMain::DiscardPrepared();
    EXPECT_TRUE(again.isNull());
    EXPECT_EQ(trace.events().size(), eventsBefore);
}
