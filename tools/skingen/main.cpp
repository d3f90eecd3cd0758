/*
 * Renders every skin picture from code into PNG files plus a Qt resource list for them, or, with
 * --icons, writes the program icon in a fixed set of sizes. main parses the arguments, creates the
 * output folder and checks the fonts before drawing anything. For each item it draws at scale 1
 * and, for scalable items, again at scale 2 passed through KeyLikeBase so the 2x picture has
 * exactly the 1x picture's see-through pixels. SetSkinArtScale is shared state read by every draw,
 * so it is set right before each draw and left at 1 at the end.
 */
#include "SkinArt.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

namespace {
// The desktop's icon theme folders: <size>x<size>/apps/<name>.png.
int WriteIcons(const QDir& out, const QString& name)
{
    // The first failing save stops the loop and returns 1; sizes already saved stay on disk.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name);
        // mkpath creates the size's apps subfolder, e.g. out/48x48/apps for size 48; its result is
        // not checked, so a failure shows up as the save failing.
        QDir().mkpath(QFileInfo(out.filePath(file)).path());
        if (!ProgramIcon(size).save(out.filePath(file), "PNG")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
}

// skingen <output folder>: writes every skin picture as PNG below the folder
// and a resource file skin.qrc listing them under the prefix /skin.
// skingen --icons <name> <output folder>: writes the program's icon in the
// sizes desktops look for.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the skin art of Varnelo from code."));
    parser.addHelpOption();
    const QCommandLineOption iconsOption(QStringLiteral("icons"),
        QStringLiteral("Write the program's icon, named <name>, in the desktop's sizes instead."), QStringLiteral("name"));
    parser.addOption(iconsOption);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Output folder."));
    parser.process(app);
    // The icon name is the option's value, so "skingen --icons name out" still has exactly one
    // positional argument.
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: skingen <output folder>\n       skingen --icons <name> <output folder>\n");
        return 2;
    }
    const bool icons = parser.isSet(iconsOption);
    const QDir out(parser.positionalArguments().first());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "skingen: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    QString missingFont;
    // Checked before any drawing, in both modes, so no picture is written with boxes in place of
    // glyphs.
    if (!SkinFontsAvailable(&missingFont)) {
        std::fprintf(stderr, "skingen: font \"%s\" is not installed (Debian: fonts-noto-cjk, fonts-dejavu-core)\n",
                     qPrintable(missingFont));
        return 1;
    }
    if (icons)
        return WriteIcons(out, parser.value(iconsOption));
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/skin\">\n");
    // Only a successful write appends its relative path to the qrc text, so skin.qrc lists exactly
    // the files written; a null image counts as a failed write.
    auto write = [&](const QImage& image, const QString& file) {
        QDir().mkpath(QFileInfo(out.filePath(file)).path());
        if (image.isNull() || !image.save(out.filePath(file), "PNG")) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(file));
            return false;
        }
        qrc += QStringLiteral("    <file>") + file + QStringLiteral("</file>\n");
        return true;
    };
    for (const SkinArtItem& item : AllSkinArt()) {
        // Set for every item because the previous item's 2x pass left the shared scale at 2.
        SetSkinArtScale(1);
        const QImage image = item.draw();
        if (!write(image, item.name + QStringLiteral(".png")))
            return 1;
        if (!item.scalable)
            continue;
        // The variant for desktops scaled to 2 (and between 1 and 2).
        SetSkinArtScale(2);
        // The 1x image is the base, so the 2x variant's see-through pixels are exactly the base's,
        // each grown to a block.
        if (!write(KeyLikeBase(image, item.draw()), item.name + QStringLiteral("@2x.png")))
            return 1;
    }
    SetSkinArtScale(1);
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    // skin.qrc is written only after every picture succeeded.
    QFile f(out.filePath(QStringLiteral("skin.qrc")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "skingen: cannot write skin.qrc\n");
        return 1;
    }
    f.write(qrc.toUtf8());
    return 0;
}
