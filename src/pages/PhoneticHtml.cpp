/*
 * Turns transcription characters into glyph image tags. GetPhoneticHtml renders a whole string,
 * while ReplacePhoneticInHtml finds parenthesised transcriptions inside other text and replaces
 * only those. Both choose the glyph folder from the height and write the height into every tag,
 * and a space becomes two non-breaking spaces.
 */
#include "PhoneticHtml.h"

#include "GlyphNames.h"
#include "app/AppValues.h"
#include "app/DataFolderLayout.h"

QString GlyphBase()
{
    return DataFolderUrl() + QLatin1Char('/') + DataFolderLayout::kGlyphs + QLatin1Char('/');
}

namespace {
QString glyphFolder(const QString& glyphBase, qint16 height)
{
    // Heights below 30 use the small glyphs: 27 gives the small folder and 48 the large one. The
    // folder is followed by a backslash, not '/'.
    return glyphBase + (height < 30 ? DataFolderLayout::kSmallGlyphs : DataFolderLayout::kLargeGlyphs) + QLatin1Char('\\');
}

QString imageTag(const QString& folder, const QString& glyph, const QString& height)
{
    return QStringLiteral("<img src='") + folder + glyph + QStringLiteral(".gif' height='") + height + QStringLiteral("'>");
}

const QString kSpaceFiller = QStringLiteral("&nbsp;&nbsp;");

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool isMark(QChar c)
{
    return c == u'5' || c == u'7' || c == u'9' || c == u':';
}
}

QString GetPhoneticHtml(const QString& glyphBase, const QString& transcription, qint16 height)
{
    const QString folder = glyphFolder(glyphBase, height);
    const QString h = QString::number(height);
    QString out;
    for (const QChar c : transcription) {
        if (c == u' ')
            out += kSpaceFiller;
        else
            out += imageTag(folder, GlyphName(c), h);
    }
    return out;
}

QString ReplacePhoneticInHtml(const QString& glyphBase, const QString& text, qint16 height)
{
    const QString folder = glyphFolder(glyphBase, height);
    const QString h = QString::number(height);
    const qsizetype n = text.size();
    QString out;
    out.reserve(n * 2);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // The opening "(" counts only if its next character is a mark or a letter and the one
        // after is ")", a mark or a letter: "(ab)" and "(a)" are converted, while "(1)" and a "("
        // at the end of the text are copied as they are.
        const bool nextQualifies = i + 1 < n && (isMark(text.at(i + 1)) || isAsciiLetter(text.at(i + 1)));
        const bool afterQualifies = i + 2 < n
            && (text.at(i + 2) == u')' || isMark(text.at(i + 2)) || isAsciiLetter(text.at(i + 2)));
        if (c != u'(' || !nextQualifies || !afterQualifies) {
            out += c;
            ++i;
            continue;
        }
        out += imageTag(folder, QStringLiteral("left"), h);
        // j scans to the closing ")"; the glyphs in between are emitted one by one.
        qsizetype j = i + 1;
        for (; j < n; ++j) {
            const QChar g = text.at(j);
            if (g == u')') {
                out += imageTag(folder, QStringLiteral("right"), h);
                break;
            }
            if (g == u' ') {
                out += kSpaceFiller;
                continue;
            }
            // Inside a transcription a second "(" is not the opening glyph
            // but a file of its own name.
            const QString glyph = g == u'(' ? QString(g) : GlyphName(g);
            // Only the inner glyphs get this padded span; the left and right brackets are plain
            // image tags.
            out += QStringLiteral("<span height='27' style='padding-top:10px;'>") + imageTag(folder, glyph, h)
                + QStringLiteral("</span>");
        }
        // Without a closing ")" the rest of the text has been drawn as glyphs
        // already; copying it again as text would show it twice.
        i = j + 1;
    }
    return out;
}
