/*
 * Checks the HTML of the exercise unit list. UnitListRow renders one clickable table row per unit,
 * and its layout differs by exercise number. UnitListPage wraps the rows of one exercise in the
 * shared header, body, table tags and footer. The row test compares each layout, chosen and
 * unchosen, with literal markup. The page tests read units from the fixture schema and check their
 * order and highlighting.
 */
#include "support/ExerciseFixture.h"
#include "exercises/UnitListPage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {
// Every row starts with this same tr, whose mouse handlers tint the row while the pointer is over
// it and turn it white again when it leaves.
const QString kRowStart = QStringLiteral(
    " <tr onmouseover=\"javascript:this.style.background='#D7EEFF';\" onmouseout=\"javascript:this.style.background='#FFFFFF';\">");
// Closes a td's attributes and opens the font of its visible text; the phonetic cell of exercise 2
// closes with a bare '>' instead.
const QString kFont = QStringLiteral("><font style='font-family:Arial; font-size: 15px;'>");

// Builds the quoted onclick value that navigates to cmd:<code>. The code is pasted unchanged, so
// the apostrophe case passes it already escaped as \' to match the row.
QString Click(const QString& code) { return QStringLiteral("\"javascript:location.href='cmd:") + code + QStringLiteral("';\""); }
}

TEST(UnitList, RowOfEachVariant)
{
    FixtureDataFolder data;
    struct Case {
        int exercise;
        QString code, title;
        bool selected;
        QString want;
    };
    // Worked examples from the expected text. In exercise 1, E5 with "A E I" gives "5.AEI": the
    // code loses its first letter and the title loses its spaces. In exercise 2, the title up to
    // its parenthesised part is text, and that part is drawn as glyphs at size 27. Exercises 3 and
    // 4 split the row into cells of 10% and 90%; exercise 3 adds a spacer row of height 5. With
    // exercise 4, "S0'1" gives the number "0'".
    const Case cases[] = {
        {1, "E5", "A E I", false,
         kRowStart + "     <td width='100%' height='40' align='left' onclick=" + Click("E5") + " style='cursor: pointer;' " + kFont
             + "5.AEI</font>     </td> </tr>\r\n"},
        // The chosen unit's colour shares the cell's one style attribute.
        {1, "E12", "b c", true,
         kRowStart + "     <td width='100%' height='40' align='left' onclick=" + Click("E12")
             + " style='cursor: pointer; background-color: #FFCA95;' " + kFont + "12.bc</font>     </td> </tr>\r\n"},
        {2, "P02", "子音：(tS)", true,
         kRowStart + "     <td width='25%' height='40' align='right' valign='top' onclick=" + Click("P02")
             + " style='cursor: pointer; padding-top:15px; background-color: #FFCA95;' " + kFont + "02.子音：</font>     </td>"
             + "     <td width='75%' height='40' align='left' valign='top' onclick=" + Click("P02")
             + " style='cursor: pointer; padding-top:10px; background-color: #FFCA95;' >" + ReplacePhoneticInHtml(GlyphBase(), "(tS)", 27)
             + "     </td> </tr>\r\n"},
        {2, "P01", "母音：(e)", false,
         kRowStart + "     <td width='25%' height='40' align='right' valign='top' onclick=" + Click("P01")
             + " style='cursor: pointer; padding-top:15px;' " + kFont + "01.母音：</font>     </td>"
             + "     <td width='75%' height='40' align='left' valign='top' onclick=" + Click("P01")
             + " style='cursor: pointer; padding-top:10px;' >" + ReplacePhoneticInHtml(GlyphBase(), "(e)", 27)
             + "     </td> </tr>\r\n"},
        {3, "K01", "kk one", true,
         kRowStart + "     <td width='10%' height='40' align='left' valign='middle' onclick=" + Click("K01")
             + " style='cursor: pointer; background-color: #FFCA95;' " + kFont + "01.</font>     </td>"
             + "     <td width='90%' align='left' valign='middle' onclick=" + Click("K01") + " style='cursor: pointer; background-color: #FFCA95;' " + kFont
             + "kkone</font>     </td> </tr>\r\n <tr><td height='5'></td></tr>\r\n"},
        {4, "S01", "spell one", false,
         kRowStart + "     <td width='10%' height='38' align='left' valign='middle' onclick=" + Click("S01")
             + " style='cursor: pointer;' " + kFont + "01.</font>     </td>"
             + "     <td width='90%' align='left' valign='middle' onclick=" + Click("S01") + " style='cursor: pointer;' " + kFont
             + "spellone</font>     </td> </tr>\r\n"},
        // A code with an apostrophe keeps the click script intact.
        {4, "S0'1", "it's", false,
         kRowStart + "     <td width='10%' height='38' align='left' valign='middle' onclick=" + Click("S0\\'1")
             + " style='cursor: pointer;' " + kFont + "0'.</font>     </td>"
             + "     <td width='90%' align='left' valign='middle' onclick=" + Click("S0\\'1") + " style='cursor: pointer;' " + kFont
             + "it's</font>     </td> </tr>\r\n"},
    };
    // The exercise number and code go into the failure message, so a mismatch names its case.
    for (const Case& c : cases)
        EXPECT_EQ(UnitListRow(c.exercise, c.code, c.title, c.selected), c.want) << c.exercise << " " << c.code.toStdString();
}

TEST(UnitList, PageListsTheUnitsOfThePrefixAndHighlightsTheChosenOne)
{
    // kSchema holds the units listed below: two for exercise 1, two for exercise 2 and one for
    // exercise 3.
    FixtureDataFolder data(kSchema);
    ASSERT_TRUE(data.ok());
    const QString table = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='0'>\r\n");
    // Trimmed codes and titles, in the database's order.
    EXPECT_EQ(UnitListPage(1, QString()), kHeader + kBodyAuto + table + UnitListRow(1, "E5", "A E I", false)
                                              + UnitListRow(1, "E12", "b c", false) + "</table>\r\n" + kFooter);
    // Passing a code marks only that unit's row as chosen.
    EXPECT_EQ(UnitListPage(1, "E12"), kHeader + kBodyAuto + table + UnitListRow(1, "E5", "A E I", false)
                                          + UnitListRow(1, "E12", "b c", true) + "</table>\r\n" + kFooter);
    // Choosing the same unit again gives the same page.
    EXPECT_EQ(UnitListPage(1, "E12"), UnitListPage(1, "E12"));
    // The chosen P01 is highlighted even as the first row, and P02 follows unchosen.
    EXPECT_EQ(UnitListPage(2, "P01"), kHeader + kBodyAuto + table + UnitListRow(2, "P01", "母音：(e)", true)
                                          + UnitListRow(2, "P02", "子音：(tS)", false) + "</table>\r\n" + kFooter);
    EXPECT_EQ(UnitListPage(3, QString()), kHeader + kBodyAuto + table + UnitListRow(3, "K01", "kk one", false) + "</table>\r\n" + kFooter);
}

TEST(UnitList, UnreadableDatabaseGivesAnEmptyList)
{
    FixtureDataFolder data;  // no database file
    // An unreadable database still gives a whole page, with the table opened and closed around no
    // rows.
    EXPECT_EQ(UnitListPage(4, QString()),
              kHeader + kBodyAuto + "<table width='100%' cellspacing='0' cellpadding='0'>\r\n</table>\r\n" + kFooter);
}
