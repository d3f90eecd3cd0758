// What pages and content names may reach: the data folder and nothing else,
// whatever spelling, link or scheme a hostile value tries.
#include "data/FileHelpers.h"
#include "ui/PageConfinement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Builds a data folder inside a fresh temporary folder, holding real files, with a file outside it
// and links that lead out or share an inode; tmp is declared first so data and outside can be
// built from its path.
struct Folders {
    QTemporaryDir tmp;
    QString data = tmp.path() + "/Varnelo";
    QString outside = tmp.path() + "/private.txt";

    Folders()
    {
        QDir().mkpath(data + "/xp3");
        QDir().mkpath(data + "/symbol/font_s");
        auto touch = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
        };
        touch(outside);
        touch(data + "/xp3/cat.xp3");
        touch(data + "/symbol/font_s/s_a.gif");
        // A symlink to the outside file, and a symlinked folder leading back to the temporary
        // root, so a path through either leaves the data folder.
        QFile::link(outside, data + "/xp3/linked.xp3");
        QFile::link(tmp.path(), data + "/symbol/up");
        // A second name of the learner's file, and a file of ours given one.
        ::link(QFile::encodeName(outside).constData(), QFile::encodeName(data + "/xp3/hard.xp3").constData());
        // twice.xp3 lies inside but gets a second hard link, twice2.xp3; both names are refused
        // below, as is hard.xp3, so a shared inode is enough to refuse a file whether the other
        // name is inside or out.
        touch(data + "/xp3/twice.xp3");
        ::link(QFile::encodeName(data + "/xp3/twice.xp3").constData(), QFile::encodeName(data + "/xp3/twice2.xp3").constData());
        // A sibling whose name begins like the data folder's.
        QDir().mkpath(tmp.path() + "/Varnelo2");
        // Varnelo2 begins with the data folder's name, so a plain string-prefix comparison would
        // let it in; it is expected to be refused.
        touch(tmp.path() + "/Varnelo2/x.gif");
    }
};
}

TEST(PageConfinement, OnlyOwnSchemesAndFilesInsideTheDataFolder)
{
    Folders f;
    const QString d = "file://" + f.data;
    struct Case {
        QString url;
        bool allowed;
    };
    // Own schemes pass without file checks; file URLs pass only when they resolve inside the data
    // folder, even if the file is missing; the folder itself, other hosts and network or resource
    // schemes are refused.
    const QList<Case> cases = {
        {"page://frmmain/webWords/3", true},
        {"cmd:cat", true},
        {"about:blank", true},
        {"data:image/gif;base64,R0lGOD", true},
        {d + "/symbol/font_s/s_a.gif", true},
        {d + "/symbol/font_s/missing.gif", true},  // missing, not forbidden
        {d + "/symbol/font_s\\s_a.gif", true},
        {"file:///etc/passwd", false},
        {"file://" + f.outside, false},
        {d + "/../private.txt", false},
        {d + "/xp3/linked.xp3", false},
        {d + "/symbol/up/private.txt", false},
        {d + "/xp3/hard.xp3", false},
        {d + "/xp3/twice.xp3", false},
        {d + "/xp3/twice2.xp3", false},
        {"file://" + f.tmp.path() + "/Varnelo2/x.gif", false},
        {d, false},
        {"file://otherhost" + f.data + "/xp3/cat.xp3", false},
        {"http://127.0.0.1/x", false},
        {"https://example.com/", false},
        {"ws://127.0.0.1:9/", false},
        {"ftp://example.com/", false},
        {"about:srcdoc", false},
        {"qrc:/site/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPageRequestAllowed(QUrl(c.url), f.data), c.allowed) << c.url.toStdString();
}

TEST(ContentNames, NamesThatLeaveTheirFolderGiveNoPath)
{
    Folders f;
    const QString folder = f.data + "/xp3";
    struct Case {
        QString name;
        bool kept;
    };
    // A name is kept only when it stays one plain file name in the folder; any separator, parent
    // step, absolute path, empty name, NUL character or symlinked target gives an empty path.
    const QList<Case> cases = {
        {"cat", true},
        {"o'clock", true},
        {"ice cream", true},
        {"學生", true},
        {"missing", true},  // missing stays missing: the caller finds no file
        {"", false},
        {"..", false},
        {"../cat", false},
        {"../../private", false},
        {"..\\..\\private", false},
        {"sub/cat", false},
        {f.tmp.path() + "/private", false},
        {QString("cat") + QChar(0) + "x", false},
        {"linked", false},
    };
    for (const Case& c : cases) {
        const QString path = FileInsideFolder(folder, c.name, ".xp3");
        EXPECT_EQ(!path.isEmpty(), c.kept) << c.name.toStdString();
        // A kept name gives the folder, the native separator, the name and the extension exactly
        // as passed, with no normalising.
        if (c.kept)
            EXPECT_EQ(path, folder + QDir::separator() + c.name + ".xp3");
    }
}
