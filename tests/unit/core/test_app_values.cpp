/*
 * Checks the values InitGlobalValues derives from the environment, mainly TMP, and the helpers
 * built on them: the data folder and its URL, the settings and database paths, the connection
 * strings and their parsing, the OS version and engine checks, and the unique stamp. Tests that
 * change TMP hold a TmpGuard, so the real environment and the values built from it are put back
 * when each test ends.
 */
#include "app/AppValues.h"
#include "app/ConnectionString.h"
#include "data/Database.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// Member initialisers run at construction, so the guard must be declared before the test touches
// TMP. It records whether TMP existed as well as its text, since an unset TMP and an empty one are
// handled apart.
struct TmpGuard {
    bool had = qEnvironmentVariableIsSet("TMP");
    QByteArray old = qgetenv("TMP");
    ~TmpGuard()
    {
        // Restores TMP exactly as found, unsetting it if it was absent, then rebuilds the values
        // so later tests do not see this test's folder.
        if (had)
            qputenv("TMP", old);
        else
            qunsetenv("TMP");
        InitGlobalValues();
    }
};
}

TEST(AppValues, InitSetsEveryValue)
{
    TmpGuard guard;
    qputenv("TMP", "/home/learner/tmp");
    // App() reflects a new TMP only after InitGlobalValues runs again.
    InitGlobalValues();
    const AppValues& a = App();
    EXPECT_EQ(a.ProductCode, "vrn");
    EXPECT_EQ(a.ProductFolderName, "Varnelo");
    EXPECT_EQ(a.PageFontSize, "15px");
    EXPECT_TRUE(a.ServiceSiteUrl.endsWith('/'));
    EXPECT_TRUE(a.WebSiteUrl.endsWith('/'));
    EXPECT_FALSE(a.UpdateHost.contains('/'));
    EXPECT_EQ(a.TempFolder, "/home/learner/tmp");
    EXPECT_EQ(a.FullAlpha, 255);
    EXPECT_EQ(DataFolder(), "/home/learner/tmp/Varnelo");
    EXPECT_EQ(a.SettingsFilePath, "/home/learner/tmp/Varnelo/setup.set");
    EXPECT_EQ(a.ConnectionString, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/learner/tmp/Varnelo/vrnbase.mdb;");
    EXPECT_EQ(DataFolderUrl(), "file:///home/learner/tmp/Varnelo");
}

TEST(AppValues, TrailingSeparatorIsKeptAsSet)
{
    TmpGuard guard;
    qputenv("TMP", "/tmp/x/");
    InitGlobalValues();
    // No normalising is done: the product folder is appended after TMP as given, so a trailing
    // slash yields a doubled one.
    EXPECT_EQ(DataFolder(), "/tmp/x//Varnelo");
    EXPECT_EQ(App().SettingsFilePath, "/tmp/x//Varnelo/setup.set");
}

TEST(AppValues, UnsetOrEmptyTmpUsesTheUsersOwnCacheFolder)
{
    // Never the shared temporary folder, never the filesystem root.
    TmpGuard guard;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/home/learner/.cache");
    // Both an unset TMP and an empty one are tried, and each must fall back to XDG_CACHE_HOME,
    // which is pinned so the expected paths are fixed.
    for (const bool unset : {true, false}) {
        if (unset)
            qunsetenv("TMP");
        else
            qputenv("TMP", "");
        InitGlobalValues();
        EXPECT_EQ(App().TempFolder, "/home/learner/.cache") << unset;
        EXPECT_EQ(DataFolder(), "/home/learner/.cache/Varnelo") << unset;
        EXPECT_EQ(App().SettingsFilePath, "/home/learner/.cache/Varnelo/setup.set") << unset;
    }
    // Put back before the guard's destructor re-initialises, so the rebuilt values use the
    // original cache setting.
    qputenv("XDG_CACHE_HOME", oldCache);
}

TEST(AppValues, DataFolderUrlForEachKindOfFolder)
{
    TmpGuard guard;
    const struct {
        const char* tmp;
        const char* url;
    } cases[] = {
        {"C:\\Temp", "file:///C:/Temp/Varnelo"},
        {"/home/learner/tmp", "file:///home/learner/tmp/Varnelo"},
        // Ordinary folders keep their text: the engine copes with blanks and
        // non-ASCII names itself.
        {"/tmp/my temp", "file:///tmp/my temp/Varnelo"},
        {"/tmp/學習", "file:///tmp/學習/Varnelo"},
        // Characters that would cut the URL short or end the quoted text a
        // page writes it into are escaped; an escape already in the name too.
        {"/tmp/a#b", "file:///tmp/a%23b/Varnelo"},
        {"/tmp/what?", "file:///tmp/what%3F/Varnelo"},
        {"/tmp/100%", "file:///tmp/100%25/Varnelo"},
        {"/tmp/a%23b", "file:///tmp/a%2523b/Varnelo"},
        {"/tmp/learner's", "file:///tmp/learner%27s/Varnelo"},
        {"/tmp/\"a&b<c>\"", "file:///tmp/%22a%26b%3Cc>%22/Varnelo"},
        {"/tmp/line\nend", "file:///tmp/line%0Aend/Varnelo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmp);
        qputenv("TMP", c.tmp);
        InitGlobalValues();
        EXPECT_EQ(DataFolderUrl(), QString::fromUtf8(c.url));
        // The URL leads back to the data folder itself.
        if (c.tmp[0] == '/')
            EXPECT_EQ(QUrl(DataFolderUrl()).toLocalFile(), DataFolder());
    }
}

TEST(ConnectionString, BothForms)
{
    // Version 2.6.1 gives the driver form with DBQ, and 2.6.2 gives the Jet provider form with
    // Data Source. In both, the database is vrnbase.mdb inside the given folder.
    // DatabasePathFromConnectionString reads that path back from the 2.6.1 and 2.10.0 strings and
    // returns an empty string for text with neither key.
    EXPECT_EQ(ConnectionStringFor("2.6.1", "C:\\Temp\\Varnelo"),
              "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\Temp\\Varnelo" + PathSep() + "vrnbase.mdb;");
    EXPECT_TRUE(ConnectionStringFor("2.6.1", "/t/Varnelo").endsWith("vrnbase.mdb;"));
    EXPECT_TRUE(ConnectionStringFor("2.6.2", "/t/Varnelo").startsWith("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/t/Varnelo"));
    EXPECT_EQ(DatabasePathFromConnectionString(ConnectionStringFor("2.6.1", "/t/V")), "/t/V/vrnbase.mdb");
    EXPECT_EQ(DatabasePathFromConnectionString(ConnectionStringFor("2.10.0", "/t/V")), "/t/V/vrnbase.mdb");
    EXPECT_EQ(DatabasePathFromConnectionString("nothing"), "");
}

TEST(OsVersion, HasThreeNumbersAndIsNotWindows7Here)
{
    // The version must be three dot-separated numbers. On the machine running the tests it is not
    // 2.6.1, so the engine check must report nothing missing.
    const QString v = GetOSVersion();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(v).hasMatch()) << v.toStdString();
    EXPECT_NE(v, "2.6.1");
    EXPECT_FALSE(DatabaseEngineMissing());
}

// The engine check asks Windows 7 only, and there reports a database that
// does not open; an open one, or any other system, is not a missing engine.
TEST(DatabaseEngine, MissingOnlyOnWindows7WhenTheStoreDoesNotOpen)
{
    FixtureDataFolder data(FixtureDataFolder::WithContentTables({"insert into kk_reco values ('K1', 'cat', '(kAt)', '(kat)', '(ket)', '(kEt)', 1)"}));
    ASSERT_TRUE(data.ok());
    const QString present = ConnectionStringFor(QStringLiteral("2.6.1"), data.dataFolder());
    // Points into a folder that does not exist, so its database cannot open, unlike the fixture's.
    const QString absent = ConnectionStringFor(QStringLiteral("2.6.1"), data.tempFolder() + QStringLiteral("/nowhere"));
    struct Case {
        const char* os;
        const QString& connection;
        bool missing;
    };
    const Case cases[] = {
        {"2.6.1", absent, true},
        {"2.6.1", present, false},
        {"2.6.2", absent, false},
        {"0.6.1", absent, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseEngineMissingOn(QString::fromLatin1(c.os), c.connection), c.missing)
            << c.os << " " << c.connection.toStdString();
}

// The cases fix the rule: u times 99998 is rounded half to even, 100001 is added, and the last
// five digits follow the seconds. With seconds 3 and u = 2.5/99998, r rounds to 2, giving 100003,
// a tail of 00003 and the stamp 300003.
TEST(NewUniqueStamp, RuleAndFormat)
{
    struct Case {
        qint64 seconds;
        double u;
        const char* expected;
    };
    const Case cases[] = {
        {10, 41.0 / 99998.0, "1000042"},  // r = 41
        {0, 0.0, "000001"},                // r = 0 -> 100001 -> "00001"
        {5, 0.99999999, "599999"},         // r = 99998 -> 199999 -> "99999"
        {7, 0.5 / 99998.0, "700001"},      // 0.5 rounds to even: r = 0
        {7, 1.5 / 99998.0, "700003"},      // 1.5 rounds to even: r = 2
    };
    for (const auto& c : cases)
        EXPECT_EQ(UniqueStampFrom(c.seconds, c.u), c.expected) << c.seconds << " " << c.u;

    // The live stamp must start with the seconds since a fixed local-time start, within two of the
    // test's own count, and end in five digits from 1 to 99999.
    const QString stamp = NewUniqueStamp();
    const qint64 now = QDateTime(QDate(2006, 1, 1), QTime(0, 0), Qt::LocalTime).secsTo(QDateTime::currentDateTime());
    EXPECT_TRUE(QRegularExpression("^\\d+\\d{5}$").match(stamp).hasMatch());
    EXPECT_LE(qAbs(stamp.chopped(5).toLongLong() - now), 2);
    const int tail = stamp.right(5).toInt();
    EXPECT_GE(tail, 1);
    EXPECT_LE(tail, 99999);
}

TEST(AppValues, EnvironmentNamesTheServiceForTests)
{
    TmpGuard guard;  // initialises the values again at the end
    // Locals are destroyed in reverse order, so both variables are restored before the guard
    // re-initialises. The service URL is taken as given, while the empty update host still leaves
    // a non-empty host.
    ScopedEnv site("VARNELO_SERVICE_SITE_URL", "http://127.0.0.1:5/");
    ScopedEnv host("VARNELO_UPDATE_HOST", "");  // empty counts as unset
    InitGlobalValues();
    EXPECT_EQ(App().ServiceSiteUrl, "http://127.0.0.1:5/");
    EXPECT_FALSE(App().UpdateHost.isEmpty());
}
