#pragma once
#include <QLatin1String>

// The names inside the data folder. The program reads the folder by them and
// the content builder writes it by them, so the two cannot drift apart.
namespace DataFolderLayout {
// The content database (SQLite, or a Jet file imported beside it).
inline constexpr QLatin1String kDatabase("vrnbase.mdb");
// One line: the content version the folder was built as.
inline constexpr QLatin1String kVersion("vrndata.ver");
// The learner's settings, kept across content updates.
inline constexpr QLatin1String kSettings("setup.set");
// Rule pages (.xtm) and their style sheet (css/rulestyle.css).
inline constexpr QLatin1String kRulePages("xtm");
inline constexpr QLatin1String kRuleStyleFolder("css");
inline constexpr QLatin1String kRuleStyle("rulestyle.css");
inline constexpr QLatin1String kRulePageExtension(".xtm");
// Recordings (.xp3).
inline constexpr QLatin1String kRecordings("xp3");
inline constexpr QLatin1String kRecordingExtension(".xp3");
// Phonetic glyph images: symbol/font_b (large) and symbol/font_s (small).
inline constexpr QLatin1String kGlyphs("symbol");
inline constexpr QLatin1String kLargeGlyphs("font_b");
inline constexpr QLatin1String kSmallGlyphs("font_s");
// Page icons.
inline constexpr QLatin1String kPictures("pic");
}
