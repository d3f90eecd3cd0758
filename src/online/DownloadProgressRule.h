#pragma once
#include <QtGlobal>
#include <optional>

// What the download window shows for a progress report: the percentage and
// the width of the filled part of a bar frameWidth twips wide. Both are
// rounded half to even; the filled part stops 30 twips (2 pixels) short of
// the frame. nullopt for a report that shows nothing (a negative count, more
// bytes than the total, or no total).
struct DownloadProgressView {
    int percent = 0;
    int widthTwips = 0;
};
std::optional<DownloadProgressView> DownloadProgressFor(qint64 bytesIn, qint64 totalBytes, int frameWidthTwips);
