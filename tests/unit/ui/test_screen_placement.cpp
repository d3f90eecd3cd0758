/*
 * Checks the two placement helpers against worked layouts. CentredTopLeft centres a window in a
 * screen's available area. CloseButtonInView moves a layout's close button into the part of the
 * window that area shows. Each case gives the sizes and the exact rectangle expected.
 */
#include "ui/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {
const QSize kMain(1004, 724);
const QSize kMessage(399, 167);
const QRect kMainClose(958, 12, 32, 25);
}

TEST(ScreenPlacement, CentresInTheAvailableAreaAndNeverAboveOrLeftOfIt)
{
    const struct {
        const char* what;
        QSize window;
        QRect area;
        QPoint topLeft;
    } cases[] = {
        {"whole 1280x1024 screen", kMain, QRect(0, 0, 1280, 1024), QPoint(138, 150)},
        {"1024x768 with a bottom panel", kMain, QRect(0, 0, 1024, 738), QPoint(10, 7)},
        {"1024x768 with a top panel", kMain, QRect(0, 28, 1024, 740), QPoint(10, 36)},
        {"800x600: larger than the screen", kMain, QRect(0, 0, 800, 600), QPoint(0, 0)},
        {"800x600 with a left panel", kMain, QRect(48, 0, 752, 600), QPoint(48, 0)},
        {"small window on 800x600", kMessage, QRect(0, 0, 800, 600), QPoint(200, 216)},
        {"second screen to the right", kMessage, QRect(1280, 0, 1024, 768), QPoint(1280 + 312, 300)},
    };
    // Centring truncates and clamps: (1280-1004)/2 = 138 and (1024-724)/2 = 150; a top panel adds
    // its offset, 28 + (740-724)/2 = 36; a window wider than the area, as 1004 > 752, starts at
    // the area's left edge.
    for (const auto& c : cases)
        EXPECT_EQ(CentredTopLeft(c.window, c.area), c.topLeft) << c.what;
}

TEST(ScreenPlacement, TheCloseButtonStaysReachable)
{
    const struct {
        const char* what;
        QRect layout;
        QRect window;
        QRect area;
        QRect button;
    } cases[] = {
        {"window on screen: the layout's place", kMainClose, QRect(QPoint(138, 150), kMain), QRect(0, 0, 1280, 1024),
         kMainClose},
        {"800x600: into the visible top-right corner, same margin", kMainClose, QRect(QPoint(0, 0), kMain),
         QRect(0, 0, 800, 600), QRect(754, 12, 32, 25)},
        {"800x600 with a left panel", kMainClose, QRect(QPoint(48, 0), kMain), QRect(48, 0, 752, 600),
         QRect(706, 12, 32, 25)},
        // Overflowing to the right only: it keeps its height, where a click finds it.
        {"800x600, an exercise window's close button", QRect(904, 30, 48, 48), QRect(QPoint(0, 0), kMain),
         QRect(0, 0, 800, 600), QRect(700, 30, 48, 48)},
        {"below a short screen", QRect(10, 350, 40, 40), QRect(0, 0, 300, 400), QRect(0, 0, 800, 300),
         QRect(10, 250, 40, 40)},
    };
    // The button keeps its margin from the window's right or bottom edge, measured from the
    // visible edge instead: 1004 - 990 = 14, so 800 - 14 - 32 = 754; below the short screen, 400 -
    // 390 = 10, so 300 - 10 - 40 = 250.
    for (const auto& c : cases) {
        const QRect placed = CloseButtonInView(c.layout, c.window, c.area);
        EXPECT_EQ(placed, c.button) << c.what;
        // Moved into screen coordinates by the window's position, the button must lie wholly
        // inside the available area.
        EXPECT_TRUE(c.area.contains(placed.translated(c.window.topLeft()))) << c.what;
    }
}
