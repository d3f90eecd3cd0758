/*
 * Turns downloaded and total byte counts into a percentage and a bar width in twips, both rounded
 * half to even. Inconsistent counts give no view.
 */
#include "DownloadProgressRule.h"

#include <cfenv>
#include <cmath>

namespace {
// Half to the even neighbour: 2.5 gives 2, 3.5 gives 4.
qint64 RoundHalfEven(double x)
{
    // The caller's rounding mode is saved and restored, because nearbyint rounds under the current
    // mode.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(mode);
    return static_cast<qint64>(r);
}
}

std::optional<DownloadProgressView> DownloadProgressFor(qint64 bytesIn, qint64 totalBytes, int frameWidthTwips)
{
    if (bytesIn < 0 || totalBytes < bytesIn || totalBytes <= 0)
        return std::nullopt;
    DownloadProgressView view;
    view.percent = int(RoundHalfEven(double(bytesIn) / double(totalBytes) * 100.0));
    // 50 of 200 bytes in a 1000-twip frame gives 25 percent and a width of 250. At 200 of 200, the
    // width of 1000 is capped at 970.
    qint64 width = RoundHalfEven(double(bytesIn) * (double(frameWidthTwips) / double(totalBytes)));
    if (width >= frameWidthTwips - 30)
        width = frameWidthTwips - 30;
    view.widthTwips = int(width);
    return view;
}
