#include "ExerciseWindow.h"

#include "ExercisePractice.h"
#include "UnitListPage.h"
#include "app/AppValues.h"
#include "audio/frmMediaPlayer.h"
#include "lessons/frmMain.h"
#include "ui/HtmlView.h"
#include "ui/ListKeys.h"
#include "ui/SkinPictures.h"

#include <QMouseEvent>
#include <QShortcut>
#include <QWebEnginePage>

namespace {
// The transparent area over the window's content: moving over it puts the
// buttons back to their normal pictures. It takes presses itself, so only
// the window's frame and title strip drag the window.
class ResetArea : public QWidget {
public:
    ResetArea(SkinnedWindow* window, const QRect& geometry)
        : QWidget(window), m_window(window)
    {
        setObjectName(QStringLiteral("imgBackground"));
        setMouseTracking(true);
        setGeometry(geometry);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_window->picButtonsResetImage();
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    SkinnedWindow* m_window;
};
}

ExerciseWindow::ExerciseWindow(int exercise, const ExerciseLayout& layout)
    : SkinnedWindow(QStringLiteral("frmExam") + QString::number(exercise),
                    SkinPicture(QStringLiteral("exam%1/background").arg(exercise))),
      m_exercise(exercise)
{
    new ResetArea(this, layout.imgBackground);
    webSelect = new HtmlView(objectName(), QStringLiteral("webSelect"), this);
    webSelect->setGeometry(layout.webSelect);
    AddListKeys(webSelect);
    webMain = new HtmlView(objectName(), QStringLiteral("webMain"), this);
    webMain->setGeometry(layout.webMain);
    MakeCloseButton(QRect(layout.imgClose, QSize(48, 48)));
    MarkFocusRing(webMain);
    // Tab reads the window: the unit list, the exercise page, the close button.
    SetTabChain({webSelect, webMain, imgClose});
    m_practice = new ExercisePractice(this, exercise, webSelect, webMain,
                                      [this](const QList<PracticeItem>& items) { StartRetry(items); });

    connect(webSelect, &HtmlView::commandReceived, this, [this](const QString& command) {
        HandlerScope running(this);
        webSelect_BeforeNavigate2(command);
    });
    connect(webMain, &HtmlView::commandReceived, this, [this](const QString& command) {
        HandlerScope running(this);
        webMain_BeforeNavigate2(command);
    });
    // The keyboard's way out, and a replay of the word heard where the
    // learner answers by ear.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &ExerciseWindow::DesktopCloseRequest);
    if (exercise >= 3)
        connect(new QShortcut(QKeySequence(kReplayKey), this), &QShortcut::activated, this, [this] {
            HandlerScope running(this);
            ReplaySound();
        });
    // A choice rewrites the unit list: it comes back scrolled where it was,
    // with the keyboard if it had it, so the arrow keys go on from there.
    connect(webSelect, &HtmlView::pageLoaded, this, [this] {
        if (m_selectHadFocus && isActiveWindow())
            RestoreFocus(webSelect, m_selectRinged);
        // The view was hidden while the list loaded: until the engine has laid
        // it out in its shown size a scroll falls short, so it is tried again
        // for a moment until it holds.
        if (!m_selectScroll.isNull())
            webSelect->RunScript(QStringLiteral("(function (x, y, tries) { (function go() { window.scrollTo(x, y);"
                                                " if ((Math.abs(window.scrollX - x) > 1 || Math.abs(window.scrollY - y) > 1)"
                                                " && --tries > 0) setTimeout(go, 25); })(); })(%1, %2, 40);")
                                     .arg(m_selectScroll.x())
                                     .arg(m_selectScroll.y()));
    });

    // Whatever becomes of the page, the close button is never left hidden.
    connect(webMain, &HtmlView::pageLoaded, this, &ExerciseWindow::CloseButtonBack);
    connect(webMain, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok)
            CloseButtonBack();
    });
}

ExerciseWindow::~ExerciseWindow() = default;

ExerciseWindow::HandlerScope::HandlerScope(ExerciseWindow* window)
    : m_window(window)
{
    ++m_window->m_runningHandlers;
}

ExerciseWindow::HandlerScope::~HandlerScope()
{
    if (--m_window->m_runningHandlers == 0 && m_window->m_unloadWhenIdle) {
        m_window->m_unloadWhenIdle = false;
        m_window->Unload();
    }
}

void ExerciseWindow::Form_Load()
{
    m_unloadWhenIdle = false;
    LoadForm();
    SetMouseIconHand();
    CenterForm(this);
    StartFadeIn(App().FullAlpha, 30);
    show();
    SetDefaultValue();
}

void ExerciseWindow::SetDefaultValue()
{
    m_selectedUnit.clear();
    GetSelectData();
    GetMainData();
}

void ExerciseWindow::GetSelectData()
{
    m_selectScroll = webSelect->page()->scrollPosition();
    m_selectHadFocus = HasFocusIn(webSelect);
    m_selectRinged = focusRinged();
    webSelect->WritePage(UnitListPage(m_exercise, m_selectedUnit));
}

void ExerciseWindow::webSelect_BeforeNavigate2(const QString& command)
{
    m_selectedUnit = command;
    m_practice->UnitChosen(command);
    UnitChosen();
    GetSelectData();
    GetMainData();
}

void ExerciseWindow::WriteListExercisePage(const QString& html)
{
    imgClose->hide();
    webMain->WritePage(html);
}

void ExerciseWindow::PlaySound(const QString& soundName)
{
    m_lastSound = soundName;
    frmMediaPlayer::Instance()->PlaySoundDecode(soundName);
}

void ExerciseWindow::ReplaySound()
{
    if (!m_lastSound.isEmpty() && isVisible() && AlphaStep >= 0)
        PlaySound(m_lastSound);
}

void ExerciseWindow::CloseButtonBack()
{
    imgClose->show();
    if (m_closeWhenButtonBack) {
        m_closeWhenButtonBack = false;
        imgClose_Click();
    }
}

void ExerciseWindow::DesktopCloseRequest()
{
    if (imgClose->isHidden()) {
        m_closeWhenButtonBack = true;
        return;
    }
    imgClose_Click();
}

void ExerciseWindow::FadeOutFinished()
{
    if (frmMain* main = frmMain::Instance())
        main->ShowAgain();
    if (m_runningHandlers > 0) {
        hide();
        m_unloadWhenIdle = true;
        return;
    }
    Unload();
}
