/*
 * Builds the shared pieces of the exercise pages: the frame around the body, the speaker cell and
 * the row colours. ItemTable runs a query through RecordSet and passes each record, with its
 * 0-based number, to a row builder.
 */
#include "ExercisePageParts.h"

#include "app/AppValues.h"
#include "data/RecordSet.h"
#include "pages/PageFrame.h"

namespace ExercisePageParts {

QString RowColour(int recordNumber)
{
    return QString::fromLatin1(IsWhiteRow(recordNumber) ? "#FFFFFF" : "#FFCA95");
}

QString SpeakerCell(const QString& tdOpening, const QString& soundName)
{
    return tdOpening + SpeakerLink(soundName, SpeakerSize::Small) + QStringLiteral("</td>");
}

QString Page(const QString& bodyTag, const QString& content)
{
    return GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + bodyTag + Crlf() + content
        + GetHtmlFrame(QStringLiteral("FOOTER"), QString());
}

QString ItemTable(const QString& sql, const RowBuilder& row)
{
    QString table = QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='0'>") + Crlf();
    RecordSet rs(sql);
    // n counts records from 0 and decides each row's colour: record 0 is white, 1 orange, 2 white.
    for (int n = 0; !rs.EndOfData(); rs.MoveNext(), ++n)
        table += row(n, rs);
    table += QStringLiteral("</table>") + Crlf();
    return table;
}

}  // namespace ExercisePageParts
