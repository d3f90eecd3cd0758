// The one progress bar of the small windows: what each window's kind shows.
#include "ui/SkinPictures.h"
#include "ui/SkinProgressBar.h"
#include "support/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {
QLabel* Part(SkinProgressBar& bar, const char* name) { return bar.findChild<QLabel*>(QLatin1String(name)); }
}

TEST(SkinProgressBar, FillFollowsTwipsAndPercentInsideTheFrame)
{
    QWidget window;
    SkinProgressBar bar(&window, QRect(32, 100, 350, 15), SkinProgressBar::Highlight::InFill);
    QLabel* fill = Part(bar, "picProgressInner");
    ASSERT_TRUE(fill);
    EXPECT_EQ(bar.geometry(), QRect(32, 100, 350, 15));
    struct Case {
        int percent;
        int twips;
        int pixels;
    };
    // The updater's steps: a share of the 348 pixels inside the frame.
    const Case cases[] = {{0, 0, 0}, {1, 52, 3}, {50, 2610, 174}, {100, 5220, 348}, {130, 5220, 348}, {-5, 0, 0}};
    for (const Case& c : cases) {
        bar.setFillPercent(c.percent);
        EXPECT_EQ(bar.fillTwips(), c.twips) << c.percent;
        EXPECT_EQ(fill->geometry(), QRect(1, 1, c.pixels, 13)) << c.percent;
    }
    // The download's width in twips, as its progress rule gives it.
    bar.setFillTwips(15 * 100);
    EXPECT_EQ(fill->width(), 100);
}

TEST(SkinProgressBar, HighlightTravelsWhereEachWindowShowsIt)
{
    QWidget window;
    SkinProgressBar download(&window, QRect(0, 0, 350, 15), SkinProgressBar::Highlight::InFill);
    SkinProgressBar waiting(&window, QRect(0, 20, 350, 15), SkinProgressBar::Highlight::OverTrack);
    SkinProgressBar updater(&window, QRect(0, 40, 350, 15), SkinProgressBar::Highlight::None);

    // In the download window it lights the fill only; in the please-wait box
    // it runs along the whole track; the updater has none.
    ASSERT_TRUE(Part(download, "imgProgressFlash"));
    EXPECT_EQ(Part(download, "imgProgressFlash")->parent(), Part(download, "picProgressInner"));
    EXPECT_EQ(Part(download, "picProgressInner")->pixmap().toImage().pixel(100, 6),
              SkinPicture(QStringLiteral("progress/fill")).toImage().pixel(100, 6));
    ASSERT_TRUE(Part(waiting, "imgProgressFlash"));
    EXPECT_EQ(Part(waiting, "picProgressInner")->geometry(), QRect(1, 1, 348, 13));
    EXPECT_EQ(Part(waiting, "picProgressInner")->pixmap().toImage().pixel(100, 6),
              SkinPicture(QStringLiteral("progress/track")).toImage().pixel(100, 6));
    EXPECT_FALSE(Part(updater, "imgProgressFlash"));

    waiting.moveHighlight(30);
    EXPECT_EQ(Part(waiting, "imgProgressFlash")->x(), 2);
    waiting.startHighlight();
    ASSERT_TRUE(WaitUntil([&] { return waiting.highlightLeftTwips() > 30; }, 5000));
    waiting.stopHighlight();
    const int stopped = waiting.highlightLeftTwips();
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(waiting.highlightLeftTwips(), stopped);
    EXPECT_EQ(Part(waiting, "imgProgressFlash")->x(), stopped / 15);
}
