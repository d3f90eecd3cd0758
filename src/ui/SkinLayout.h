#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the skinned windows' controls sit, in window pixels. The skin art is
// drawn around these places (panels, wells, the menu shelf) and the windows
// put their controls on them, so both read this one description.
namespace SkinLayout {

// The main window and the exercise windows share one size.
constexpr QSize kWindowSize(1004, 724);

// Main window.
constexpr QRect kMainBackgroundArea(40, 124, 927, 567);
constexpr QRect kMainFrameDesk(60, 272, 253, 386);
constexpr QRect kMainFrameTab(60, 226, 253, 46);
constexpr QRect kMainFrameTabSelect(68, 238, 99, 33);
constexpr QRect kMainFrameTabCaption(90, 288, 192, 27);
constexpr QRect kMainTypeButton(64, 142, 204, 61);
constexpr QRect kMainSoundButton(100, 576, 178, 60);
constexpr QRect kMainListMain(88, 322, 87, 239);
constexpr QRect kMainListSub(200, 322, 87, 239);
constexpr QRect kMainSoundRule(366, 194, 555, 137);
constexpr QRect kMainWords(366, 394, 555, 251);
constexpr QRect kMainClose(958, 12, 32, 25);
// Menu buttons from left to right: entries 1 to 5, then the exit entry 0.
constexpr int kMainMenuLeft[6] = {906, 636, 692, 746, 798, 852};
constexpr int kMainMenuTop = 104;
constexpr int kMainMenuSize = 48;

// An exercise window: its unit list, its exercise page, the close button's
// top-left corner and the area that drags the window.
struct Exercise {
    QRect webSelect;
    QRect webMain;
    QPoint imgClose;
    QRect imgBackground;
};
// Exercises 1 to 4 at index 0 to 3.
constexpr Exercise kExercises[4] = {
    {QRect(50, 138, 309, 551), QRect(396, 138, 571, 551), QPoint(904, 30), QRect(32, 84, 939, 611)},
    {QRect(52, 140, 307, 549), QRect(396, 138, 571, 551), QPoint(906, 30), QRect(32, 84, 939, 611)},
    {QRect(44, 148, 185, 537), QRect(256, 136, 711, 553), QPoint(902, 30), QRect(32, 82, 939, 615)},
    {QRect(52, 126, 387, 567), QRect(502, 198, 433, 489), QPoint(904, 30), QRect(32, 82, 939, 615)},
};

// The download window (414 x 170), shared by the content download and the
// program updater: caption on the strip, close button, message line, progress
// frame and the percentage under it.
constexpr QRect kDownloadCaption(16, 7, 300, 22);
constexpr QRect kDownloadClose(380, 5, 26, 26);
constexpr QRect kDownloadMessage(20, 62, 374, 22);
constexpr QRect kDownloadProgress(32, 100, 350, 15);
constexpr QRect kDownloadPercent(32, 122, 350, 20);

// The updater in the download window: its texts take a second line above the
// progress frame, and its last message, with the OK button under it, a third.
constexpr QRect kUpdaterMessage = kDownloadMessage.adjusted(0, -14, 0, 12);
constexpr QRect kUpdaterLastMessage = kUpdaterMessage.adjusted(0, -8, 0, 16);
constexpr int kUpdaterOkTop = 120;

// The message window: caption, text, icon, the row of buttons (their left
// edges depend on which are shown) and the please-wait progress frame.
constexpr QRect kMessageCaption(244, 38, 141, 17);
constexpr QRect kMessageText(22, 66, 359, 59);
constexpr QRect kMessageIcon(364, 0, 31, 30);
constexpr QSize kMessageButton(110, 28);
constexpr int kMessageButtonTop = 126;
constexpr QRect kMessageProgress(26, 128, 350, 15);

// The splash: the version's label and the version.
constexpr QRect kSplashVersionLabel(118, 136, 48, 17);
constexpr QRect kSplashVersion(166, 136, 63, 17);

// The publisher's news window: the page, the "do not show again" box with
// its label, and the OK button.
constexpr QRect kPublisherPage(6, 24, 399, 225);
constexpr QRect kPublisherNoShowBox(4, 258, 13, 13);
constexpr QRect kPublisherNoShowLabel(22, 256, 120, 16);
constexpr QRect kPublisherOk(162, 258, 85, 27);

// The margin of the painted panel around a view.
constexpr int kPanelMargin = 10;

}
