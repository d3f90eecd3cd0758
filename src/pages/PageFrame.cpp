/*
 * Builds the HTML text that the pages load, as plain strings joined with CR LF: the frame's header
 * and footer, the body tags, the list table and the speaker links. The header ends without opening
 * the body, and the footer closes it, so a builder must append one body tag between them.
 * SelectableListPage is the complete example of that order. Its row highlighting works because
 * each row's id is "td" plus its index, which is exactly the id the embedded script builds.
 */
#include "PageFrame.h"

#include "ValueQuoting.h"
#include "app/AppValues.h"
#include "app/DataFolderLayout.h"

QString GetHtmlFrameBorder(const QString& part, const QString& background, const QString& borderStyle)
{
    // borderStyle and background go into the style rule as given, without quoting, so they must be
    // valid CSS values.
    const QString crlf = Crlf();
    if (part == QLatin1String("HEADER")) {
        return QStringLiteral("<html>") + crlf
            + QStringLiteral("<head>") + crlf
            + QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=big5'>") + crlf
            + QStringLiteral("<title></title>") + crlf
            + QStringLiteral("</head>") + crlf
            + QStringLiteral("<style>") + crlf
            + QStringLiteral("body {") + crlf
            + QStringLiteral("   border-style:") + borderStyle + QStringLiteral("; background-color: ") + background + QStringLiteral(";") + crlf
            + QStringLiteral("}") + crlf
            + QStringLiteral("</style>") + crlf;
    }
    if (part == QLatin1String("FOOTER"))
        return QStringLiteral("</body>") + crlf + QStringLiteral("</html>") + crlf;
    // Any part other than the two exact names, including lower case, gives an empty string.
    return QString();
}

QString GetHtmlFrame(const QString& part, const QString& background)
{
    // "none" is the plain pages' border; the lists use "groove" through GetHtmlFrameBorder
    // directly.
    return GetHtmlFrameBorder(part, background, QStringLiteral("none"));
}

namespace {
// scroll is inserted as given; the three handlers cancel drag start, the context menu and text
// selection.
QString bodyTag(const char* scroll)
{
    return QStringLiteral("<body scroll='") + QLatin1String(scroll)
        + QStringLiteral("' topmargin='0' leftmargin='0' rightmargin='0' bottommargin='0' "
                         "ONDRAGSTART='window.event.returnValue=false' "
                         "ONCONTEXTMENU='window.event.returnValue=false' "
                         "onSelectStart='event.returnValue=false'>");
}

// lastIndex starts at 0, so the first click repaints row 0 white before marking the new row. On
// mouseout, the selected row returns to the selected colour and every other row returns to white.
const char* const kRowScript[] = {
    "<script>",
    "     var lastIndex = 0;",
    "     function resetSelectColor(pIdx)",
    "     {",
    "         var tmpFieldOld = 'td' + lastIndex;",
    "         var tmpFieldNew = 'td' + pIdx;",
    "         document.getElementById(tmpFieldOld).style.background='#FFFFFF';",
    "         document.getElementById(tmpFieldNew).style.background='#FFCA95';",
    "         lastIndex = pIdx;",
    "     }",
    "     function setBackColor(pIdx,pAct)",
    "     {",
    "         var tmpField = 'td' + pIdx;",
    "         if (pAct == 'mouseover')",
    "         {",
    "             document.getElementById(tmpField).style.background='#D7EEFF';",
    "         }",
    "         if (pAct == 'mouseout')",
    "         {",
    "             if (pIdx == lastIndex)",
    "             {",
    "                 document.getElementById(tmpField).style.background='#FFCA95';",
    "             }",
    "             else",
    "             {",
    "                 document.getElementById(tmpField).style.background='#FFFFFF';",
    "             }",
    "         }",
    "     }",
    "</script>",
};
}

QString BodyTagLists() { return bodyTag("yes"); }
QString BodyTagScrolling() { return bodyTag("auto"); }
QString BodyTagFixed() { return bodyTag("no"); }

QString StandardTableOpening()
{
    return QStringLiteral("<table style='font-size: ") + App().PageFontSize
        + QStringLiteral(";' width='100%' align='center' border='0' cellspacing='0' cellpadding='0'>") + Crlf();
}

// For example, index 3 with value "ab" gives a row with id td3; a click calls resetSelectColor(3)
// and navigates to cmd:3#ab, with the value first quoted by JsInAttribute.
QString SelectableListRow(int index, const QString& value, const QString& cellContent)
{
    const QString i = QString::number(index);
    const QChar q = QLatin1Char('"');
    return QStringLiteral("<tr id='td") + i + QStringLiteral("' onmouseover=") + q
        + QStringLiteral("javascript:setBackColor(") + i + QStringLiteral(",'mouseover');") + q
        + QStringLiteral(" onmouseout=") + q + QStringLiteral("javascript:setBackColor(") + i
        + QStringLiteral(",'mouseout');") + q + QStringLiteral(">")
        + QStringLiteral("     <td width='100%' height='50' align='center' valign='middle' onclick=") + q
        + QStringLiteral("javascript:resetSelectColor(") + i + QStringLiteral(");location.href='cmd:") + i
        // The value stands in a script string inside a double-quoted attribute.
        + QLatin1Char('#') + ValueQuoting::JsInAttribute(value) + QStringLiteral("';") + q
        + QStringLiteral(" style='cursor: pointer;'>")
        + cellContent
        + QStringLiteral("     </td>")
        + QStringLiteral("</tr>");
}

QString SelectableListPage(const QList<QPair<QString, QString>>& rows)
{
    const QString crlf = Crlf();
    // The lists use a white page with a groove border.
    QString page = GetHtmlFrameBorder(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF"), QStringLiteral("groove"));
    page += BodyTagLists() + crlf;
    for (const char* line : kRowScript)
        page += QLatin1String(line) + crlf;
    page += StandardTableOpening();
    for (qsizetype i = 0; i < rows.size(); ++i)
        page += SelectableListRow(int(i), rows[i].first, rows[i].second) + crlf;
    page += QStringLiteral("</table>") + crlf;
    // Since lastIndex is 0, a mouseout on row 0 paints it in the selected colour, so the page
    // opens with row 0 selected.
    page += QStringLiteral("<script>setBackColor(0,'mouseout');</script>") + crlf;
    // The footer ignores the background, so an empty one is passed.
    page += GetHtmlFrameBorder(QStringLiteral("FOOTER"), QString(), QStringLiteral("groove"));
    return page;
}

QString PictureUrl(const QString& fileName)
{
    // The parts are joined with '/', for example DataFolderUrl() + "/" + the pictures folder +
    // "/speaker_s_normal.gif".
    return DataFolderUrl() + QLatin1Char('/') + DataFolderLayout::kPictures + QLatin1Char('/') + fileName;
}

QString SpeakerLink(const QString& soundName, SpeakerSize size)
{
    // Small gives the speaker_s_*.gif pictures and Large the speaker_b_*.jpg ones.
    const bool small = size == SpeakerSize::Small;
    const QString stem = small ? QStringLiteral("speaker_s_") : QStringLiteral("speaker_b_");
    const QString ext = small ? QStringLiteral(".gif") : QStringLiteral(".jpg");
    // Each call gives a double-quoted attribute that replaces the image source; for example,
    // "over" with Small points at speaker_s_over.gif.
    const auto swap = [&](const char* state) {
        return QStringLiteral("\"javascript:this.src='") + PictureUrl(stem + QLatin1String(state) + ext) + QStringLiteral("';\"");
    };
    // The sound name goes into a single-quoted href, so it is quoted for an attribute.
    return QStringLiteral("<a href='cmd:") + ValueQuoting::Attribute(soundName) + QStringLiteral("'><img src='")
        + PictureUrl(stem + QStringLiteral("normal") + ext) + QStringLiteral("' onmousemove=") + swap("over")
        + QStringLiteral(" onmouseout=") + swap("normal") + QStringLiteral(" onmousedown=") + swap("click")
        + QStringLiteral(" border='0'></a>");
}
