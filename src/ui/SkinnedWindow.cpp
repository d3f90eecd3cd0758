#include "SkinnedWindow.h"

#include "DisplayFlush.h"
#include "FadeRule.h"
#include "ScreenPlacement.h"
#include "SharedPictures.h"
#include "SkinPictures.h"
#include "ui/Forms.h"
#include "app/EventWait.h"
#include "app/Trace.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {
const QColor kColourKey(255, 0, 255);
const char* const kClickable = "varneloClickable";
const char* const kFocusRing = "varneloFocusRing";
constexpr int kRingMargin = 5;

// The ring around a list that has the keyboard: a band just outside the
// list, above every sibling (a panel picture under the list would hide a ring
// drawn on the window itself), masked to the band so the list stays uncovered.
class FocusRingFrame : public QWidget {
public:
    explicit FocusRingFrame(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void Around(const QRect& target)
    {
        setGeometry(target.adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin));
        setMask(QRegion(rect()) - QRegion(rect().adjusted(kRingMargin, kRingMargin, -kRingMargin, -kRingMargin)));
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        DrawFocusRing(p, QRectF(rect()));
    }
};
}

void CenterForm(QWidget* form)
{
    if (!form)
        return;
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves the desktop's panels out: a window centred on
    // the whole screen would sit under a panel on a small screen.
    const QRect area = screen->availableGeometry();
    form->move(CentredTopLeft(form->size(), area));
    if (auto* skinned = qobject_cast<SkinnedWindow*>(form))
        skinned->KeepCloseButtonInView(area);
}

void SetFormAlpha(QWidget* form, int alpha)
{
    if (!form)
        return;
    form->setWindowOpacity(qBound(0, alpha, 255) / 255.0);
    // Each step reaches the screen at its own tick, not with the next mouse move.
    FlushDisplay();
}

SkinnedWindow::SkinnedWindow(const QString& formName, const QPixmap& background, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(formName);
    // The form name as the window's role on the desktop, so tools (and the
    // desktop tests) can tell the program's windows apart.
    setWindowRole(formName);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    tmrTransparentForm.setInterval(10);
    connect(&tmrTransparentForm, &QTimer::timeout, this, &SkinnedWindow::tmrTransparentForm_Timer);
    SetBackground(background);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if ((old && isAncestorOf(old)) || (now && isAncestorOf(now))) {
            // Moved by the keyboard within the window: not a click, not the
            // window becoming active.
            m_focusByKeyboard = old && QGuiApplication::mouseButtons() == Qt::NoButton;
            PlaceFocusRing();
        }
    });
}

SkinnedWindow::~SkinnedWindow()
{
    // A window deleted without Unload (its owner went first) leaves the collection too.
    UnregisterForm(this);
}

void SkinnedWindow::SetBackground(const QPixmap& background)
{
    m_background = background;
    if (background.isNull())
        return;
    setFixedSize(background.deviceIndependentSize().toSize());
    // The colour key: magenta pixels are neither drawn nor hit.
    const QBitmap mask = SkinMask(background, kColourKey);
    const QImage m = mask.toImage();
    bool anyKey = false;
    for (int y = 0; y < m.height() && !anyKey; ++y)
        for (int x = 0; x < m.width() && !anyKey; ++x)
            anyKey = m.pixelIndex(x, y) == 0;
    if (anyKey)
        setMask(mask);
    else
        clearMask();
    update();
}

void SkinnedWindow::LoadForm() { RegisterForm(this); }

void SkinnedWindow::Unload()
{
    tmrTransparentForm.stop();
    hide();
    emit unloaded();
    UnloadForm(this);
}

void SkinnedWindow::StartFadeIn(int target, int step)
{
    AlphaTarget = qint16(target);
    AlphaStep = qint16(step);
    Alpha = 0;
    SetFormAlpha(this, 0);
    tmrTransparentForm.start();
}

void SkinnedWindow::closeForm()
{
    AlphaStep = -20;
    tmrTransparentForm.start();
}

void SkinnedWindow::SetInputBlocked(bool blocked)
{
    if (blocked == m_inputBlocked)
        return;
    m_inputBlocked = blocked;
    if (blocked)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool SkinnedWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_inputBlocked && watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == this || isAncestorOf(widget))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SkinnedWindow::SetTopmost(bool topmost)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
}

void SkinnedWindow::MarkClickable(QWidget* child)
{
    if (child)
        child->setProperty(kClickable, true);
}

void SkinnedWindow::MarkFocusRing(QWidget* child)
{
    if (child)
        child->setProperty(kFocusRing, true);
}

bool SkinnedWindow::HasFocusIn(QWidget* child) const
{
    QWidget* focused = QApplication::focusWidget();
    return child && focused && (focused == child || child->isAncestorOf(focused));
}

void SkinnedWindow::RestoreFocus(QWidget* child, bool ringed)
{
    child->setFocus(Qt::OtherFocusReason);
    m_focusByKeyboard = ringed;
    PlaceFocusRing();
}

void SkinnedWindow::SetTabChain(const QList<QWidget*>& order)
{
    m_tabChain.clear();
    for (QWidget* w : order)
        m_tabChain << w;
}

bool SkinnedWindow::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab of every child end here (a page passes the keyboard
    // on once its own last link is behind it), so the window's own order
    // holds whatever order the engine's widgets were made in.
    if (m_tabChain.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const QWidget* focused = QApplication::focusWidget();
    const qsizetype n = m_tabChain.size();
    qsizetype at = -1;
    for (qsizetype i = 0; i < n && at < 0; ++i)
        if (m_tabChain[i] && focused && (focused == m_tabChain[i] || m_tabChain[i]->isAncestorOf(focused)))
            at = i;
    for (qsizetype step = 1; step <= n; ++step) {
        const qsizetype i = at < 0 ? (next ? step - 1 : n - step) : (at + (next ? step : n - step)) % n;
        QWidget* w = m_tabChain[i];
        if (w && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void SkinnedWindow::PlaceFocusRing()
{
    QWidget* ringed = nullptr;
    QWidget* focused = m_focusByKeyboard ? QApplication::focusWidget() : nullptr;
    for (QWidget* w = focused; w && w != this && !ringed; w = w->parentWidget())
        if (w->parentWidget() == this && w->property(kFocusRing).toBool() && w->isVisible())
            ringed = w;
    if (!ringed) {
        if (m_focusRing)
            m_focusRing->hide();
        return;
    }
    if (!m_focusRing)
        m_focusRing = new FocusRingFrame(this);
    static_cast<FocusRingFrame*>(m_focusRing)->Around(ringed->geometry());
}

void SkinnedWindow::SetMouseIconHand()
{
    const QCursor hand = HandCursor();
    for (PictureButton* b : findChildren<PictureButton*>())
        b->setCursor(hand);
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property(kClickable).toBool())
            w->setCursor(hand);
}

void SkinnedWindow::picButtonsResetImage()
{
    for (PictureButton* b : findChildren<PictureButton*>())
        b->SetPicture(0);
}

PictureButton* SkinnedWindow::MakeCloseButton(const QRect& geometry)
{
    if (!imgClose) {
        imgClose = new PictureButton(ExitPicture(0), ExitPicture(1), ExitPicture(2), this);
        imgClose->setObjectName(QStringLiteral("imgClose"));
        imgClose->setToolTip(QStringLiteral("關閉"));
        connect(imgClose, &PictureButton::clicked, this, [this] { imgClose_Click(); });
    }
    m_closeGeometry = geometry;
    imgClose->setGeometry(geometry);
    return imgClose;
}

void SkinnedWindow::KeepCloseButtonInView(const QRect& area)
{
    if (imgClose)
        imgClose->setGeometry(CloseButtonInView(m_closeGeometry, QRect(pos(), size()), area));
}

void SkinnedWindow::FadeOutFinished() { Unload(); }

void SkinnedWindow::FadeInFinished() {}

void SkinnedWindow::imgClose_Click() { closeForm(); }

void SkinnedWindow::DesktopCloseRequest() { imgClose_Click(); }

void SkinnedWindow::closeEvent(QCloseEvent* event)
{
    // Left to Qt, a close request would only hide the window: the main
    // window would never come back, or a caller would wait for ever. The
    // program's own unloading takes the window out of the loaded windows
    // before it closes it, so that close goes through.
    if (LoadedForms().contains(this)) {
        event->ignore();
        DesktopCloseRequest();
        return;
    }
    QWidget::closeEvent(event);
}

void SkinnedWindow::tmrTransparentForm_Timer()
{
    const FadeTickResult r = FadeTick(Alpha, AlphaStep, AlphaTarget);
    Alpha = r.alpha;
    if (!r.timerOn)
        tmrTransparentForm.stop();
    if (r.applyOpacity)
        SetFormAlpha(this, Alpha);
    if (r.fadeInDone) {
        FadeInFinished();
        emit fadeInFinished();
    }
    if (r.fadeOutDone)
        FadeOutFinished();
}

void SkinnedWindow::picBG_MouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window manager moves the window as if its title bar were dragged;
    // without one (a bare X server) the window follows the mouse itself.
    QWindow* handle = windowHandle();
    if (handle && handle->startSystemMove())
        return;
    m_manualDrag = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    grabMouse();
}

void SkinnedWindow::picBG_MouseMove(QMouseEvent*)
{
    if (imgClose)
        imgClose->SetPicture(0);
}

void SkinnedWindow::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    QPainter p(this);
    // Between 1x and 2x (a desktop at 125 %) the 2x art is scaled down.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(0, 0, m_background);
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event)
{
    picBG_MouseDown(event);
    event->accept();
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_manualDrag) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    picBG_MouseMove(event);
    event->accept();
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_manualDrag && event->button() == Qt::LeftButton) {
        m_manualDrag = false;
        releaseMouse();
    }
    event->accept();
}

void SkinnedWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Trace::window(objectName(), QStringLiteral("shown"));
}

void SkinnedWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        Trace::window(objectName(), QStringLiteral("hidden"));
}

void SkinnedWindow::ShowModalAndWait()
{
    // Watched from before it shows, so a window unloaded at once ends the wait too.
    EventWait wait;
    connect(this, &SkinnedWindow::unloaded, wait.context(), [&wait] { wait.end(); });
    connect(this, &QObject::destroyed, wait.context(), [&wait] { wait.end(); });
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    wait.run();
}
