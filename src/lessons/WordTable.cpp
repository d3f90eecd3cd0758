/*
 * Builds the example-word table of the current selection as one HTML page. The word key picks the
 * query: the two vowel keys ask for words by letter set and sound. The two consonant keys first
 * look up a sound code for the pair, then ask for every word carrying that code. Each kept record
 * becomes a row holding a speaker link, the word, its transcription drawn as glyphs and its
 * meaning, coloured by its position. The returned row count lets the caller report an empty
 * result.
 */
#include "WordTable.h"

#include "app/AppValues.h"
#include "data/RecordSet.h"
#include "data/SqlTexts.h"
#include "pages/PageFrame.h"
#include "pages/PhoneticHtml.h"
#include "pages/ValueQuoting.h"

#include <optional>

namespace {
// Row colours: even positions are white and odd ones green, the same green as the heading row.
const QString kWhite = QStringLiteral("#FFFFFF");
const QString kGreen = QStringLiteral("#E6F1CD");

QString TableTop()
{
    // The header frame, a scrolling body and the table opening come first. Then follow a
    // four-column instruction row and the green heading row for the columns below.
    const QString nl = Crlf();
    return GetHtmlFrame(QStringLiteral("HEADER"), kWhite) + BodyTagScrolling() + nl + StandardTableOpening()
        + QStringLiteral("     <tr>") + nl
        + QStringLiteral("         <td width='95%' height='28'  colspan='4'>指示：請按下喇叭圖示，耹聽發音。</td>") + nl
        + QStringLiteral("     </tr>") + nl
        + QStringLiteral("     <tr>") + nl
        + QStringLiteral("         <td width='5%' height='28' bgcolor='#E6F1CD'>&nbsp;</td>") + nl
        + QStringLiteral("         <td width='20%' height='28' bgcolor='#E6F1CD'><strong>英文單字</strong></td>") + nl
        + QStringLiteral("         <td width='20%' height='28' bgcolor='#E6F1CD'><strong>KK音標</strong></td>") + nl
        + QStringLiteral("         <td width='35%' height='28' bgcolor='#E6F1CD'><strong>中文字義</strong></td>") + nl
        + QStringLiteral("     </tr>") + nl;
}

// The direct keys select by letter set and sound; the others by sound code.
bool IsDirectKey(const QString& key) { return key == QLatin1String("phsnd1") || key == QLatin1String("phchr1"); }

// The word query of a selection, or nothing when the selection has no words
// to look for (an unknown key, a consonant pair without a sound code).
std::optional<QString> WordQuery(const QString& key, const QString& first, const QString& second)
{
    if (key == QLatin1String("phsnd1"))
        return Sql::VowelWords(first, second);
    // phchr1 comes from list mode 1, where first holds the sound and second the letter set. The
    // pair is swapped into the order phsnd1 passes.
    if (key == QLatin1String("phchr1"))
        return Sql::VowelWords(second, first);
    if (key != QLatin1String("phsnd2") && key != QLatin1String("phchr2"))
        return std::nullopt;
    // The same swap for consonants: phchr2 holds the sound in first.
    const bool bySound = key == QLatin1String("phchr2");
    RecordSet codes(bySound ? Sql::ConsonantSoundCode(second, first) : Sql::ConsonantSoundCode(first, second));
    // Only the first record's code is used. No record, or a null code, means no words.
    if (codes.EndOfData() || codes.IsNull(QStringLiteral("scode")))
        return std::nullopt;
    const QString code = codes.Trimmed(QStringLiteral("scode"));
    // An empty code would match every word of the database.
    if (code.isEmpty())
        return std::nullopt;
    return Sql::WordsWithSoundCode(code);
}
}

QString TransWordsMap(const QString& transcription)
{
    QString out = transcription;
    // For example, "[ti]" becomes "(ti)" before it is drawn as glyphs.
    out.replace(QLatin1Char('['), QLatin1Char('('));
    out.replace(QLatin1Char(']'), QLatin1Char(')'));
    return out;
}

QString WordRowHtml(int position, const QString& word, const QString& glyphHtml, const QString& meaning)
{
    const QString nl = Crlf();
    // Position 0 is white, 1 green, 2 white again.
    const QString colour = position % 2 == 0 ? kWhite : kGreen;
    const QString cell = QStringLiteral("         <td width='%1' height='28' bgcolor='") + colour + QStringLiteral("'>");
    return QStringLiteral("     <tr>") + nl
        + cell.arg(QStringLiteral("5%")) + SpeakerLink(word, SpeakerSize::Small) + QStringLiteral("&nbsp;</td>") + nl
        + cell.arg(QStringLiteral("20%")) + QStringLiteral("<font style='font-family: Arial; font-size: ") + App().PageFontSize
        + QStringLiteral(";'>") + word + QStringLiteral("</font></td>") + nl
        + cell.arg(QStringLiteral("20%")) + glyphHtml + QStringLiteral("</td>") + nl
        + cell.arg(QStringLiteral("35%")) + meaning + QStringLiteral("</td>") + nl
        + QStringLiteral("     </tr>") + nl;
}

WordTable BuildWordTable(const QString& key, const QString& first, const QString& second)
{
    WordTable out;
    out.html = TableTop();
    const QString word = QStringLiteral("word"), phonetic = QStringLiteral("phonetic"), meaning = QStringLiteral("meaning");
    const QString priChar = QStringLiteral("pri_char"), priKk = QStringLiteral("pri_kk");
    const bool direct = IsDirectKey(key);
    // bySound matters only for the direct keys. phchr1 holds the sound in first, so the comparison
    // below swaps its sides.
    const bool bySound = key == QLatin1String("phchr1");

    if (const std::optional<QString> sql = WordQuery(key, first, second)) {
        RecordSet rs(*sql);
        for (; !rs.EndOfData(); rs.MoveNext()) {
            // A word without its text, transcription or meaning ends the table there.
            if (rs.IsNull(word) || rs.IsNull(phonetic) || rs.IsNull(meaning))
                break;
            // Rows of the vowel query are checked again by exact, case-sensitive comparison of
            // pri_char and pri_kk with the selection. Rows of the code query are kept as returned.
            if (direct) {
                const QString letterSet = rs.Trimmed(priChar);
                const QString sound = rs.Trimmed(priKk);
                const bool same = bySound ? (sound == first && letterSet == second) : (letterSet == first && sound == second);
                if (!same)
                    continue;
            }
            const QString glyphs = GetPhoneticHtml(GlyphBase(), TransWordsMap(rs.Trimmed(phonetic)), kSmallGlyphHeight);
            // rows counts only the rows written, so skipped records leave no gap in the
            // alternating colours.
            out.html += WordRowHtml(out.rows, rs.Trimmed(word), glyphs, rs.Trimmed(meaning));
            ++out.rows;
        }
    }

    // The footer is added even when no query ran, leaving a headed, empty table with rows at 0.
    out.html += QStringLiteral("</table>") + Crlf() + GetHtmlFrame(QStringLiteral("FOOTER"), QString());
    return out;
}
