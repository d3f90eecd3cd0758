#include "RulePage.h"

#include "codecs/RulePageCodec.h"
#include "app/AppValues.h"
#include "app/DataFolderLayout.h"
#include "data/FileHelpers.h"
#include "pages/PageFrame.h"
#include "pages/PhoneticHtml.h"

QString RulePagePath(const QString& pageName)
{
    return FileInsideFolder(DataFolder() + PathSep() + DataFolderLayout::kRulePages, pageName, DataFolderLayout::kRulePageExtension);
}

QString RuleStylesheetPath()
{
    const QString sep = PathSep();
    return DataFolder() + sep + DataFolderLayout::kRulePages + sep + DataFolderLayout::kRuleStyleFolder + sep
           + DataFolderLayout::kRuleStyle;
}

QString RulePageFromText(const QString& fileText, const QString& stylesheet)
{
    const QString nl = Crlf();
    QString page = DecodeRulePage(fileText);
    page.replace(QStringLiteral("?<!DOCTYPE"), QStringLiteral("<html><!DOCTYPE"));
    // The stylesheet goes in after the glyph replacement, which must not touch it.
    page = ReplacePhoneticInHtml(GlyphBase(), page, kSmallGlyphHeight);
    page.replace(QStringLiteral("</head>"), QStringLiteral("</head>") + nl + QStringLiteral("<style>") + nl + stylesheet + QStringLiteral("</style>"));
    page.replace(QStringLiteral("<body>"),
                 QStringLiteral("<body scroll='auto' topmargin='0' leftmargin='0' rightmargin='0' bottommargin='0'>"));
    return page;
}

QString BuildRulePage(const QString& pageName)
{
    const QString stylesheetPath = RuleStylesheetPath();
    const QString stylesheet = CheckFileExists(stylesheetPath) && ResolvesInsideFolder(stylesheetPath, DataFolder())
        ? ReadBig5TextFile(stylesheetPath)
        : QString();
    const QString path = RulePagePath(pageName);
    // An empty sub list gives an empty name, and a name that would leave the
    // rule folder gives an empty path: neither names a file.
    if (path.isEmpty() || !CheckFileExists(path))
        return QString();
    return RulePageFromText(ReadTextFile(path, "big5"), stylesheet);
}
