/*
 * Exercises ProgressStore, which keeps practice results in an SQLite file. StartRun opens a run
 * for an exercise, unit, kind and item list and returns its id. RecordAnswer and RecordPlay log
 * against that id, and FinishRun closes the run. Summary, ReviewItems and UnitMarks read back
 * totals, missed words and each unit's best pass. Each test gets its own temporary folder through
 * Store, and Reopen builds a fresh store on the same file to show what persists. Other cases
 * damage, block or lock the file; the store then sets it aside and starts afresh, or keeps results
 * in memory.
 */
#include "progress/ProgressStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Three words of one unit; missed lists in the tests below follow this order rather than
// alphabetical order.
const PracticeItem kCat{"S01", "cat"};
const PracticeItem kCake{"S01", "cake"};
const PracticeItem kApple{"S01", "apple"};
const QList<PracticeItem> kUnit = {kCat, kCake, kApple};

// One answer in a test case: whether it was right, how many hints were used, and the text typed.
struct Answer {
    bool right;
    int hints;
    QString text;
};

// Flattens items to "unit/item" strings so lists compare and print as plain QStringLists.
QStringList Items(const QList<PracticeItem>& items)
{
    QStringList out;
    for (const PracticeItem& i : items)
        out << i.unit + "/" + i.item;
    return out;
}

// A store in a folder of the test's own.
struct Store {
    // Member order matters here: dir must exist before path is built from it, and path before
    // store. The "nested" folder does not exist yet; the Reopen tests show the store creates it
    // and writes there.
    QTemporaryDir dir;
    QString path = dir.path() + "/nested/progress.sqlite";
    std::unique_ptr<ProgressStore> store = std::make_unique<ProgressStore>(path);
    ProgressStore* operator->() { return store.get(); }
    // make_unique builds the new store before the assignment releases the old one, so for a moment
    // both are open on the same file.
    void Reopen() { store = std::make_unique<ProgressStore>(path); }
};
}

// How the answers to one word of a unit pass decide its first try, and
// whether it waits for a review.
TEST(ProgressStore, TheFirstAnswerOfAWordDecidesItsFirstTry)
{
    // Each case answers only "cat"; "cake" is then answered right and "apple" never, so firstRight
    // is 1 plus one more when cat's first try counts.
    const struct {
        const char* what;
        QList<Answer> answers;
        bool firstRight;
    } cases[] = {
        {"right at once", {{true, 0, "cat"}}, true},
        {"wrong, then right", {{false, 0, "kat"}, {true, 0, "cat"}}, false},
        {"two wrong, then right", {{false, 0, "Cat"}, {false, 0, "ca"}, {true, 0, "cat"}}, false},
        {"right after a hint", {{true, 1, "cat"}}, false},
        {"right, answered again wrong", {{true, 0, "cat"}, {false, 0, "ct"}}, true},
        {"never answered", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store s;
        TraceRecording trace;
        // A positive id means the run was opened.
        const qint64 run = s->StartRun(4, "S01", RunKind::Unit, kUnit);
        ASSERT_GT(run, 0);
        QList<bool> first;
        for (const Answer& a : c.answers)
            first << s->RecordAnswer(run, kCat, a.right, a.hints, a.text);
        for (int i = 0; i < first.size(); ++i)
            EXPECT_EQ(first[i], i == 0) << "answer " << i;
        s->RecordAnswer(run, kCake, true, 0, "cake");
        s->FinishRun(run);

        // In "wrong, then right", cat's first try failed. That leaves firstRight at 1 of total 3
        // (only cake), and missed holds cat and the unanswered apple.
        const RunSummary summary = s->Summary(run);
        EXPECT_EQ(summary.exercise, 4);
        EXPECT_EQ(summary.unit, "S01");
        EXPECT_EQ(summary.total, 3);
        EXPECT_EQ(summary.firstRight, c.firstRight ? 2 : 1);
        const QStringList missed = c.firstRight ? QStringList{"S01/apple"} : QStringList{"S01/cat", "S01/apple"};
        EXPECT_EQ(Items(summary.missed), missed);
        EXPECT_EQ(Items(s->ReviewItems(4)).contains("S01/cat"), !c.firstRight);

        // Every answer is traced as written, with what was answered.
        const QList<QJsonObject> answers = trace.events("progress");
        // Counts cat's traced answers in order, so each traced event is matched to the answer that
        // produced it.
        int catAnswers = 0;
        for (const QJsonObject& o : answers) {
            if (o.value("what") == "answer" && o.value("item") == "cat") {
                EXPECT_EQ(o.value("answer").toString(), c.answers[catAnswers].text);
                EXPECT_EQ(o.value("hints").toInt(), c.answers[catAnswers].hints);
                ++catAnswers;
            }
        }
        EXPECT_EQ(catAnswers, c.answers.size());
        ASSERT_FALSE(answers.isEmpty());
        EXPECT_EQ(answers.last().value("what"), "done");
    }
}

TEST(ProgressStore, AMissStaysForReviewUntilARightFirstTryLater)
{
    Store s;
    // Review lists are kept per exercise; everything here goes to exercise 4.
    qint64 run = s->StartRun(4, "S01", RunKind::Unit, kUnit);
    s->RecordAnswer(run, kCat, false, 0, "kat");
    s->RecordAnswer(run, kCat, true, 0, "cat");
    s->RecordAnswer(run, kCake, true, 0, "cake");
    s->RecordAnswer(run, kApple, true, 0, "apple");
    s->FinishRun(run);
    // Only cat waits for review, since cake and apple were right at once; exercise 3 has nothing
    // to review.
    EXPECT_EQ(Items(s->ReviewItems(4)), QStringList{"S01/cat"});
    EXPECT_TRUE(s->ReviewItems(3).isEmpty());

    // A retry that misses it again keeps it; one that gets it right at once clears it.
    run = s->StartRun(4, QString(), RunKind::Retry, {kCat});
    // Right after a hint is not a right first try, so cat stays for review.
    s->RecordAnswer(run, kCat, true, 1, "cat");
    s->FinishRun(run);
    EXPECT_EQ(Items(s->ReviewItems(4)), QStringList{"S01/cat"});
    run = s->StartRun(4, QString(), RunKind::Retry, {kCat});
    s->RecordAnswer(run, kCat, true, 0, "cat");
    s->FinishRun(run);
    EXPECT_EQ(s->Summary(run).kind, RunKind::Retry);
    EXPECT_EQ(s->Summary(run).firstRight, 1);
    EXPECT_TRUE(s->ReviewItems(4).isEmpty());

    // Retries leave the unit's score alone: the unit pass scored 2 of 3.
    const UnitMark mark = s->UnitMarks(4).value("S01");
    EXPECT_TRUE(mark.done);
    EXPECT_EQ(mark.bestRight, 2);
    EXPECT_EQ(mark.bestTotal, 3);
}

TEST(ProgressStore, UnitMarksShowWorkDoneAndTheBestFinishedPass)
{
    Store s;
    // Opened and left without an answer: not worked on.
    s->StartRun(4, "S02", RunKind::Unit, {{"S02", "city"}});
    // A pass not finished: worked on, not done.
    qint64 run = s->StartRun(4, "S03", RunKind::Unit, {{"S03", "dog"}, {"S03", "hot"}});
    s->RecordAnswer(run, {"S03", "dog"}, true, 0, "dog");
    // Two finished passes of S01: 1 of 3, then 3 of 3; then an unfinished one.
    for (int right : {1, 3, 0}) {
        // Each pass answers its first `right` words in kUnit order correctly; with 0 every answer
        // is wrong and the pass is left unfinished.
        run = s->StartRun(4, "S01", RunKind::Unit, kUnit);
        for (int i = 0; i < 3; ++i)
            s->RecordAnswer(run, kUnit[i], i < right, 0, "x");
        if (right > 0)
            s->FinishRun(run);
    }
    // Read-along passes are done once every item has been played, over any number of visits.
    const QList<PracticeItem> items = {{"E5", "b_a"}, {"E5", "b_c"}};
    // Read-along items are played rather than answered. RecordPlay returns true only at the call
    // that completes the unit's set of played items, even when that happens in a later run.
    run = s->StartRun(1, "E5", RunKind::Unit, items);
    EXPECT_FALSE(s->RecordPlay(run, items[0]));
    EXPECT_FALSE(s->RecordPlay(run, items[0]));
    run = s->StartRun(1, "E5", RunKind::Unit, items);
    EXPECT_TRUE(s->RecordPlay(run, items[1]));
    EXPECT_FALSE(s->RecordPlay(run, items[1]));  // done once

    s.Reopen();  // kept across program runs
    const QHash<QString, UnitMark> marks = s->UnitMarks(4);
    // Only S01 and S03 have marks; S02 was opened but never answered.
    EXPECT_EQ(marks.keys().size(), 2);
    EXPECT_FALSE(marks.contains("S02"));
    EXPECT_FALSE(marks.value("S03").done);
    // An unfinished pass records no score, so S03's best total stays 0.
    EXPECT_EQ(marks.value("S03").bestTotal, 0);
    EXPECT_TRUE(marks.value("S01").done);
    // Of the finished passes, 3 of 3 beats 1 of 3; the later all-wrong unfinished pass leaves the
    // mark alone.
    EXPECT_EQ(marks.value("S01").bestRight, 3);
    EXPECT_EQ(marks.value("S01").bestTotal, 3);
    const QHash<QString, UnitMark> readAlong = s->UnitMarks(1);
    EXPECT_TRUE(readAlong.value("E5").done);
    // A read-along unit is marked done without any score.
    EXPECT_EQ(readAlong.value("E5").bestTotal, 0);
}

// Results are keyed by unit and word, so a content update that drops a word
// keeps everything else; the dropped word is no longer offered.
TEST(ProgressStore, AWordRemovedByAContentUpdate)
{
    Store s;
    qint64 run = s->StartRun(4, "S01", RunKind::Unit, kUnit);
    s->RecordAnswer(run, kCat, false, 0, "kat");
    s->RecordAnswer(run, kCake, false, 0, "cak");
    s->RecordAnswer(run, kApple, true, 0, "apple");
    s->FinishRun(run);

    // The new content has no "cake".
    s.Reopen();
    // The filter tells ReviewItems which stored words still exist; cake was missed but is filtered
    // out.
    const auto inContent = [](const PracticeItem& i) { return i.item != "cake"; };
    EXPECT_EQ(Items(s->ReviewItems(4, inContent)), QStringList{"S01/cat"});
    // The old pass's 1 of 3 remains the mark until a new pass replaces it.
    EXPECT_EQ(s->UnitMarks(4).value("S01").bestRight, 1);
    run = s->StartRun(4, "S01", RunKind::Unit, {kCat, kApple});
    s->RecordAnswer(run, kCat, true, 0, "cat");
    s->RecordAnswer(run, kApple, true, 0, "apple");
    s->FinishRun(run);
    const RunSummary summary = s->Summary(run);
    EXPECT_EQ(summary.total, 2);
    EXPECT_EQ(summary.firstRight, 2);
    EXPECT_TRUE(summary.missed.isEmpty());
    // The new 2-of-2 pass now gives the unit's best mark.
    EXPECT_EQ(s->UnitMarks(4).value("S01").bestRight, 2);
}

TEST(ProgressStore, ADamagedStoreIsMovedAsideAndStartedAfresh)
{
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"not a database", QByteArray("these are not the results you are looking for\n").repeated(200)},
        {"a database cut short", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\x10') + QByteArray(3000, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.path() + "/progress.sqlite";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // On opening, the store moves the damaged file aside under a "broken-" name and starts a
        // new database at the same path, still on disk.
        ProgressStore store(path);
        EXPECT_TRUE(store.onDisk());
        const qint64 run = store.StartRun(4, "S01", RunKind::Unit, {kCat});
        ASSERT_GT(run, 0);
        EXPECT_TRUE(store.RecordAnswer(run, kCat, true, 0, "cat"));
        // The old file is kept beside the new one, byte for byte.
        const QStringList aside = QDir(dir.path()).entryList({"progress.sqlite.broken-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.path() + "/" + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.content);
    }
}

TEST(ProgressStore, ALocationThatCannotBeWrittenKeepsResultsInMemory)
{
    QTemporaryDir dir;
    // A plain file where the store's folder should be: not even root can make it.
    QFile blocker(dir.path() + "/Varnelo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProgressStore store(dir.path() + "/Varnelo/progress.sqlite");
    // With onDisk false, results last only as long as this store object, yet runs, summaries and
    // reviews behave as they do on disk.
    EXPECT_FALSE(store.onDisk());
    const qint64 run = store.StartRun(4, "S01", RunKind::Unit, {kCat, kCake});
    ASSERT_GT(run, 0);
    store.RecordAnswer(run, kCat, false, 0, "kat");
    store.RecordAnswer(run, kCake, true, 0, "cake");
    store.FinishRun(run);
    EXPECT_EQ(Items(store.Summary(run).missed), QStringList{"S01/cat"});
    EXPECT_EQ(Items(store.ReviewItems(4)), QStringList{"S01/cat"});
}

TEST(ProgressStore, TheDefaultPlaceIsTheUsersApplicationData)
{
    QTemporaryDir home;
    ScopedEnv xdg("XDG_DATA_HOME", home.path().toLocal8Bit());
    // ScopedEnv restores XDG_DATA_HOME afterwards; the default path is expected to lie under it.
    const QString path = ProgressStore::DefaultPath();
    EXPECT_TRUE(path.startsWith(home.path() + "/")) << path.toStdString();
    EXPECT_TRUE(path.endsWith("/progress.sqlite"));
}

TEST(ProgressStore, AStoreLockedByAnotherProgramIsLeftToIt)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/progress.sqlite";
    // A real database owned by another program, with a table of its own.
    ASSERT_TRUE(ExecSqlite(path, {"create table other (x)"}));
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(path);
        ASSERT_TRUE(holder.open());
        QSqlQuery lock(holder);
        // An exclusive transaction holding a pending write keeps the file locked while the store
        // opens.
        ASSERT_TRUE(lock.exec("begin exclusive"));
        ASSERT_TRUE(lock.exec("insert into other values (1)"));

        // The store cannot use the locked file, yet it still records answers: it sets the file
        // aside and works on a new one.
        ProgressStore store(path);
        const qint64 run = store.StartRun(3, "K01", RunKind::Unit, {{"K01", "cat"}});
        ASSERT_GT(run, 0);
        EXPECT_TRUE(store.RecordAnswer(run, {"K01", "cat"}, true, 0, "1"));
        // The store and its journal, both set aside.
        EXPECT_EQ(QDir(dir.path()).entryList({"progress.sqlite.broken-*"}).size(), 2);
        lock.exec("rollback");
        holder.close();
    }
    // removeDatabase is called only after the block ends, so no QSqlDatabase copy for "holder" is
    // still alive.
    QSqlDatabase::removeDatabase("holder");
}
