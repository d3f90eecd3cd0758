/*
 * Builds a skinned progress bar from stacked labels: the widget shows the frame, a track label
 * sits one pixel inside it, an optional fill label grows from the left, and an optional highlight
 * label, a child of the fill or the track, is stepped along by a 30 ms timer. Widths are kept in
 * twips and turned into pixels by Twips() only when geometry is set.
 */
#include "SkinProgressBar.h"

#include "MessageCatalogue.h"
#include "SkinPictures.h"
#include "SkinnedWindow.h"

#include <algorithm>

SkinProgressBar::SkinProgressBar(QWidget* parent, const QRect& frame, Highlight highlight) : QLabel(parent)
{
    setObjectName(QStringLiteral("picProgress"));
    setGeometry(frame);
    setPixmap(SkinPicture(QStringLiteral("progress/frame")));
    const QRect inner(1, 1, frame.width() - 2, frame.height() - 2);
    m_track = new QLabel(this);
    m_track->setGeometry(inner);
    m_track->setPixmap(SkinPicture(QStringLiteral("progress/track")));
    QLabel* flashOver = m_track;
    if (highlight == Highlight::OverTrack) {
        m_track->setObjectName(QStringLiteral("picProgressInner"));
    } else {
        m_fill = new QLabel(this);
        m_fill->setObjectName(QStringLiteral("picProgressInner"));
        m_fill->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_fill->setPixmap(SkinPicture(QStringLiteral("progress/fill")));
        flashOver = m_fill;
        setFillTwips(0);
    }
    if (highlight == Highlight::None)
        return;
    // As a child of the fill (or track), the highlight is clipped to that label, so inside a fill
    // it never shows past the filled part.
    imgProgressFlash = new QLabel(flashOver);
    imgProgressFlash->setObjectName(QStringLiteral("imgProgressFlash"));
    imgProgressFlash->setPixmap(SkinPicture(QStringLiteral("progress/flash")));
    imgProgressFlash->setGeometry(0, 0, Twips(kHighlightWidthTwips), inner.height());
    tmrProgressFlash.setInterval(30);
    connect(&tmrProgressFlash, &QTimer::timeout, this, &SkinProgressBar::tmrProgressFlash_Timer);
}

void SkinProgressBar::setFillTwips(int twips)
{
    m_fillTwips = twips;
    if (m_fill)
        m_fill->setGeometry(1, 1, Twips(twips), height() - 2);
}

void SkinProgressBar::setFillPercent(int percent)
{
    // For a 352-pixel frame at 50 percent: 350 * 15 * 50 / 100 = 2625 twips, which Twips() turns
    // back into 175 pixels.
    setFillTwips((width() - 2) * kTwipsPerPixel * std::clamp(percent, 0, 100) / 100);
}

void SkinProgressBar::moveHighlight(int leftTwips)
{
    m_flashLeftTwips = leftTwips;
    if (imgProgressFlash)
        imgProgressFlash->move(Twips(leftTwips), 0);
}

void SkinProgressBar::tmrProgressFlash_Timer()
{
    moveHighlight(NextProgressFlashLeft(m_flashLeftTwips, kHighlightWidthTwips, kWidthTwips));
}
