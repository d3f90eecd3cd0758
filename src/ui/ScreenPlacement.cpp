/*
 * Pure rectangle arithmetic for placing windows and close buttons; neither function keeps any
 * state.
 */
#include "ScreenPlacement.h"

#include <QtGlobal>

QPoint CentredTopLeft(const QSize& window, const QRect& area)
{
    const int left = area.left() + (area.width() - window.width()) / 2;
    const int top = area.top() + (area.height() - window.height()) / 2;
    // A 1200-wide window in an area at 0 that is 1000 wide gets left -100, which is clamped to 0.
    return QPoint(qMax(left, area.left()), qMax(top, area.top()));
}

QRect CloseButtonInView(const QRect& button, const QRect& window, const QRect& area)
{
    // The window's on-screen part, in window coordinates, so it compares directly with the button.
    const QRect visible = (window & area).translated(-window.topLeft());
    if (visible.isEmpty() || visible.contains(button))
        return button;
    const int rightMargin = window.width() - (button.x() + button.width());
    const int bottomMargin = window.height() - (button.y() + button.height());
    int x = button.x();
    int y = button.y();
    if (button.right() > visible.right())
        x = visible.x() + visible.width() - rightMargin - button.width();
    if (button.bottom() > visible.bottom())
        y = visible.y() + visible.height() - bottomMargin - button.height();
    // The clamps keep the whole button inside the visible part even where keeping its margins
    // would not.
    x = qBound(visible.x(), x, visible.x() + visible.width() - button.width());
    y = qBound(visible.y(), y, visible.y() + visible.height() - button.height());
    return QRect(QPoint(x, y), button.size());
}
