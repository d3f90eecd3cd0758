#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

// Where windows go on the learner's screen, as pure rules on rectangles in
// device-independent pixels. The area is the screen's available area (the
// screen less the desktop's panels).

// A window centred in the area. One larger than the area keeps its top-left
// corner inside it, so its header (and the way to drag it) stays reachable.
QPoint CentredTopLeft(const QSize& window, const QRect& area);

// Where a window's close button goes when the window lies at `window`
// (global): where its layout puts it (`button`, relative to the window) when
// that is on screen; otherwise moved into the part of the window inside the
// area, keeping its distance from the window's edges, so a window larger
// than the screen still has a way out.
QRect CloseButtonInView(const QRect& button, const QRect& window, const QRect& area);
