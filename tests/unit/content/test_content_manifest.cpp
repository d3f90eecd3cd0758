/*
 * Builds a three-file folder, describes it into a manifest, applies one change per case and checks
 * the folder against that manifest, comparing the result with the expected refusal text. Each case
 * starts from a fresh temporary folder, so no change carries over into the next case.
 */
#include "ContentTestSupport.h"
#include "data/ContentManifest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// A folder checked against the manifest made of it before the change: the
// check passes only while the folder holds exactly those plain files.
TEST(ContentManifest, HoldsOnlyWhileTheFolderIsExactlyWhatItNames)
{
    struct Case {
        const char* what;
        // Null for the unchanged case; otherwise it edits the data folder, and may use the outside
        // folder as a place for link targets.
        std::function<void(const QString& folder, const QString& outside)> change;
        const char* reason; // empty: the check passes
    };
    const Case cases[] = {
        {"unchanged", nullptr, ""},
        {"an empty folder more", [](const QString& f, const QString&) { QDir().mkpath(f + "/xtm/new"); }, ""},
        {"the program's own files beside it",
         [](const QString& f, const QString&) {
             // Files with these names, like the manifest file written into the folder, must not
             // count against the manifest.
             WriteAll(f + "/vrndata.complete", "mark");
             WriteAll(f + "/vrndata.checked", "record");
         },
         ""},
        {"a byte changed", [](const QString& f, const QString&) { WriteAll(f + "/xp3/cat.xp3", "Cat"); },
         "xp3/cat.xp3 does not match its hash"},
        {"a file cut", [](const QString& f, const QString&) { WriteAll(f + "/vrnbase.mdb", "data"); },
         "vrnbase.mdb has 4 bytes instead of 8"},
        {"a file missing", [](const QString& f, const QString&) { QFile::remove(f + "/xtm/css/rule.css"); },
         "xtm/css/rule.css is missing"},
        {"a hidden file more", [](const QString& f, const QString&) { WriteAll(f + "/xtm/.extra", "x"); },
         "xtm/.extra is not in the manifest"},
        {"a file swapped for a link to the same bytes",
         [](const QString& f, const QString& o) {
             // The link's target holds the very bytes the manifest hashed, so only the fact that
             // it is a link can fail the check.
             WriteAll(o + "/cat.xp3", "cat");
             QFile::remove(f + "/xp3/cat.xp3");
             QFile::link(o + "/cat.xp3", f + "/xp3/cat.xp3");
         },
         "xp3/cat.xp3 is a link"},
        {"a folder swapped for a link to a copy",
         [](const QString& f, const QString& o) {
             // The outside copy matches the removed css folder byte for byte, so the check must
             // refuse the folder link itself rather than follow it.
             QDir().mkpath(o + "/css");
             WriteAll(o + "/css/rule.css", "body{}");
             QDir(f + "/xtm/css").removeRecursively();
             QFile::link(o + "/css", f + "/xtm/css");
         },
         "xtm/css is a link"},
        {"a FIFO more",
         [](const QString& f, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(f + "/pipe").constData(), 0600), 0); },
         "pipe is not a plain file"},
        {"a name no manifest can hold", [](const QString& f, const QString&) { WriteAll(f + "/bad\\name", "x"); },
         "bad\\name cannot be named in a manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QDir().mkpath(outside);
        // vrnbase.mdb holds 8 bytes here, so the "file cut" case, which rewrites it as the 4-byte
        // "data", expects "4 bytes instead of 8". The "byte changed" case turns "cat" into "Cat"
        // and keeps the size, so only the hash can catch it.
        WriteAll(folder + "/vrnbase.mdb", "database");
        WriteAll(folder + "/xp3/cat.xp3", "cat");
        WriteAll(folder + "/xtm/css/rule.css", "body{}");
        QList<content_manifest::Entry> entries;
        QString error;
        ASSERT_TRUE(content_manifest::Describe(folder, &entries, &error)) << error.toStdString();
        const QByteArray manifest = content_manifest::Text(entries);
        // Three files give four lines: one more than the number of files named.
        EXPECT_EQ(manifest.count('\n'), 4);
        // The manifest is stored inside the folder it describes; the unchanged case passing shows
        // that the check does not count this file.
        WriteAll(folder + "/vrndata.manifest", manifest);
        if (c.change)
            c.change(folder, outside);
        const bool held = content_manifest::Check(folder, manifest, &error);
        // An empty reason means the check must hold; any other reason means it must fail with
        // exactly that text.
        EXPECT_EQ(held, *c.reason == '\0') << error.toStdString();
        if (!held)
            EXPECT_EQ(error.toStdString(), c.reason);
    }
}

} // namespace
