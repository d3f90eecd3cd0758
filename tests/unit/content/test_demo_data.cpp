/*
 * Checks what the build produced from content/: the demo data folder must have rows for every SQL
 * text, and the demo package placed beside the program must verify against the key built into the
 * program.
 */
#include "ContentTestSupport.h"
#include "data/PackageSignature.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The demo data folder the build makes from content/.
TEST(DemoData, StoreAnswersEverySqlTextWithRows)
{
    const QString folder = QStringLiteral(VARNELO_DEMO_DATA_DIR);
    // Without this guard, a missing folder would surface as a confusing list of SQL texts rather
    // than as a missing build step.
    ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("vrnbase.mdb"))))
        << "the build made no demo data folder in " << folder.toStdString();
    const QStringList missing = SqlTextsWithoutRows(folder);
    EXPECT_TRUE(missing.isEmpty()) << "no rows for:\n" << missing.join('\n').toStdString();
}

TEST(DemoData, PackageBesideTheProgramVerifies)
{
    const QString package = QStringLiteral(VARNELO_BINARY_DIR "/bin/giz/vrndata.giz");
    ASSERT_TRUE(QFileInfo::exists(package)) << "the build made no demo content package";
    QString error;
    // VerifyPackageSignature checks against the program's built-in key, not a key passed in.
    EXPECT_TRUE(VerifyPackageSignature(package, &error)) << error.toStdString();
}

} // namespace
