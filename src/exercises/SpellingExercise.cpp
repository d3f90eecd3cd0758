/*
 * Builds the page of exercise 4 (listen and spell) and picks the word it asks.
 * SpellingWordSequence reads a unit's words in query order, and ReadSpellingWord finds the current
 * word in such a list, loads its transcriptions and names the word after it. SpellingPage turns
 * that SpellingWord into HTML: the speaker, the answer field, the answer and next buttons, three
 * hint rows, and an inline script that judges the typed answer in the page itself. The page
 * reports back only by navigating to "cmd:" addresses: ANS:Y with the unit and next word after a
 * right answer, ANS:R after the last word, ANS:N after a wrong answer, and NEXT from the next
 * button.
 */
#include "SpellingExercise.h"

#include "ExercisePageParts.h"
#include "data/RecordSet.h"
#include "data/SqlTexts.h"
#include "pages/PageFrame.h"
#include "pages/PhoneticHtml.h"

using namespace ExercisePageParts;

namespace {
// Opening of every visible row; its blue Arial font is inherited by the text of the cells inside
// it.
const QString kRowStyle = QStringLiteral(" <tr style='font-family: Arial; font-size: 15px; color:#0000FF'>");
// A blank 15-pixel row spanning both columns, used above and below the answer rows.
const QString kSpacerRow = QStringLiteral(" <tr><td width='100%' colspan='2' height='15'></td></tr>");
const QString kButtonCell = QStringLiteral("<td width='75%' align='right' style='padding-right:60px;'>");
const QString kEmptyButtonRowCell = QStringLiteral("<td width='25%' align='center' height='50'></td>");

// A mouse handler that swaps the image's picture.
QString Swap(const QString& picture)
{
    // The result carries its own double quotes, so callers write it straight after onmouseout= and
    // the other handler names.
    return QStringLiteral("\"javascript:this.src='") + PictureUrl(picture) + QStringLiteral("';\"");
}

// The picture of a button with its normal, hover and pressed states, as the
// answer, next and hint buttons carry them.
QString ButtonImage(const QString& stem, const QString& name)
{
    // The three pictures come from the stem: "hint" gives hint_normal.jpg, hint_over.jpg and
    // hint_click.jpg. Mouse-out and mouse-up both go back to the normal picture, and an empty name
    // leaves the name attribute out, as for the next button.
    const QString normal = stem + QStringLiteral("_normal.jpg");
    return QStringLiteral("<img src='") + PictureUrl(normal) + QStringLiteral("' border='0'")
        + (name.isEmpty() ? QString() : QStringLiteral(" name='") + name + QLatin1Char('\'')) + QStringLiteral(" onmouseout=")
        + Swap(normal) + QStringLiteral(" onmouseover=") + Swap(stem + QStringLiteral("_over.jpg")) + QStringLiteral(" onmousedown=")
        + Swap(stem + QStringLiteral("_click.jpg")) + QStringLiteral(" onmouseup=") + Swap(normal) + QLatin1Char('>');
}

QString SpeakerButton(const QString& word)
{
    // Closes the cell that Layout opens just before the speaker.
    return SpeakerLink(word, SpeakerSize::Large) + QStringLiteral("</td>");
}

// tmpWordIndex starts at 1, so the first press of the letter hint shows one letter. For "cake" the
// presses show "c", "ca", "cak", "cake", and then "cake" again, because the index stops growing at
// the word's length. Hint type '1' toggles a hidden element on and off, and every hint press
// returns the focus to the answer field. checkAnswer compares the field with the word exactly, so
// case and blanks count. The word and the next word go through JsString because they sit inside
// single-quoted script strings. Enter (key 13) runs the check instead of reaching the field.
QString Script(const QString& unitCode, const SpellingWord& shown)
{
    const QStringList lines = {
        QStringLiteral("<script type='text/JavaScript'>"),
        QStringLiteral("<!--"),
        QStringLiteral(" var tmpWordIndex = 1;"),
        QStringLiteral(" var tmpWord = '") + JsString(shown.word) + QStringLiteral("';"),
        QStringLiteral(" function hintTextShow(pType,pObj)"),
        QStringLiteral(" {"),
        QStringLiteral("     if (pType == '1')"),
        QStringLiteral("     {"),
        QStringLiteral("         if (document.getElementById(pObj).style.display == 'none')"),
        QStringLiteral("         {"),
        QStringLiteral("             document.getElementById(pObj).style.display = 'inline';"),
        QStringLiteral("         }"),
        QStringLiteral("         else"),
        QStringLiteral("         {"),
        QStringLiteral("             document.getElementById(pObj).style.display = 'none';"),
        QStringLiteral("         }"),
        QStringLiteral("     }"),
        QStringLiteral("     if (pType == '2')"),
        QStringLiteral("     {"),
        QStringLiteral("         document.getElementById(pObj).innerHTML = tmpWord.substring(0, tmpWordIndex);"),
        QStringLiteral("         if (tmpWordIndex < tmpWord.length)"),
        QStringLiteral("         {"),
        QStringLiteral("             tmpWordIndex = tmpWordIndex + 1;"),
        QStringLiteral("         }"),
        QStringLiteral("     }"),
        QStringLiteral("     document.getElementById('inputword').focus();"),
        QStringLiteral(" }"),
        QStringLiteral(" function checkAnswer()"),
        QStringLiteral(" {"),
        QStringLiteral("     var nextId = '") + JsString(shown.nextWord) + QStringLiteral("';"),
        QStringLiteral("     if (document.getElementById('inputword').value == tmpWord)"),
        QStringLiteral("     {"),
        QStringLiteral("         if (nextId != '')"),
        QStringLiteral("         {"),
        QStringLiteral("             location.href='cmd:ANS:Y:") + JsString(unitCode) + QStringLiteral(",' + nextId;"),
        QStringLiteral("         }"),
        QStringLiteral("         else"),
        QStringLiteral("         {"),
        QStringLiteral("             location.href='cmd:ANS:R';"),
        QStringLiteral("         }"),
        QStringLiteral("     }"),
        QStringLiteral("     else"),
        QStringLiteral("     {"),
        QStringLiteral("         location.href='cmd:ANS:N';"),
        QStringLiteral("         document.getElementById('inputword').focus();"),
        QStringLiteral("     }"),
        QStringLiteral(" }"),
        QStringLiteral(" function checkPressKey()"),
        QStringLiteral(" {"),
        QStringLiteral("     if (window.event.keyCode == 13)"),
        QStringLiteral("     {"),
        QStringLiteral("         window.event.keyCode = 0;"),
        QStringLiteral("         checkAnswer();"),
        QStringLiteral("     }"),
        QStringLiteral("     return true;"),
        QStringLiteral(" }"),
        QStringLiteral("//-->"),
        QStringLiteral("</script>"),
    };
    // The trailing CRLF makes the layout that follows start on a line of its own.
    return lines.join(Crlf()) + Crlf();
}

// One row of the hint table: the hint button with its caption, and the
// display cell in which the hint appears.
QString HintRow(const QString& hintLink, const QString& caption, const QString& fontElement)
{
    // The four cells take 45, 5, 45 and 5 percent of the width. The hint link's script names the
    // id of the element inside fontElement, which appears in the bordered box on the right.
    const QString crlf = Crlf();
    return kRowStyle + crlf + QStringLiteral("<td width='45%' height='60' align='left' style='padding-left:20px;'>") + crlf
        + QStringLiteral("<a href=\"") + hintLink + QStringLiteral("\">") + ButtonImage(QStringLiteral("hint"), QStringLiteral("btn3"))
        + QStringLiteral("</a><img src='") + PictureUrl(caption) + QStringLiteral("'></td>") + crlf + QStringLiteral("<td width='5%'></td>")
        + crlf + QStringLiteral("<td width='45%' align='center'>") + crlf
        + QStringLiteral("<table border='1' cellspacing='0' cellpadding='0' width='100%' height='55'>") + crlf + QStringLiteral(" <tr>")
        + crlf + QStringLiteral("<td width='100%' height='100%' align='center' style='color:#0000FF;'>") + fontElement + crlf
        + QStringLiteral("</td>") + crlf + QStringLiteral(" </tr>") + crlf + QStringLiteral("</table>") + crlf + QStringLiteral("</td>")
        + crlf + QStringLiteral("<td width='5%'></td>") + crlf + QStringLiteral(" </tr>") + crlf;
}

// The page has two tables: a green one with the speaker, the answer field and the two buttons,
// then a 120-pixel table with the three hint rows.
QString Layout(const QString& unitCode, const SpellingWord& shown)
{
    const QString crlf = Crlf();
    QString page = QStringLiteral("<div align='center'>") + crlf
        + QStringLiteral("<table border='0' cellspacing='0' cellpadding='0' width='100%' height='80' bgcolor='#D8ECD2'>") + crlf
        + kSpacerRow + crlf;
    // The word to spell: speaker and answer field.
    page += kRowStyle + crlf + QStringLiteral("<td width='25%' align='right' height='70'>") + crlf + SpeakerButton(shown.word) + crlf
        + kButtonCell + crlf
        + QStringLiteral("<input type='text' name='inputword' id='inputword' size='25' value='' style='font-family: Courier New; "
                         "font-size: 15px; font-weight: bold;' onkeypress=\"javascript: return checkPressKey();\"></td>")
        + crlf + QStringLiteral(" </tr>") + crlf;
    // The answer button.
    page += kRowStyle + crlf + kEmptyButtonRowCell + crlf + kButtonCell + crlf + QStringLiteral("<a href=\"javascript:checkAnswer();\">")
        + ButtonImage(QStringLiteral("yes"), QStringLiteral("btnAnswer")) + QStringLiteral("</a>") + crlf + QStringLiteral("     </td>")
        + crlf + QStringLiteral(" </tr>") + crlf;
    // The next button, only while a next word exists.
    page += kRowStyle + crlf + kEmptyButtonRowCell + crlf + kButtonCell + crlf;
    // For the last word the button cell stays empty, while its row still keeps the 50-pixel height
    // of the empty first cell. Attribute is used for the unit and the word because the link sits
    // in a single-quoted href.
    if (!shown.nextWord.isEmpty())
        page += QStringLiteral("<a href='cmd:NEXT:") + Attribute(unitCode) + QLatin1Char(',') + Attribute(shown.nextWord)
            + QStringLiteral("'>") + ButtonImage(QStringLiteral("next"), QString()) + QStringLiteral("</a>") + crlf;
    // The small table with a 25-pixel cell only makes a gap between the answer table and the hint
    // table.
    page += QStringLiteral("     </td>") + crlf + QStringLiteral(" </tr>") + crlf + kSpacerRow + crlf + QStringLiteral("</table>") + crlf
        + QStringLiteral("<table><td height='25'></td></table>") + crlf
        + QStringLiteral("<table border='0' cellspacing='0' cellpadding='0' width='100%' height='120'>") + crlf;
    // Letter hint: the box holds a non-breaking space until the first press writes the word's
    // first letters into f_word.
    page += HintRow(QStringLiteral("javascript:hintTextShow('2','f_word');"), QStringLiteral("ex4_cap1.gif"),
                    QStringLiteral("<font id='f_word' style='font-family: Tahoma, Arial; font-size: 22px; font-weight:bold;'>&nbsp;</font>"));
    // Stress hint: pri_kk in brackets, drawn as phonetic glyphs and hidden until its button
    // toggles it.
    page += HintRow(QStringLiteral("javascript:hintTextShow('1','f_priaccent');"), QStringLiteral("ex4_cap2.gif"),
                    QStringLiteral("<font id='f_priaccent' style='display:none;'>")
                        + GetPhoneticHtml(GlyphBase(), QLatin1Char('(') + shown.priKk + QLatin1Char(')'), kLargeGlyphHeight)
                        + QStringLiteral("</font>"));
    // Transcription hint: the phonetic field drawn as glyphs, shown or hidden by each press.
    page += HintRow(QStringLiteral("javascript:hintTextShow('1','f_phonetic');"), QStringLiteral("ex4_cap3.gif"),
                    QStringLiteral("<font id='f_phonetic' style='display:none;'>") + GetPhoneticHtml(GlyphBase(), shown.phonetic, kLargeGlyphHeight)
                        + QStringLiteral("</font>"));
    page += QStringLiteral("</table>") + crlf;
    return page;
}
}

// Words are trimmed and stop at kMaxSpellingWords even if the query returns more rows. A unit with
// no rows gives an empty list.
QStringList SpellingWordSequence(const QString& unitCode)
{
    QStringList words;
    RecordSet rs(Sql::Exercise4Words(unitCode));
    for (; !rs.EndOfData() && words.size() < kMaxSpellingWords; rs.MoveNext())
        words << rs.Trimmed(QStringLiteral("word"));
    return words;
}

SpellingWord ReadSpellingWord(const QStringList& sequence, const QString& currentWord)
{
    SpellingWord shown;
    // An empty current word means the first word, slot 0. A word that is not in the sequence gives
    // -1 and returns an empty SpellingWord.
    const qsizetype slot = currentWord.isEmpty() ? 0 : sequence.indexOf(currentWord);
    if (slot < 0)
        return shown;
    const QString word = sequence.value(slot);
    RecordSet rs(Sql::WordRow(word));
    if (!rs.EndOfData()) {
        shown.word = rs.Trimmed(QStringLiteral("word"));
        shown.phonetic = rs.Trimmed(QStringLiteral("phonetic"));
        shown.priKk = rs.Trimmed(QStringLiteral("pri_kk"));
    } else {
        // A word stored with blanks around it is not found by its trimmed
        // text; it is still asked, without its transcription hints.
        shown.word = word;
    }
    // value() gives an empty string past the end, so the last word has no next word. With {"cat",
    // "cake"}: "cat" is slot 0 with next "cake", and "cake" is slot 1 with next "".
    shown.nextWord = sequence.value(slot + 1);
    return shown;
}

QString SpellingPage(const QString& unitCode, const SpellingWord& shown)
{
    // Without a unit the page is an empty body, with no script and no layout.
    if (unitCode.isEmpty())
        return Page(BodyTagFixed(), QString());
    // This </div> closes the centred block that Layout opens.
    return Page(BodyTagFixed(), Script(unitCode, shown) + Layout(unitCode, shown) + QStringLiteral("</div>") + Crlf());
}
