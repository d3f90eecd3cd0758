#include "app/InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(InstallLayout, ContentAndUpdaterAreFoundFromTheProgramFolder)
{
    struct Case {
        const char* what;
        const char* makeDir;   // made below the root before asking, or null
        const char* makeFile;  // likewise, a file
        const char* program;   // the program's folder below the root
        const char* content;   // expected content folder below the root
    };
    const Case cases[] = {
        {"build tree", "build/bin/giz", nullptr, "build/bin", "build/bin/giz"},
        {"installed prefix", "usr/share/varnelo", nullptr, "usr/bin", "usr/share/varnelo"},
        // Nothing installed yet: the installed place is still the answer, so
        // the missing package is reported where it should have been.
        {"bare folder", "opt/bin", nullptr, "opt/bin", "opt/share/varnelo"},
        // A stray file of that name is no build tree.
        {"file named giz", nullptr, "usr/bin/giz", "usr/bin", "usr/share/varnelo"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir r(root.path());
        if (c.makeDir)
            ASSERT_TRUE(r.mkpath(QString::fromLatin1(c.makeDir)));
        if (c.makeFile) {
            ASSERT_TRUE(r.mkpath(QFileInfo(r.filePath(QString::fromLatin1(c.makeFile))).path()));
            QFile f(r.filePath(QString::fromLatin1(c.makeFile)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString program = r.filePath(QString::fromLatin1(c.program));
        EXPECT_EQ(ContentPackageFolderFor(program), QDir::cleanPath(r.filePath(QString::fromLatin1(c.content)))) << c.what;
        EXPECT_EQ(UpdaterProgramFor(program), program + QStringLiteral("/varnelo-updater")) << c.what;
    }
}
