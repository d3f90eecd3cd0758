// A data folder someone has tampered with: databases of another shape, views
// that never end, and FIFOs where text files belong. Every reader must come
// back with a failure, never hang.
#include "support/TestSupport.h"
#include "app/AppValues.h"
#include "app/SettingsStore.h"
#include "codecs/RulePageCodec.h"
#include "data/ContentSchema.h"
#include "data/DatabaseIntegrity.h"
#include "data/QueryDeadline.h"
#include "data/RecordSet.h"
#include "data/SqlTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Runs work on a thread of its own and tells whether it came back in time. A
// reader stuck on a FIFO is set free afterwards by opening it for writing.
bool ReturnsWithin(const std::function<void()>& work, std::chrono::milliseconds limit, const QString& fifo = QString())
{
    // done is shared, so the detached thread can still set it after this function has returned and
    // its locals are gone.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread is detached rather than joined, so a hung call cannot block the test; a call that
    // never returns leaves its thread running.
    std::thread([work, done] {
        work();
        *done = true;
    }).detach();
    // Polls every 10 ms until the work finishes or the limit passes, so the wait lasts at most
    // about the limit plus one poll.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!*done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    const bool returned = *done;
    // Opening the FIFO's write end lets a reader blocked in open() go on. With O_NONBLOCK this
    // open fails when no reader is waiting, hence the fd check. The loop then waits for the work
    // to end, so references the work captured are not used after the caller moves on.
    if (!returned && !fifo.isEmpty()) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        while (!*done)
            std::this_thread::sleep_for(10ms);
    }
    // The result says whether the work finished inside the limit, not whether it finished at all.
    return returned;
}

// The content tables, with the replacement for one of them.
QStringList SchemaWith(const QString& table, const QString& replacement)
{
    // Keeps every content-schema statement except the one creating the named table, matched by its
    // quoted name at the start. It then adds the replacement; an empty replacement just drops the
    // table.
    QStringList statements;
    for (const QString& sql : ContentSchemaSql())
        if (!sql.startsWith("CREATE TABLE \"" + table + "\""))
            statements << sql;
    if (!replacement.isEmpty())
        statements << replacement;
    return statements;
}

// Counts without end, and yields no row while it does.
const QString kEndlessView = "CREATE VIEW jwords AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                             "SELECT 'w' AS word, '' AS phonetic, '' AS meaning, '' AS pri_char, '' AS pri_kk, "
                             "'' AS snd_word, '' AS P_UNIT, '' AS S_UNIT FROM n WHERE x < 0";
// Yields rows without end.
const QString kFloodView = "CREATE VIEW jwords AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                           "SELECT 'w' AS word, '' AS phonetic, '' AS meaning, '' AS pri_char, '' AS pri_kk, "
                           "'' AS snd_word, '' AS P_UNIT, '' AS S_UNIT FROM n";

// Scoped change of the global query time limit. The old limit is saved on construction and put
// back on destruction, so later tests run with it again.
class LimitQueries {
public:
    explicit LimitQueries(std::chrono::milliseconds limit) : m_old(QueryDeadline::QueryTimeLimit())
    {
        QueryDeadline::SetQueryTimeLimit(limit);
    }
    ~LimitQueries() { QueryDeadline::SetQueryTimeLimit(m_old); }

private:
    std::chrono::milliseconds m_old;
};
}

TEST(TamperedDatabase, TheRepairCheckWantsTheProgramsTablesAsTables)
{
    // Each case pairs schema statements with whether CheckDatabaseIntegrity must call the database
    // whole. Extra columns or tables and other letter case in names pass. A view in a table's
    // place, a missing table or column, or a foreign schema fail.
    const struct {
        const char* name;
        QStringList statements;
        bool whole;
    } cases[] = {
        {"the content tables", ContentSchemaSql(), true},
        {"extra columns and tables do no harm", SchemaWith("p_unit", "CREATE TABLE p_unit (unitcode TEXT, descript TEXT, more TEXT)") << "CREATE TABLE extra (x)", true},
        {"a table under another spelling", SchemaWith("p_unit", "CREATE TABLE P_Unit (UNITCODE TEXT, Descript TEXT)"), true},
        {"a recursive view under a table's name", SchemaWith("jwords", kEndlessView), false},
        {"a view of another table under a table's name",
         SchemaWith("kk_reco", "CREATE VIEW kk_reco AS SELECT unitcode, word, word AS opt1, word AS opt2, word AS opt3, word AS opt4, 1 AS answer FROM jwords"), false},
        {"a table missing", SchemaWith("beginner", QString()), false},
        {"a column missing", SchemaWith("w_sound", "CREATE TABLE w_sound (Letter_set TEXT, kk TEXT)"), false},
        {"a database of another program", {"CREATE TABLE customers (id INTEGER, name TEXT)"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("vrnbase.mdb");
        QString error;
        // The case stops here if its schema cannot be built, since the integrity result would then
        // mean nothing.
        ASSERT_TRUE(ExecSqlite(path, c.statements, &error)) << error.toStdString();
        QString why;
        bool whole = false;
        // The recursive views must not make the check hang; 10 s is the ceiling for every case.
        ASSERT_TRUE(ReturnsWithin([&] { whole = CheckDatabaseIntegrity(path, &why); }, 10s));
        EXPECT_EQ(whole, c.whole) << why.toStdString();
    }
}

TEST(TamperedDatabase, QueriesThatNeverEndFail)
{
    // A 300 ms limit keeps both endless queries short; the old limit returns when limit goes out
    // of scope.
    LimitQueries limit(300ms);
    // kEndlessView never yields a row and kFloodView yields rows without end, so both a silent and
    // a busy endless query must be stopped.
    for (const QString& view : {kEndlessView, kFloodView}) {
        SCOPED_TRACE(view.toStdString());
        FixtureDataFolder data(SchemaWith("jwords", view));
        ASSERT_TRUE(data.ok());
        // open starts true so that a RecordSet left closed is visible.
        bool open = true;
        QString error;
        ASSERT_TRUE(ReturnsWithin(
            [&] {
                RecordSet rs("select * from jwords");
                open = rs.IsOpen();
                error = rs.Error();
            },
            30s));
        // A stopped query must leave the set closed and carry an error message.
        EXPECT_FALSE(open);
        EXPECT_FALSE(error.isEmpty());
        // The next query on the same file is served as usual.
        RecordSet next("select * from p_unit");
        EXPECT_TRUE(next.IsOpen()) << next.Error().toStdString();
    }
}

TEST(TamperedDataFolder, FifosInPlaceOfFilesAreNotRead)
{
    FixtureDataFolder data(FixtureDataFolder::WithContentTables());
    ASSERT_TRUE(data.ok());
    const QString folder = data.dataFolder();
    // Each case puts a FIFO where a reader expects a file. Opening a FIFO for reading blocks until
    // a writer appears, so a reader that does not check the file type would hang.
    const struct {
        const char* name;
        QString path;
        std::function<void(const QString&)> read;
    } cases[] = {
        {"settings file", folder + "/setup.set",
         [](const QString& p) {
             bool ok = true;
             // Only returning in time matters here; the value and ok are not checked.
             SettingsValue(p, "R", "publisher", QString(), &ok);
         }},
        {"rule page", folder + "/xtm/v_a.xtm", [](const QString& p) { EXPECT_TRUE(ReadBig5TextFile(p).isEmpty()); }},
        {"content database", data.databasePath(),
         [](const QString& p) {
             EXPECT_FALSE(CheckDatabaseIntegrity(p));
             // The same file reached through a connection string must also fail to open.
             EXPECT_FALSE(RecordSet(Sql::EngineCheck(), "Provider=x;Data Source=" + p + ";").IsOpen());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's file is removed first so mkfifo does not find the path taken; mkpath makes
        // sure the file's folder exists.
        QFile::remove(c.path);
        QDir().mkpath(QFileInfo(c.path).path());
        ASSERT_EQ(mkfifo(QFile::encodeName(c.path).constData(), 0600), 0);
        // The path is passed so that a reader blocked on the FIFO is released after the limit, and
        // its thread ends before the next case.
        EXPECT_TRUE(ReturnsWithin([&] { c.read(c.path); }, 5s, c.path));
    }
}
