/*
 * Drives the message window end to end: each test shows a message through frmMessage, reads the
 * caption, text, buttons and placement from the live window, and checks what is returned and what
 * is left in the global MessageAnswer. MessageBox does not return until the window has faded out
 * and unloaded, so showAndPress arms a polling timer first; that timer inspects and clicks the
 * window while MessageBox waits, and a failsafe timer unloads it if nothing is clicked. The
 * progress box is checked on its own because it returns at once. The last test answers through an
 * environment variable and reads the trace that the call records.
 */
#include "app/AppValues.h"
#include "ui/Forms.h"
#include "ui/frmMessage.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Keeps a local lower-case name for the helper; the polling itself is done by WaitUntil, with five
// seconds as the default limit.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) { return WaitUntil(pred, timeoutMs); }

// Sends the press and then the release straight to the widget at its centre, so the handlers run
// synchronously before click returns, with no need for focus or a real pointer.
void click(QWidget* w)
{
    const QPoint c = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(c), QPointF(w->mapToGlobal(c)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c), QPointF(w->mapToGlobal(c)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// What the open message window shows, read while MessageBox waits.
struct Seen {
    QString caption, text;
    bool ok = false, cancel = false;
    // -1 marks a position that was never read, so a test that never saw the window does not
    // compare against a real x.
    int okX = -1, cancelX = -1;
    bool topmost = false;
    QString answer;  // what MessageBox returned
};

// Shows a message, reads the window once its fade-in is over, presses a
// button (true: cmdOK) and returns what was seen.
Seen showAndPress(const char* id, qint16 icon, const char* buttons, const char* caption, bool pressOk)
{
    Seen seen;
    // The poll must be armed before MessageBox is called: the call only returns once the window is
    // gone, so all reading and clicking happens from timer ticks that fire while it waits.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        frmMessage* w = frmMessage::Instance();
        // Reads only after the fade-in has ended at alpha 240; an earlier read could catch a
        // window that is still fading.
        if (!w || !w->isVisible() || w->fading() || w->alpha() != 240)
            return;
        poll.stop();
        seen.caption = w->captionText();
        seen.text = w->messageText();
        seen.ok = w->okButton()->isVisible();
        seen.cancel = w->cancelButton()->isVisible();
        seen.okX = w->okButton()->x();
        seen.cancelX = w->cancelButton()->x();
        seen.topmost = w->windowFlags() & Qt::WindowStaysOnTopHint;
        // Cancel is clicked only when it is asked for and shown; with a lone OK button,
        // pressOk=false still clicks OK, which the one-button cases rely on.
        click(pressOk || !seen.cancel ? w->okButton() : w->cancelButton());
    });
    poll.start(5);
    // Unloads the message after ten seconds if no tick has clicked it, so a broken window fails
    // the test instead of hanging it.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] {
        if (frmMessage::Instance())
            frmMessage::UnloadMessage();
    });
    failsafe.start(10000);
    seen.answer = frmMessage::MessageBox(QString::fromLatin1(id), icon, QString::fromLatin1(buttons), QString::fromLatin1(caption));
    return seen;
}
}

TEST(MessageWindow, QuestionWithTwoButtons)
{
    // pressOk is false, so the Cancel button is the one clicked.
    const Seen seen = showAndPress("40", 2, "OK_CANCEL", "2", false);
    EXPECT_EQ(seen.caption, QStringLiteral("詢問"));
    EXPECT_EQ(seen.text, QStringLiteral("\r\n您確定要離開本程式嗎?"));
    EXPECT_TRUE(seen.ok && seen.cancel);
    // Positions are the layout's twips divided by 15 and truncated: 1242/15 = 82.8 gives 82, and
    // 3092/15 = 206.1 gives 206.
    EXPECT_EQ(seen.okX, 82);       // 1242 twips
    EXPECT_EQ(seen.cancelX, 206);  // 3092 twips
    EXPECT_TRUE(seen.topmost);
    EXPECT_EQ(MessageAnswer, QStringLiteral("CANCEL"));
    // MessageBox returned only once the window had faded out and unloaded.
    EXPECT_EQ(frmMessage::Instance() && frmMessage::Instance()->isVisible(), false);
    // Besides being hidden, the window must have left the loaded-forms list by the time MessageBox
    // returns.
    EXPECT_TRUE(std::none_of(LoadedForms().begin(), LoadedForms().end(),
                             [](QWidget* w) { return w->objectName() == QLatin1String("frmMessage"); }));
}

TEST(MessageWindow, AnswersPerButtonSet)
{
    struct Case {
        const char* buttons;
        bool pressOk;
        const char* answer;
    };
    // The same message is shown once per case; in the YES_NO set the cmdOK button answers YES and
    // Cancel answers NO.
    const Case cases[] = {
        {"OK_CANCEL", true, "OK"}, {"YES_NO", true, "YES"}, {"YES_NO", false, "NO"}, {"OK", true, "OK"},
    };
    for (const Case& c : cases) {
        const Seen seen = showAndPress("47", 2, c.buttons, "3", c.pressOk);
        EXPECT_EQ(seen.answer, QString::fromLatin1(c.answer)) << c.buttons;
        EXPECT_EQ(MessageAnswer, seen.answer) << c.buttons << ": kept for the trace and older callers";
        EXPECT_EQ(seen.caption, QStringLiteral("軟體更新"));
        EXPECT_FALSE(seen.text.startsWith(QStringLiteral("\r\n"))) << "long enough to start on the first line";
    }
    // The single-button set shows only cmdOK; 2167 twips divided by 15 truncates to 144 pixels.
    const Seen single = showAndPress("1", 1, "OK", "1", true);
    EXPECT_TRUE(single.ok);
    EXPECT_FALSE(single.cancel);
    EXPECT_EQ(single.okX, 144);  // (5985 - 1650) / 2 twips
}

TEST(MessageWindow, UnknownMessageStillShowsItsButtons)
{
    // MessageSubject is a global that message text is filled from; the text for id 9001 includes
    // it, so it is set before the call.
    MessageSubject = QStringLiteral("相關例字");
    Seen seen = showAndPress("9001", 1, "OK", "1", true);
    EXPECT_EQ(seen.text, QStringLiteral("\r\n找不到相關例字資料！"));
    // An id with no text still builds the window, with an empty caption, text reduced to its
    // leading line break and both buttons clickable, so the caller still gets an answer.
    seen = showAndPress("12345", 0, "OK_CANCEL", "9", true);
    EXPECT_EQ(seen.text, QStringLiteral("\r\n"));
    EXPECT_EQ(seen.caption, QString());
    EXPECT_TRUE(seen.ok && seen.cancel);
    EXPECT_EQ(MessageAnswer, QStringLiteral("OK"));
}

TEST(MessageWindow, ProgressBoxReturnsAtOnce)
{
    // ProgressMsgBox does not wait for an answer: it sets MessageAnswer to OK and returns with the
    // window left up and no buttons.
    frmMessage::ProgressMsgBox(QStringLiteral("3001"), 0, QString(), QStringLiteral("0"));
    EXPECT_EQ(MessageAnswer, QStringLiteral("OK"));
    frmMessage* w = frmMessage::Instance();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->progressShown());
    EXPECT_FALSE(w->okButton()->isVisible() || w->cancelButton()->isVisible());
    EXPECT_EQ(w->alpha(), 240) << "shown at once, without fading in";
    EXPECT_EQ(w->captionText(), QStringLiteral("請稍候"));
    EXPECT_EQ(w->messageText(), QStringLiteral("\r\n正在檢查與建立必要組件資料中...."));  // 18 characters

    // The flash's left edge must change on its own, which shows that a timer animates the
    // highlight while the box is up.
    const int start = w->progressFlashLeftTwips();
    ASSERT_TRUE(waitUntil([&] { return w->progressFlashLeftTwips() != start; }));

    // A second call re-fills the same window.
    frmMessage::ProgressMsgBox(QStringLiteral("3007"), 0, QString(), QStringLiteral("1"));
    // The same instance is refilled; the second message's caption is empty.
    EXPECT_EQ(frmMessage::Instance(), w);
    EXPECT_EQ(w->captionText(), QString());

    // UnloadMessage clears Instance() at once, but the widget is deleted later from the event
    // loop, so a QPointer watches for the deletion.
    QPointer<frmMessage> guard(w);
    frmMessage::UnloadMessage();
    EXPECT_EQ(frmMessage::Instance(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

TEST(MessageWindow, AutoAnswerAndTrace)
{
    // TraceRecording captures the trace events written during the call; its file is read back
    // below.
    TraceRecording trace;
    {
        // With VARNELO_AUTO_ANSWER set, MessageBox answers by itself with no click, and the
        // variable is restored when this scope closes.
        ScopedEnv cancel("VARNELO_AUTO_ANSWER", "CANCEL");
        frmMessage::MessageBox(QStringLiteral("40"), 2, QStringLiteral("OK_CANCEL"), QStringLiteral("2"));
    }
    EXPECT_EQ(MessageAnswer, QStringLiteral("CANCEL"));

    ASSERT_TRUE(QFile::exists(trace.path()));
    const QList<QJsonObject> events = trace.events();
    // Returns the first event with the given ev, or an empty object if there is none, so a missing
    // event shows up as failed field checks.
    auto find = [&](const char* ev) {
        for (const QJsonObject& o : events)
            if (o.value(QStringLiteral("ev")).toString() == QLatin1String(ev))
                return o;
        return QJsonObject();
    };
    const QJsonObject message = find("message");
    EXPECT_EQ(message.value(QStringLiteral("mode")).toString(), QStringLiteral("box"));
    EXPECT_EQ(message.value(QStringLiteral("id")).toString(), QStringLiteral("40"));
    EXPECT_EQ(message.value(QStringLiteral("icon")).toInt(), 2);
    EXPECT_EQ(message.value(QStringLiteral("buttons")).toString(), QStringLiteral("OK_CANCEL"));
    EXPECT_EQ(message.value(QStringLiteral("caption")).toString(), QStringLiteral("2"));
    EXPECT_EQ(message.value(QStringLiteral("captionText")).toString(), QStringLiteral("詢問"));
    EXPECT_EQ(message.value(QStringLiteral("text")).toString(), QStringLiteral("\r\n您確定要離開本程式嗎?"));
    EXPECT_EQ(find("answer").value(QStringLiteral("value")).toString(), QStringLiteral("CANCEL"));
    QStringList states;
    for (const QJsonObject& o : events)
        if (o.value(QStringLiteral("ev")).toString() == QLatin1String("window"))
            states << o.value(QStringLiteral("state")).toString();
    // The window events must arrive in exactly this order, one of each, for a single message box.
    EXPECT_EQ(states, (QStringList{QStringLiteral("loaded"), QStringLiteral("shown"), QStringLiteral("hidden"), QStringLiteral("unloaded")}));
}
