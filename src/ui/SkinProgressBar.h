#pragma once
#include <QLabel>
#include <QTimer>

// The skinned progress bar of the small windows (message, download, updater):
// a frame around a track, a fill that grows from the left, and a highlight
// that travels along while work goes on. The frame is the widget itself,
// named picProgress; the fill is picProgressInner (the track where there is
// no fill) and the highlight imgProgressFlash, as the windows name them.
class SkinProgressBar : public QLabel {
    Q_OBJECT
public:
    // Where the highlight travels: along the whole track (work of unknown
    // length, the please-wait box) or inside the fill only (a download).
    enum class Highlight { OverTrack, InFill, None };
    static constexpr int kWidthTwips = 5250;
    static constexpr int kHighlightWidthTwips = 1215;

    SkinProgressBar(QWidget* parent, const QRect& frame, Highlight highlight);

    // The fill's width in twips from the left of the track; 0 shows none.
    void setFillTwips(int twips);
    int fillTwips() const { return m_fillTwips; }
    // The fill for a share of the whole, 0 to 100.
    void setFillPercent(int percent);

    // The highlight moves one step every 30 ms from where it is.
    void startHighlight() { tmrProgressFlash.start(); }
    void stopHighlight() { tmrProgressFlash.stop(); }
    void moveHighlight(int leftTwips);
    int highlightLeftTwips() const { return m_flashLeftTwips; }

private:
    void tmrProgressFlash_Timer();

    QLabel* m_track = nullptr;
    QLabel* m_fill = nullptr;
    QLabel* imgProgressFlash = nullptr;
    QTimer tmrProgressFlash;
    int m_fillTwips = 0;
    int m_flashLeftTwips = 0;
};
