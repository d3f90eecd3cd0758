#pragma once
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

// One picture of the skin: its resource name ("main/background") and how to draw it.
struct SkinArtItem {
    QString name;
    std::function<QImage()> draw;
    bool scalable = true;  // also drawn at 2x for scaled desktops
};

QList<SkinArtItem> AllSkinArt();

// Pixels per unit of what the items draw from now on (1 or 2); the pictures
// keep their size in units and carry the scale as their device pixel ratio.
void SetSkinArtScale(qreal scale);

// A see-through picture drawn at a larger scale, with exactly the base
// picture's see-through pixels (each grown to a block): the window's mask is
// made from the base picture, so no key-coloured fringe may show inside it
// and no drawn pixel may fall outside it.
QImage KeyLikeBase(const QImage& base, const QImage& scaled);

// The program's icon for desktop menus, size x size pixels, on a clear background.
QImage ProgramIcon(int size);

// The art needs a real CJK font for its Traditional Chinese text and a font
// with phonetic symbols; without them it would silently draw boxes.
bool SkinFontsAvailable(QString* missing);
