/*
 * Drives the program's windows the way the desktop does: close() on a message box, on a progress
 * box and on a loaded skinned window, then Qt's translated standard buttons and keyboard clicks on
 * picture buttons. frmMessage::MessageBox blocks until it is answered. A QTimer therefore polls
 * frmMessage::Instance() from inside that wait and sends the close only once the box is settled. A
 * second timer presses OK after ten seconds, so a close that never lands cannot hang the run.
 */
#include "app/AppValues.h"
#include "ui/Forms.h"
#include "ui/QtTranslations.h"
#include "ui/SkinPictures.h"
#include "ui/PictureButton.h"
#include "ui/SkinnedWindow.h"
#include "ui/frmMessage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// What the desktop asks of the program's windows: close requests (Alt+F4, a
// panel's close, which reach a window as close()) and Qt's own texts.

namespace {
class CountingWindow : public SkinnedWindow {
public:
    CountingWindow() : SkinnedWindow(QStringLiteral("frmTest"), SkinPicture(QStringLiteral("message/background"))) {}
    int closeClicks = 0;

protected:
    // Counts instead of leaving, so the test can see that close() was routed here while the window
    // stays up.
    void imgClose_Click() override { ++closeClicks; }
};

// Shows a message and, once it has faded in, asks the desktop to close it;
// returns whether the box returned.
bool CloseMessageFromDesktop(const QString& id, const QString& buttons)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        frmMessage* w = frmMessage::Instance();
        // Waits until the box is shown, no longer fading and at alpha 240, so the close is not
        // mixed up with the fade.
        if (w && w->isVisible() && !w->fading() && w->alpha() == 240) {
            poll.stop();
            w->close();
        }
    });
    poll.start(10);
    bool returned = false;
    // Fallback: presses OK after 10 s to release MessageBox; returned keeps it from touching a box
    // shown later.
    QTimer::singleShot(10000, [&] {
        if (!returned && frmMessage::Instance())
            frmMessage::Instance()->cmdOK_Click();
    });
    frmMessage::MessageBox(id, 2, buttons, QStringLiteral("2"));
    returned = true;
    // True only when the poll fired and stopped, meaning the close was really sent and the
    // fallback did not end the box.
    return !poll.isActive();
}
}

TEST(DesktopRequests, CloseOnAMessageAnswersAsItsRefusingButton)
{
    struct Case {
        const char* id;
        const char* buttons;
        const char* answer;
    };
    // OK alone is the only way out, so a close says OK.
    const Case cases[] = {
        {"40", "OK_CANCEL", "CANCEL"}, {"4", "YES_NO", "NO"}, {"1", "OK", "OK"}, {"4006", "OK", "OK"}, {"99", "", ""},
    };
    for (const Case& c : cases) {
        TraceRecording trace;
        ASSERT_TRUE(CloseMessageFromDesktop(QString::fromLatin1(c.id), QString::fromLatin1(c.buttons))) << c.id;
        EXPECT_EQ(MessageAnswer, QString::fromLatin1(c.answer)) << c.id << " " << c.buttons;
        EXPECT_EQ(frmMessage::Instance(), nullptr) << c.id;
        const auto answers = trace.events(QStringLiteral("answer"));
        // The box with no buttons ("99") answers empty and records no answer event; each of the
        // others records exactly one.
        EXPECT_EQ(answers.size(), c.answer[0] ? 1 : 0) << c.id;
    }
}

TEST(DesktopRequests, PleaseWaitBoxStaysForItsCaller)
{
    frmMessage::ProgressMsgBox(QStringLiteral("3001"), 0, QString(), QStringLiteral("0"));
    frmMessage* w = frmMessage::Instance();
    ASSERT_TRUE(w);
    w->close();
    // There is no condition to meet: the loop spins for 100 ms so that any deferred close gets its
    // chance.
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(frmMessage::Instance(), w);
    EXPECT_TRUE(w->isVisible());
    frmMessage::UnloadMessage();
}

TEST(DesktopRequests, CloseOnALoadedWindowTakesItsOwnWayOut)
{
    CountingWindow w;
    w.LoadForm();
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }));
    // While the form is registered, close() goes to imgClose_Click, which here only counts.
    w.close();
    EXPECT_EQ(w.closeClicks, 1);
    EXPECT_TRUE(w.isVisible()) << "the window's own path decides, not Qt";
    // Unloaded (the program's own close), it closes like any window.
    UnregisterForm(&w);
    // Once unregistered, close() no longer calls imgClose_Click, so the count stays 1 and Qt hides
    // the window.
    w.close();
    EXPECT_EQ(w.closeClicks, 1);
    EXPECT_FALSE(w.isVisible());
}

TEST(DesktopRequests, StandardButtonsInChinese)
{
    ASSERT_TRUE(InstallQtTranslations()) << "qt6-translations-l10n is not installed";
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("請按 [確定]"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("確定"));
}

TEST(DesktopRequests, PictureButtonsTakeTheKeyboard)
{
    QWidget window;
    auto* button = new PictureButton(&window);
    int clicks = 0;
    QObject::connect(button, &PictureButton::clicked, [&] { ++clicks; });
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus) << "Tab reaches it, a click does not take the focus";
    // Return, Enter and Space each give one click and A gives none, so three presses are expected.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
    }
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &other);
    EXPECT_EQ(clicks, 3);
}
