/*
 * Shows one of three pixmaps according to the mouse. m_index chooses the picture, and m_pressed
 * records a left press so that leaving keeps the pressed look until release. m_hoverLocked
 * suppresses the hover picture and the hovered signal. A left release inside the button, or Enter,
 * Return or Space, emits clicked. The focus ring is painted only when Tab or Backtab brought the
 * focus.
 */
#include "PictureButton.h"

#include "SharedPictures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// Saves and restores the painter, so the caller's pen, brush and hints are unchanged afterwards.
void DrawFocusRing(QPainter& p, const QRectF& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 122, 0), 2));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
    p.setPen(QPen(Qt::white, 1));
    p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
    p.restore();
}

PictureButton::PictureButton(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed, QWidget* parent)
    : PictureButton(parent)
{
    SetPictures(normal, hover, pressed);
    // Device-independent size, so 2x art takes the same window size as 1x art.
    resize(normal.deviceIndependentSize().toSize());
}

PictureButton::PictureButton(QWidget* parent)
    : QWidget(parent)
{
    setCursor(HandCursor());
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    // Tab focus only: a mouse click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::SetPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed)
{
    m_pictures[0] = normal;
    m_pictures[1] = hover;
    m_pictures[2] = pressed;
    update();
}

void PictureButton::SetPicture(int index)
{
    // Out-of-range indexes are clamped to 0..2, and an unchanged index skips the repaint.
    index = qBound(0, index, 2);
    if (index == m_index)
        return;
    m_index = index;
    update();
}

QSize PictureButton::sizeHint() const { return m_pictures[0].deviceIndependentSize().toSize(); }

void PictureButton::paintEvent(QPaintEvent*)
{
    const QPixmap& pm = m_pictures[m_index];
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize units = pm.deviceIndependentSize().toSize();
    if (pm.isNull()) {
        // Nothing drawn but the ring.
    } else if (units == size()) {
        p.drawPixmap(0, 0, pm);
    } else {
        // A picture of another size is fitted in, centred, keeping its proportions.
        const QSize fitted = units.scaled(size(), Qt::KeepAspectRatio);
        // Example: a 48x48 picture in a 32x25 button is scaled to 25x25 and drawn at (3, 0).
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawPixmap(target, pm);
    }
    if (hasFocus() && m_focusByKeyboard)
        DrawFocusRing(p, QRectF(rect()));
}

void PictureButton::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Auto-repeat is ignored, so holding the key down clicks only once.
        if (!e->isAutoRepeat())
            emit clicked();
        e->accept();
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

void PictureButton::focusInEvent(QFocusEvent* e)
{
    // Only the keyboard's way here is ringed: a window that opens with its
    // first button focused shows it as drawn.
    m_focusByKeyboard = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(e);
    update();
}

void PictureButton::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
}

void PictureButton::enterEvent(QEnterEvent*)
{
    if (!m_pressed && !m_hoverLocked) {
        emit hovered();
        SetPicture(1);
    }
}

void PictureButton::leaveEvent(QEvent*)
{
    // While pressed, the pressed picture stays until release.
    if (!m_pressed)
        SetPicture(0);
}

void PictureButton::mouseMoveEvent(QMouseEvent* e)
{
    // Hovered is emitted only on the switch to picture 1, so further moves over the button emit
    // nothing more.
    if (m_pressed || m_hoverLocked || m_index == 1) {
        e->accept();
        return;
    }
    emit hovered();
    SetPicture(1);
}

void PictureButton::mousePressEvent(QMouseEvent* e)
{
    // Other buttons are accepted and ignored, so they do not reach the parent.
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    m_pressed = true;
    SetPicture(2);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e)
{
    // A release with no left press on this button before it does nothing.
    if (e->button() != Qt::LeftButton || !m_pressed) {
        e->accept();
        return;
    }
    m_pressed = false;
    SetPicture(0);
    // The picture resets either way; only a release inside the button clicks it.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
}
