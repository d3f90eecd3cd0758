#pragma once
#include <QChar>
#include <QString>

// The glyph image name of one transcription character (case-sensitive):
// "(" left, ")" right, "5" first, "7"/"9" second, ":" long, "b_X" for a
// capital letter, "s_x" for a small one, any other character itself.
QString GlyphName(QChar c);

// The two glyph sets the content carries and the pages draw: the small one
// (font_s) inside text, the large one (font_b) in the sound list and the
// spelling exercise. A page asks for a height; below 30 it gets font_s.
constexpr qint16 kSmallGlyphHeight = 27;
constexpr qint16 kLargeGlyphHeight = 48;
