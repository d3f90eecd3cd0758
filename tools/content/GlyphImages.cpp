/*
 * Renders the symbol of each single-character glyph code into transparent GIF images at two
 * heights, one folder per height, all in one font. For each height the font is sized from its own
 * line metrics, confirmed to be the family asked for, and required to cover every symbol; any
 * failure stops with an error naming the font.
 */
#include "GlyphImages.h"

#include "GifWriter.h"
#include "app/DataFolderLayout.h"
#include "pages/GlyphNames.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

const QColor kInk(0x1a, 0x1a, 0x1a);

QImage RenderGlyph(const QString& symbol, int height, const QFont& font)
{
    const QFontMetricsF fm(font);
    const QRectF ink = fm.tightBoundingRect(symbol);
    const double advance = fm.horizontalAdvance(symbol);
    // The width covers both the advance and any ink beyond it on either side, so overhanging
    // glyphs are not clipped; left is zero or negative and shifts the pen right.
    const double left = std::min(0.0, ink.left());
    const double right = std::max(advance, ink.right());
    // Padding grows with height: 1 px below 48, 2 px from 48 to 71.
    const int pad = std::max(1, height / 24);
    const int width = int(std::ceil(right - left)) + 2 * pad;
    // The same baseline for every glyph of the set: the font's line box
    // centred in the image height.
    const double baseline = (height - (fm.ascent() + fm.descent())) / 2.0 + fm.ascent();

    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(pad - left, baseline), symbol);
    p.end();
    return img;
}

} // namespace

QString DefaultGlyphFont() { return QStringLiteral("DejaVu Sans"); }

bool WriteGlyphImages(const QList<KeyedLine>& glyphs, const QString& symbolDir, const QString& fontFamily,
                      QString* error)
{
    const struct {
        QLatin1String folder;
        int height;
    } sets[] = {{DataFolderLayout::kLargeGlyphs, kLargeGlyphHeight}, {DataFolderLayout::kSmallGlyphs, kSmallGlyphHeight}};
    for (const auto& set : sets) {
        QFont font(fontFamily);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
        // A pixel size that leaves the tallest glyphs (brackets) a margin.
        const QFontMetricsF unit([&] {
            QFont f = font;
            f.setPixelSize(100);
            return f;
        }());
        // Metrics at 100 px give the line box per 100 px; height 48 with a box of 116 gives int(48
        // * 100 / 116 * 0.92) = 38 px.
        font.setPixelSize(int(set.height * 100 / (unit.ascent() + unit.descent()) * 0.92));
        // When the family is not installed, Qt resolves the font to another family; comparing the
        // resolved name catches that.
        if (QFontInfo(font).family().compare(fontFamily, Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("font \"%1\" is not installed (found \"%2\")")
                         .arg(fontFamily, QFontInfo(font).family());
            return false;
        }
        const QFontMetricsF fm(font);
        const QString dir = QDir(symbolDir).filePath(set.folder);
        if (!QDir().mkpath(dir)) {
            *error = QStringLiteral("cannot create %1").arg(dir);
            return false;
        }
        for (const KeyedLine& g : glyphs) {
            // Codes longer than one character and empty symbols get no image.
            if (g.key.size() != 1 || g.value.isEmpty())
                continue;
            for (char32_t cp : g.value.toUcs4()) {
                // Font merging is off, so no other font can supply a code point this one lacks.
                if (!fm.inFontUcs4(cp)) {
                    *error = QStringLiteral("font \"%1\" has no glyph for \"%2\" (code %3)")
                                 .arg(fontFamily, g.value, g.key);
                    return false;
                }
            }
            const QString path = QDir(dir).filePath(GlyphName(g.key.at(0)) + QStringLiteral(".gif"));
            if (!WriteInkGif(RenderGlyph(g.value, set.height, font), kInk, path, error))
                return false;
        }
    }
    return true;
}
