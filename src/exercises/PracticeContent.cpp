/*
 * Builds the SQL texts and summary HTML of the practice additions, reading the content database
 * through RecordSet. An item belongs to its unit when the unit column begins with the item's unit
 * code and its word equals the stored word trimmed. Exercise 3 reads its questions from kk_reco
 * and the others read from jwords. Values are escaped with Sql::Quote before being placed in
 * single quotes.
 */
#include "PracticeContent.h"

#include "ExercisePageParts.h"
#include "data/RecordSet.h"
#include "data/SqlTexts.h"
#include "pages/GlyphNames.h"
#include "pages/PageFrame.h"
#include "pages/PhoneticHtml.h"

using namespace ExercisePageParts;

namespace {
// The unit arrives already escaped: with column unitcode and unit A1 the condition reads unitcode
// like 'A1%', so every code starting with A1 matches.
QString Like(const QString& column, const QString& unit) { return column + QStringLiteral(" like '") + unit + QStringLiteral("%'"); }

QString Quoted(const QString& value) { return QLatin1Char('\'') + Sql::Quote(value) + QLatin1Char('\''); }

// The word as the exercises read it: stored with blanks, asked trimmed.
QString WordIs(const PracticeItem& item) { return QStringLiteral("trim(word) = ") + Quoted(item.item); }

// Items belong to a unit by prefix, as the exercises' own queries match them.
QString UnitPattern(const PracticeItem& item) { return Sql::Quote(item.unit); }
}

namespace PracticeContent {

bool StillInContent(int exercise, const PracticeItem& item)
{
    // Exercise 3's words sit in kk_reco under unitcode; any other exercise is checked against
    // jwords under S_UNIT.
    const QString table = exercise == 3 ? QStringLiteral("kk_reco") : QStringLiteral("jwords");
    const QString column = exercise == 3 ? QStringLiteral("unitcode") : QStringLiteral("S_UNIT");
    RecordSet rs(QStringLiteral("select word from ") + table + QStringLiteral(" where ") + Like(column, UnitPattern(item))
                 + QStringLiteral(" and ") + WordIs(item));
    // False both when the query fails to open and when it returns no row.
    return rs.IsOpen() && !rs.EndOfData();
}

QString PhoneticOf(int exercise, const PracticeItem& item)
{
    if (exercise == 3) {
        RecordSet rs(QStringLiteral("select * from kk_reco where ") + Like(QStringLiteral("unitcode"), UnitPattern(item))
                     + QStringLiteral(" and ") + WordIs(item));
        if (rs.EndOfData())
            return {};
        // The answer column names the option column that holds the right transcription: an answer
        // of 2 reads opt2.
        return rs.Trimmed(QStringLiteral("opt") + rs.Trimmed(QStringLiteral("answer")));
    }
    // Outside exercise 3 the word is looked up across all units, and the first row's transcription
    // is used; no row gives an empty string.
    RecordSet rs(QStringLiteral("select phonetic from jwords where ") + WordIs(item));
    return rs.EndOfData() ? QString() : rs.Trimmed(QStringLiteral("phonetic"));
}

QString UnitTitle(const QString& unitCode)
{
    RecordSet rs(QStringLiteral("select descript from p_unit where unitcode = ") + Quoted(unitCode));
    return rs.EndOfData() ? QString() : rs.Trimmed(QStringLiteral("descript")).remove(QLatin1Char(' '));
}

QString Exercise3RetryQuestions(const QList<PracticeItem>& items)
{
    QStringList any;
    for (const PracticeItem& item : items)
        any << QLatin1Char('(') + Like(QStringLiteral("unitcode"), UnitPattern(item)) + QStringLiteral(" and ") + WordIs(item)
                + QLatin1Char(')');
    // With no items the condition becomes 0, which selects no rows instead of leaving an empty
    // where clause.
    if (any.isEmpty())
        any << QStringLiteral("0");
    return QStringLiteral("select * from kk_reco where ") + any.join(QStringLiteral(" or "));
}

QString SummaryPage(int exercise, const QList<PracticeItem>& missed)
{
    const QString crlf = Crlf();
    QString rows;
    for (const PracticeItem& item : missed) {
        rows += QStringLiteral(" <tr>") + crlf + SpeakerCell(QStringLiteral("  <td width='40' height='40' align='center'>"), item.item)
            + crlf + QStringLiteral("  <td width='140'><font style='font-family: Arial; font-size: 17px; font-weight: bold;'>")
            + item.item.toHtmlEscaped() + QStringLiteral("</font></td>") + crlf + QStringLiteral("  <td>")
            + GetPhoneticHtml(GlyphBase(), PhoneticOf(exercise, item), kSmallGlyphHeight) + QStringLiteral("</td>") + crlf
            + QStringLiteral(" </tr>") + crlf;
    }
    QString content;
    // An empty list shows the praise line instead of a table with no rows.
    if (missed.isEmpty())
        content = QStringLiteral("<p style='font-family: sans-serif; font-size: 17px; color: #3DBB8C; text-align: center; "
                                 "margin-top: 70px;'>全部一次就答對了，太棒了！</p>")
            + crlf;
    else
        content = QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='2'>") + crlf + rows
            + QStringLiteral("</table>") + crlf;
    return Page(BodyTagScrolling(), content);
}

}  // namespace PracticeContent
