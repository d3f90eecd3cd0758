#include "ExerciseGui.h"
#include "app/AppValues.h"
#include "exercises/ExercisePractice.h"
#include "exercises/frmExam1.h"
#include "exercises/frmExam3.h"
#include "exercises/frmExam4.h"
#include "exercises/frmPracticeSummary.h"
#include "pages/PhoneticHtml.h"
#include "progress/ProgressStore.h"
#include "support/ExerciseFixture.h"
#include "support/TestSupport.h"
#include "ui/PictureButton.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using gui::Js;
using gui::OpenWindow;

// The learner's results beside the exercises: what is recorded, the summary
// at the end of a pass, the retry of missed words, the marks in the unit
// list and the review control. Every test has a store of its own (the test
// main points the user's data folder at a temporary one; each test here
// uses its own exercise unit codes or checks only what it wrote).
namespace {
QString Html(HtmlView* view, const QString& expression) { return Js(view, expression).toString(); }

// A picture of the screen where the window is, for a look.
void Keep(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOTS");
    if (dir.isEmpty() || !w)
        return;
    QTest::qWait(300);
    QDir().mkpath(dir);
    const QRect r = w->frameGeometry();
    QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(QDir(dir).filePath(name + ".png"));
}

void ChooseUnit(ExerciseWindow* w, const QString& code)
{
    QSignalSpy main(w->mainView(), &HtmlView::pageLoaded);
    Js(w->selectView(), QString("document.querySelector(\"td[onclick*='cmd:%1\\']\").click();").arg(code));
    ASSERT_TRUE(WaitUntil([&] { return main.count() >= 1; }));
}

// Types into the answer field as a learner does and presses Enter; waits for
// the page's message (the last word of a retry has none: its summary follows).
void Answer(ExerciseWindow* w, gui::BoxRecorder& boxes, const QString& text, bool expectBox = true)
{
    const int before = boxes.boxes.size();
    ASSERT_TRUE(WaitUntil([&] { return Html(w->mainView(), "document.activeElement && document.activeElement.id") == "inputword"; }));
    Js(w->mainView(), "var f = document.getElementById('inputword'); f.value = ''; f.focus();");
    QWidget* target = w->mainView()->focusProxy() ? w->mainView()->focusProxy() : w->mainView();
    QTest::keyClicks(target, text);
    ASSERT_TRUE(WaitUntil([&] { return Html(w->mainView(), "document.getElementById('inputword').value") == text; }));
    QTest::keyClick(target, Qt::Key_Return);
    if (expectBox)
        ASSERT_TRUE(boxes.WaitForCount(before + 1)) << text.toStdString();
}

// Waits until the word's page is shown.
void WaitForWord(ExerciseWindow* w, const QString& word)
{
    ASSERT_TRUE(WaitUntil([&] { return w->mainView()->isVisible() && Html(w->mainView(), "typeof tmpWord == 'string' ? tmpWord : ''") == word; }))
        << word.toStdString();
}

frmPracticeSummary* WaitForSummary()
{
    WaitUntil([] { return frmPracticeSummary::Instance() && !frmPracticeSummary::Instance()->fading(); });
    return frmPracticeSummary::Instance();
}

QList<QJsonObject> ProgressEvents(const TraceRecording& trace, const QString& what)
{
    QList<QJsonObject> out;
    for (const QJsonObject& o : trace.events("progress"))
        if (o.value("what") == what)
            out << o;
    return out;
}

QString MarkOfUnit(ExerciseWindow* w, const QString& code)
{
    return Html(w->selectView(), QString("(function(){var c = document.querySelector(\"td[onclick*='cmd:%1\\']\");"
                                         "var r = c && c.parentNode.querySelector('[data-progress-mark]');"
                                         "return r ? r.textContent : '';})()")
                                     .arg(code));
}
}

TEST(Practice, AUnitOfSpellingWithOneMissEndsInItsSummaryAndARetryOfThatWord)
{
    FixtureDataFolder data(fixture::kSchema);
    TraceRecording trace;
    gui::BoxRecorder boxes;
    auto w = OpenWindow<frmExam4>();
    ChooseUnit(w.get(), "S01");

    // cat: wrong first, with a hint; then cake and apple right at once.
    WaitForWord(w.get(), "cat");
    Js(w->mainView(), "document.querySelector(\"a[href*='f_word']\").click();");
    Answer(w.get(), boxes, "kat");
    Answer(w.get(), boxes, "cat");
    WaitForWord(w.get(), "cake");
    Answer(w.get(), boxes, "cake");
    WaitForWord(w.get(), "apple");
    const int beforeLast = boxes.boxes.size();
    Answer(w.get(), boxes, "apple");
    // The exercise's own message comes first, then the summary.
    EXPECT_EQ(boxes.boxes[beforeLast].text, "該範圍題目已全部結束，請由左方選取《聽音拼字練習》項目 ");

    frmPracticeSummary* summary = WaitForSummary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->captionText(), "練習結果");
    EXPECT_EQ(summary->unitText(), "《聽音拼字練習》 01.spellone");
    EXPECT_EQ(summary->scoreText(), "第一次就答對：2 / 3 題");
    EXPECT_TRUE(summary->retryButton()->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return summary->listView()->isVisible(); }));
    EXPECT_EQ(Js(summary->listView(), "document.querySelectorAll('tr').length").toInt(), 1);
    EXPECT_EQ(Html(summary->listView(), "document.querySelector('tr').innerText").trimmed(), "cat");
    EXPECT_EQ(Js(summary->listView(), "document.querySelectorAll(\"a[href='cmd:cat'] img\").length").toInt(), 1);
    EXPECT_TRUE(Html(summary->listView(), "document.body.innerHTML").contains("/symbol/"));
    Keep(summary, "practice-summary");

    // What was written, as the trace tells it.
    const QList<QJsonObject> answers = ProgressEvents(trace, "answer");
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[0].value("item"), "cat");
    EXPECT_EQ(answers[0].value("answer"), "kat");
    EXPECT_EQ(answers[0].value("hints").toInt(), 1);
    EXPECT_EQ(answers[0].value("firstTry").toBool(), true);
    EXPECT_EQ(answers[1].value("firstTry").toBool(), false);
    const QList<QJsonObject> shown = ProgressEvents(trace, "summary");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].value("missed").toArray(), QJsonArray({"S01/cat"}));

    // 再練錯的: the same window asks only cat, with no next word.
    const int beforeRetry = boxes.boxes.size();
    QTest::mouseClick(summary->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return frmPracticeSummary::Instance() == nullptr; }));
    WaitForWord(w.get(), "cat");
    EXPECT_EQ(Js(w->mainView(), "document.querySelectorAll(\"a[href^='cmd:NEXT']\").length").toInt(), 0);
    EXPECT_EQ(boxes.boxes.size(), beforeRetry) << "a retry is not announced as a finished range";
    Keep(w.get(), "practice-retry");
    Answer(w.get(), boxes, "cat", false);

    summary = WaitForSummary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->captionText(), "再練結果");
    EXPECT_EQ(summary->scoreText(), "第一次就答對：1 / 1 題");
    EXPECT_FALSE(summary->retryButton()->isVisible());
    QTest::keyClick(summary, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([] { return frmPracticeSummary::Instance() == nullptr; }));

    // The unit list carries the mark of the pass: done, 2 of 3 at the first try.
    EXPECT_EQ(MarkOfUnit(w.get(), "S01"), "✔ 2/3");
    EXPECT_EQ(MarkOfUnit(w.get(), "S02"), "");
    Keep(w.get(), "practice-marks");
    // The written list is still the exercise's own: the mark is only in the view.
    for (const QJsonObject& page : trace.events("page"))
        EXPECT_FALSE(page.value("html").toString().contains("progress")) << page.value("view").toString().toStdString();
}

TEST(Practice, TheReviewControlRetriesTheWordsStillMissed)
{
    FixtureDataFolder data(fixture::kSchema);
    gui::BoxRecorder boxes;
    auto w = OpenWindow<frmExam4>();
    PictureButton* review = w->practice()->reviewButton();
    ASSERT_TRUE(review);
    ChooseUnit(w.get(), "S02");
    WaitForWord(w.get(), "city");
    Answer(w.get(), boxes, "sity");
    Answer(w.get(), boxes, "city");
    frmPracticeSummary* summary = WaitForSummary();
    ASSERT_TRUE(summary);
    // Enter presses 再練錯的; the desktop's close acts like 確定.
    summary->close();
    ASSERT_TRUE(WaitUntil([] { return frmPracticeSummary::Instance() == nullptr; }));
    ASSERT_TRUE(WaitUntil([&] { return review->isVisible(); }));
    EXPECT_EQ(Html(w->mainView(), "tmpWord"), "city") << "closing the summary starts nothing";

    QTest::mouseClick(review, Qt::LeftButton);
    WaitForWord(w.get(), "city");
    Answer(w.get(), boxes, "city", false);
    summary = WaitForSummary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->unitText(), "《聽音拼字練習》 02.oneword");
    QTest::keyClick(summary, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([] { return frmPracticeSummary::Instance() == nullptr; }));
    EXPECT_FALSE(review->isVisible()) << "nothing left to review";
}

TEST(Practice, AUnitOfPickingEndsInItsSummaryOnceEveryQuestionIsRight)
{
    FixtureDataFolder data(fixture::kSchema);
    TraceRecording trace;
    gui::BoxRecorder boxes;
    auto w = OpenWindow<frmExam3>();
    ChooseUnit(w.get(), "K01");
    Js(w->mainView(), "document.getElementById('opt_cat_2').click();");
    ASSERT_TRUE(boxes.WaitForCount(1));
    Js(w->mainView(), "document.getElementById('opt_cat_1').click();");
    ASSERT_TRUE(boxes.WaitForCount(2));
    EXPECT_EQ(frmPracticeSummary::Instance(), nullptr);
    Js(w->mainView(), "document.getElementById('opt_cake_2').click();");
    ASSERT_TRUE(boxes.WaitForCount(3));

    frmPracticeSummary* summary = WaitForSummary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->scoreText(), "第一次就答對：1 / 2 題");
    const QList<QJsonObject> answers = ProgressEvents(trace, "answer");
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0].value("item"), "cat");
    EXPECT_EQ(answers[0].value("answer"), "2");
    EXPECT_EQ(answers[0].value("right").toBool(), false);

    // The retry page asks cat alone, judged as the exercise judges.
    QTest::mouseClick(summary->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Js(w->mainView(), "document.querySelectorAll('input[type=radio]').length").toInt() == 4; }));
    EXPECT_EQ(Js(w->mainView(), "document.querySelectorAll('#opt_cat_1').length").toInt(), 1);
    Js(w->mainView(), "document.getElementById('opt_cat_1').click();");
    ASSERT_TRUE(boxes.WaitForCount(4));
    EXPECT_EQ(boxes.lastText(), "您答對了");
    summary = WaitForSummary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->scoreText(), "第一次就答對：1 / 1 題");
    summary->cmdOK_Click();
    ASSERT_TRUE(WaitUntil([] { return frmPracticeSummary::Instance() == nullptr; }));
    EXPECT_EQ(MarkOfUnit(w.get(), "K01"), "✔ 1/2");
}

TEST(Practice, AReadAlongUnitIsDoneOnceEveryItemWasPlayed)
{
    FixtureDataFolder data(fixture::kSchema);
    TraceRecording trace;
    auto w = OpenWindow<frmExam1>();
    ChooseUnit(w.get(), "E12");
    // E12 has one item; playing it ends the unit.
    Js(w->mainView(), "document.querySelector(\"a[href^='cmd:']\").click();");
    ASSERT_TRUE(WaitUntil([&] { return !ProgressEvents(trace, "done").isEmpty(); }));
    EXPECT_EQ(ProgressEvents(trace, "play").first().value("item"), "b_c");
    ASSERT_TRUE(WaitUntil([&] { return MarkOfUnit(w.get(), "E12") == "✔"; }));
    EXPECT_EQ(MarkOfUnit(w.get(), "E5"), "");
    EXPECT_EQ(frmPracticeSummary::Instance(), nullptr) << "read-along units end without a summary";
}
