/*
 * Generates the HTML of exercises 1 to 3 for a unit. Each page is the shared frame around an
 * ItemTable with its own row builder. Exercise 3 also collects each record's answer into script
 * lines during the same pass over the records. It then adds a script whose checkAnswer marks the
 * chosen option and navigates to cmd:ANS:Y or cmd:ANS:N. An empty unit code gives the bare frame
 * without running any query.
 */
#include "ExercisePages.h"

#include "ExercisePageParts.h"
#include "app/AppValues.h"
#include "data/RecordSet.h"
#include "data/SqlTexts.h"
#include "pages/PageFrame.h"
#include "pages/PhoneticHtml.h"

#include <QRegularExpression>

using namespace ExercisePageParts;

namespace {
// Fixed indentation of the generated markup, shared by every row.
const QString kRowStart = QStringLiteral(" <tr>");
const QString kRowEnd = QStringLiteral(" </tr>");
const QString kCellEnd = QStringLiteral("     </td>");

// Fields are trimmed, and a null or absent field becomes an empty string.
QString Field(const RecordSet& rs, const char* name) { return rs.Trimmed(QString::fromLatin1(name)); }

// The item text font; the orange word cell and the meaning cell of exercise 2
// carry two blanks before font-size.
QString TextFont(const QString& text, bool twoBlanks = false)
{
    // twoBlanks only changes the spacing: false gives "Arial; font-size:", true gives "Arial;
    // font-size:".
    return QStringLiteral("         <font style='FONT-FAMILY: Arial;") + (twoBlanks ? QStringLiteral("  ") : QStringLiteral(" "))
        + QStringLiteral("font-size: ") + App().PageFontSize + QStringLiteral(";'>") + text + QStringLiteral("</font>");
}

// Phonetic transcriptions are drawn as glyph images at the small height.
QString Glyphs(const QString& transcription) { return GetPhoneticHtml(GlyphBase(), transcription, kSmallGlyphHeight); }

QString Exercise1Row(int n, const RecordSet& rs)
{
    const QString colour = RowColour(n);
    // The speaker cell is narrower in orange rows.
    const QString width = IsWhiteRow(n) ? QStringLiteral("10%") : QStringLiteral("7%");
    return kRowStart
        + SpeakerCell(QStringLiteral("     <td align='center' width='") + width + QStringLiteral("' bgcolor='") + colour
                          + QStringLiteral("'>"),
                      Field(rs, "mp3"))
        + QStringLiteral("     <td width='50%' height='40' bgcolor='") + colour + QStringLiteral("'>") + TextFont(Field(rs, "data2show1"))
        + kCellEnd + QStringLiteral("     <td width='40%' bgcolor='") + colour + QStringLiteral("'>") + Glyphs(Field(rs, "data2show2"))
        + kCellEnd + kRowEnd;
}

QString Exercise2Row(int n, const RecordSet& rs)
{
    const QString colour = RowColour(n);
    const QString word = Field(rs, "word");
    const QString cellOpening = QStringLiteral("     <td width='31%' bgcolor='") + colour + QStringLiteral("'>");
    // On orange rows the word cell uses the two-blank font, and the meaning cell always does.
    return kRowStart
        + SpeakerCell(QStringLiteral("     <td height='40' align='center' width='7%' bgcolor='") + colour
                          + QStringLiteral("'>"),
                      word)
        + cellOpening + TextFont(word, !IsWhiteRow(n)) + kCellEnd + cellOpening + Glyphs(Field(rs, "phonetic")) + kCellEnd + cellOpening
        + TextFont(Field(rs, "meaning"), true) + kCellEnd + kRowEnd;
}

QString Exercise3Row(int n, const RecordSet& rs)
{
    const QString colour = RowColour(n);
    const QString word = Field(rs, "word");
    // Questions are numbered from 1: record n = 0 is question 1, and the same number indexes
    // tmpWord and the optfield ids.
    const QString question = QString::number(n + 1);
    QString row = kRowStart
        + SpeakerCell(QStringLiteral("     <td height='40' align='center' width='10%' bgcolor='") + colour
                          + QStringLiteral("'>"),
                      word)
        + QStringLiteral("     <td width='30%' bgcolor='") + colour + QStringLiteral("'>") + TextFont(word) + kCellEnd;
    // The four options share one radio name built from the word, which groups them; the option
    // with k = 2 of question 1 calls checkAnswer(1,2).
    for (int k = 1; k <= 4; ++k) {
        const QString option = QString::number(k);
        row += QStringLiteral("     <td width='2%' bgcolor='") + colour + QStringLiteral("'>")
            + QStringLiteral("        <input type='radio' name='opt_") + Attribute(word) + QStringLiteral("' id='opt_") + Attribute(word)
            + QLatin1Char('_') + option + QStringLiteral("' onclick=\"javascript:checkAnswer(") + question + QLatin1Char(',') + option
            + QStringLiteral(");\">") + kCellEnd;
        // The empty font with id optfield_q_k is where checkAnswer writes the right or wrong
        // picture; for example the third option of the second record is optfield_2_3.
        row += QStringLiteral("     <td width='13%' bgcolor='") + colour + QStringLiteral("'><font id='optfield_") + question
            + QLatin1Char('_') + option + QStringLiteral("'></font>") + Glyphs(rs.Trimmed(QStringLiteral("opt") + option))
            + kCellEnd;
    }
    return row + kRowEnd;
}

// The answer goes into the script as a bare number. Anything else would be
// script text, so it is written as a quoted string instead: the script stays
// valid and no option matches it.
QString AnswerValue(const QString& answer)
{
    // For example, "3" is written as 3, while "3a" is written as '3a', which never equals an
    // option number from 1 to 4.
    static const QRegularExpression bareNumber(QStringLiteral("^[0-9]+$"));
    if (bareNumber.match(answer).hasMatch())
        return answer;
    // JsString escapes the text for a single-quoted script string.
    return QLatin1Char('\'') + JsString(answer) + QLatin1Char('\'');
}

// The judging script after the table, with one answer line per question
// (each ending in CR LF, and one more line end after them).
QString Exercise3Script(const QString& answerLines)
{
    const auto mark = [](const char* picture) {
        return QStringLiteral("\"<img src='") + PictureUrl(QString::fromLatin1(picture)) + QStringLiteral("'>\"");
    };
    const QStringList lines = {
        QStringLiteral("<script type='text/JavaScript'>"),
        QStringLiteral("<!--"),
        QStringLiteral(" var tmpWord = new Array(300);"),
        answerLines,
        QStringLiteral(" function checkAnswer(pIndex,pAns)"),
        QStringLiteral(" {"),
        QStringLiteral("     var thisField = 'optfield_' + pIndex + '_' + pAns;"),
        QStringLiteral("     if (tmpWord[pIndex] == pAns)"),
        QStringLiteral("     {"),
        QStringLiteral("         document.getElementById(thisField).innerHTML = ") + mark("ans_ok.gif") + QStringLiteral(";"),
        QStringLiteral("         location.href='cmd:ANS:Y';"),
        QStringLiteral("     }"),
        QStringLiteral("     else"),
        QStringLiteral("     {"),
        QStringLiteral("         document.getElementById(thisField).innerHTML = ") + mark("ans_err.gif") + QStringLiteral(";"),
        QStringLiteral("         location.href='cmd:ANS:N';"),
        QStringLiteral("     }"),
        QStringLiteral(" }"),
        QStringLiteral("//-->"),
        QStringLiteral("</script>"),
    };
    // The line end after the last element closes the script tag's line.
    return lines.join(Crlf()) + Crlf();
}
}

QString Exercise1Page(const QString& unitCode)
{
    // An empty unit code gives the frame with empty content and runs no query.
    if (unitCode.isEmpty())
        return Page(BodyTagScrolling(), QString());
    return Page(BodyTagScrolling(), ItemTable(Sql::BeginnerItems(unitCode), Exercise1Row));
}

QString Exercise2Page(const QString& unitCode)
{
    if (unitCode.isEmpty())
        return Page(BodyTagScrolling(), QString());
    return Page(BodyTagScrolling(), ItemTable(Sql::Exercise2Words(unitCode), Exercise2Row));
}

QString Exercise3Page(const QString& unitCode)
{
    if (unitCode.isEmpty())
        return Page(BodyTagScrolling(), QString());
    // The exercise 3 page is built from the SQL text, so Exercise3PageOf can also be called with
    // any questions query.
    return Exercise3PageOf(Sql::Exercise3Questions(unitCode));
}

QString Exercise3PageOf(const QString& questionsSql)
{
    QString answerLines;
    // Answer lines are collected as a side effect of row building, so they follow the same record
    // order and numbering as the table; answerLines is complete only once ItemTable returns,
    // before the script is built.
    const QString table = ItemTable(questionsSql, [&answerLines](int n, const RecordSet& rs) {
        // A first record whose answer is 2 adds the line "tmpWord[1] = 2;" followed by CR LF.
        answerLines += QStringLiteral("tmpWord[") + QString::number(n + 1) + QStringLiteral("] = ") + AnswerValue(Field(rs, "answer"))
            + QStringLiteral(";") + Crlf();
        return Exercise3Row(n, rs);
    });
    return Page(BodyTagScrolling(), table + Exercise3Script(answerLines));
}
