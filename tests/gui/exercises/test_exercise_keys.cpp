/*
 * Checks the two ways out of an exercise window besides its close button: Esc and the desktop's
 * close request, for each of exercises 1 to 4, and a close request made while a list page is still
 * being rebuilt. OpenAndSettle opens an exercise as the menu does and waits until its close button
 * and page view are visible and no fade runs. Every key press or close request therefore reaches a
 * settled window.
 */
#include "ExerciseGui.h"
#include "exercises/ExerciseWindow.h"
#include "exercises/ExerciseWindowTable.h"
#include "support/ExerciseFixture.h"
#include "ui/Forms.h"
#include "ui/PictureButton.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The ways out of an exercise window besides its close button: the
// desktop's close request and Esc, as the close button does them.

namespace {
QPointer<ExerciseWindow> OpenAndSettle(int exercise)
{
    OpenExercise(exercise);
    QPointer<ExerciseWindow> w = ExerciseWindowFor(exercise);
    auto* close = w ? w->findChild<PictureButton*>("imgClose") : nullptr;
    EXPECT_TRUE(close);
    EXPECT_TRUE(WaitUntil([&] { return close && close->isVisible() && w->mainView()->isVisible() && !w->fading(); }));
    return w;
}
}

TEST(ExerciseKeys, EscAndTheDesktopCloseTheWindow)
{
    FixtureDataFolder data(fixture::kSchema);
    for (int exercise = 1; exercise <= 4; ++exercise) {
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(QStringLiteral("exercise %1 by %2").arg(exercise).arg(escape ? "Esc" : "close request").toStdString());
            QPointer<ExerciseWindow> w = OpenAndSettle(exercise);
            ASSERT_TRUE(w);
            if (escape) {
                w->activateWindow();
                // Esc is sent only once the window is active, so that the key reaches this window
                // and not another one.
                ASSERT_TRUE(WaitUntil([&] { return w->isActiveWindow(); }));
                QTest::keyClick(w.data(), Qt::Key_Escape);
            } else {
                // close() raises the same close request the desktop sends.
                w->close();
            }
            EXPECT_TRUE(w->isVisible()) << "it fades out first";
            // The QPointer turns null only once the window has been deleted after its fade-out.
            ASSERT_TRUE(WaitUntil([&] { return w.isNull(); }));
        }
    }
}

TEST(ExerciseKeys, ACloseRequestWaitsWhileThePageIsRebuilt)
{
    FixtureDataFolder data(fixture::kSchema);
    QPointer<ExerciseWindow> w = OpenAndSettle(1);
    ASSERT_TRUE(w);
    QSignalSpy shown(w->mainView(), &HtmlView::pageLoaded);
    // The close request comes right after a page rebuild starts, so it arrives while the page is
    // still being written.
    w->GetMainData();
    w->close();
    EXPECT_FALSE(w->fading()) << "not under a page still being written";
    // The window goes only after the rebuilt page has arrived, which shows the close was held back
    // and not dropped.
    ASSERT_TRUE(WaitUntil([&] { return shown.count() >= 1; }));
    ASSERT_TRUE(WaitUntil([&] { return w.isNull(); }));
}
