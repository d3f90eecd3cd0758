/*
 * Checks skinned windows under a real X server. Magenta parts of a background let clicks through
 * to the window behind, and a window drags by its background. The message and progress boxes must
 * draw at their size and sit centred, and each background listed in the test must exist in the
 * skin art. Real pointer input comes from the xdotool program, so the click and drag tests skip
 * when it is absent. keep() saves grabbed pictures only when VARNELO_SCREENSHOTS names a folder.
 */
#include "app/AppValues.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPictures.h"
#include "ui/SkinnedWindow.h"
#include "ui/frmMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Under a real X server (xvfb-run). Set VARNELO_SCREENSHOTS to a folder to
// keep pictures of the windows for a look.

namespace {
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) { return WaitUntil(pred, timeoutMs); }

void keep(const QPixmap& pm, const QString& name)
{
    const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    pm.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A window counts as on screen only once its native window is exposed. Pointer input sent before
// then could miss it.
bool exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

class ClickRecorder : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // Accepts every press, so the test can count the clicks that fell through the skinned window.
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        e->accept();
    }
};

class TestWindow : public SkinnedWindow {
public:
    explicit TestWindow(const QPixmap& pm) : SkinnedWindow(QStringLiteral("frmTest"), pm) {}
    int presses = 0;

protected:
    // Counts presses that reach the drawn background.
    void picBG_MouseDown(QMouseEvent*) override { ++presses; }
};

// Moves the real pointer to a global point and clicks button 1. Returns false when xdotool is
// missing or exits with an error.
bool xclick(QPoint global)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        return false;
    return QProcess::execute(xdotool, {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                                       QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}
}

TEST(SkinWindows, MagentaAreasLetClicksThrough)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ClickRecorder behind;
    behind.setWindowFlag(Qt::FramelessWindowHint);
    behind.setGeometry(100, 100, 300, 200);
    behind.show();
    ASSERT_TRUE(waitUntil([&] { return exposed(&behind); }));

    // The left half is magenta and the right half blue. With the window at 150,150 the magenta
    // spans x 150 to 249, so 170,190 lands on it and 300,190 lands on the blue. Both points lie
    // inside the window behind.
    QPixmap pm(200, 100);
    pm.fill(QColor(60, 140, 220));
    {
        QPainter p(&pm);
        p.fillRect(0, 0, 100, 100, QColor(255, 0, 255));
    }
    TestWindow skinned(pm);
    skinned.move(150, 150);
    skinned.show();
    ASSERT_TRUE(waitUntil([&] { return exposed(&skinned); }));
    // Handles pending events before the first click, so the skinned window has finished its setup.
    QCoreApplication::processEvents();

    ASSERT_TRUE(xclick({170, 190}));  // magenta half
    ASSERT_TRUE(waitUntil([&] { return behind.presses == 1; })) << "the click went through to the window behind";
    EXPECT_EQ(skinned.presses, 0);

    ASSERT_TRUE(xclick({300, 190}));  // drawn half
    ASSERT_TRUE(waitUntil([&] { return skinned.presses == 1; }));
    // The count behind stays at 1: the drawn half keeps its click.
    EXPECT_EQ(behind.presses, 1);
}

TEST(SkinWindows, DraggedByItsBackground)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QPixmap pm(200, 100);
    pm.fill(QColor(60, 140, 220));
    SkinnedWindow w(QStringLiteral("frmTest"), pm);
    w.move(200, 200);
    w.show();
    ASSERT_TRUE(waitUntil([&] { return exposed(&w); }));
    const QPoint start = w.pos();
    auto run = [&](const QStringList& args) { return QProcess::execute(xdotool, args) == 0; };
    // Presses at 250,250, which is 50,50 inside the window at 200,200. It then drags to 330,290, a
    // move of 80,40 that the window must follow exactly.
    ASSERT_TRUE(run({QStringLiteral("mousemove"), QStringLiteral("250"), QStringLiteral("250"), QStringLiteral("mousedown"),
                     QStringLiteral("1")}));
    // Waits until Qt sees the button held, so the following moves count as a drag.
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::mouseButtons() & Qt::LeftButton; }));
    ASSERT_TRUE(run({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("280")}));
    ASSERT_TRUE(run({QStringLiteral("mousemove"), QStringLiteral("330"), QStringLiteral("290")}));
    ASSERT_TRUE(waitUntil([&] { return w.pos() == start + QPoint(80, 40); })) << w.pos().x() << "," << w.pos().y();
    ASSERT_TRUE(run({QStringLiteral("mouseup"), QStringLiteral("1")}));
    // Moving without the button afterwards leaves the window where it is.
    ASSERT_TRUE(run({QStringLiteral("mousemove"), QStringLiteral("350"), QStringLiteral("300")}));
    // There is no condition to meet: 200 ms gives any wrong move time to show.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(w.pos(), start + QPoint(80, 40));
}

TEST(SkinWindows, MessageWindowLooks)
{
    QPixmap question;
    bool centred = false;
    QTimer poll;
    // MessageBox blocks, so the poll grabs the box from inside its wait once it is shown, settled
    // and exposed. It records whether the box's centre is within one pixel of the screen's centre,
    // then cancels to release the call.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        frmMessage* w = frmMessage::Instance();
        if (!w || !w->isVisible() || w->fading() || !exposed(w))
            return;
        poll.stop();
        question = w->grab();
        const QRect screen = w->screen()->geometry();
        centred = qAbs(w->geometry().center().x() - screen.center().x()) <= 1
            && qAbs(w->geometry().center().y() - screen.center().y()) <= 1;
        w->cmdCancel_Click();
    });
    poll.start(10);
    frmMessage::MessageBox(QStringLiteral("40"), 2, QStringLiteral("OK_CANCEL"), QStringLiteral("2"));
    ASSERT_FALSE(question.isNull());
    // Both boxes must grab at 399 by 167.
    EXPECT_EQ(question.size(), QSize(399, 167));
    EXPECT_TRUE(centred);
    EXPECT_EQ(MessageAnswer, QStringLiteral("CANCEL"));
    keep(question, QStringLiteral("message-40"));

    frmMessage::ProgressMsgBox(QStringLiteral("3001"), 0, QString(), QStringLiteral("0"));
    frmMessage* w = frmMessage::Instance();
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return exposed(w); }));
    // Let the highlight travel a little.
    waitUntil([&] { return w->progressFlashLeftTwips() > 2000; });
    const QPixmap progress = w->grab();
    EXPECT_EQ(progress.size(), QSize(399, 167));
    keep(progress, QStringLiteral("progress-3001"));
    frmMessage::UnloadMessage();
}

// A window takes the size of its background and its shape from the
// background's magenta: every background must be in the skin art, the large
// windows at their common size with see-through rounded corners.
TEST(SkinWindows, Backgrounds)
{
    const QStringList names = SkinPictureNames();
    struct Case {
        const char* name;
        QSize size;  // empty: any size
    };
    const Case cases[] = {
        {"main/background", SkinLayout::kWindowSize},  {"exam1/background", SkinLayout::kWindowSize},
        {"exam2/background", SkinLayout::kWindowSize}, {"exam3/background", SkinLayout::kWindowSize},
        {"exam4/background", SkinLayout::kWindowSize}, {"message/background", QSize()},
        {"download/background", QSize()},              {"splash/background", QSize()},
        {"publisher/background", QSize()},
    };
    // Each named background must be listed and must load. Those with a size must match it in
    // device-independent pixels and have a magenta top-left pixel, which is the see-through
    // corner.
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_TRUE(names.contains(name)) << c.name;
        const QPixmap picture = SkinPicture(name);
        ASSERT_FALSE(picture.isNull()) << c.name;
        if (c.size.isEmpty())
            continue;
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), c.size) << c.name;
        EXPECT_EQ(picture.toImage().pixelColor(0, 0), QColor(255, 0, 255)) << c.name << ": no see-through corner";
    }
    // Every listed picture is kept with '/' turned into '-': main/background is saved as
    // art-main-background.png.
    for (const QString& name : names) {
        QString file = name;
        keep(SkinPicture(name), QStringLiteral("art-") + file.replace(QLatin1Char('/'), QLatin1Char('-')));
    }
}
