#include "support/ExerciseFixture.h"
#include "exercises/SpellingExercise.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace fixture;

namespace {
// A whole page as the learner's browser gets it, written out once and kept
// beside the test ("{T}" for the data folder URL), so that the page is
// compared with what it must be, not with a second build of itself.
QString ExactPage(const char* name)
{
    QFile f(QStringLiteral(VARNELO_SOURCE_DIR "/tests/unit/exercises/pages/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Expand(QString::fromUtf8(f.readAll()));
}
}

TEST(Spelling, NoUnitChosenGivesTheSkeletonOnly)
{
    FixtureDataFolder data(kSchema);
    EXPECT_EQ(SpellingPage(QString(), {}), kHeader + kBodyFixed + kFooter);
}

TEST(Spelling, SequenceFindsWordsInDatabaseOrder)
{
    FixtureDataFolder data(kSchema);
    const QStringList s1 = SpellingWordSequence("S01");
    EXPECT_EQ(s1, QStringList({"cat", "cake", "apple"}));
    struct Case {
        QString current;
        SpellingWord want;
    };
    const Case cases[] = {
        {"", {"cat", "(kAt)", "AE", "cake"}},
        {"cake", {"cake", "(kek)", "e", "apple"}},
        // Stored as " apple ": the word query misses it, the word is still asked.
        {"apple", {"apple", "", "", ""}},
        // Not in the unit (the content changed): nothing to show, no next word.
        {"dog", {"", "", "", ""}},
        // Exact comparison: another letter case is another word.
        {"Cake", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const SpellingWord got = ReadSpellingWord(s1, c.current);
        EXPECT_EQ(got.word, c.want.word) << c.current.toStdString();
        EXPECT_EQ(got.phonetic, c.want.phonetic) << c.current.toStdString();
        EXPECT_EQ(got.priKk, c.want.priKk) << c.current.toStdString();
        EXPECT_EQ(got.nextWord, c.want.nextWord) << c.current.toStdString();
    }
    // A null pri_kk reads as empty; a unit without words has nothing to show.
    EXPECT_EQ(ReadSpellingWord(SpellingWordSequence("S02"), "").priKk, "");
    const SpellingWord none = ReadSpellingWord(SpellingWordSequence("S77"), "");
    EXPECT_EQ(none.word, "");
    EXPECT_EQ(none.nextWord, "");
}

TEST(Spelling, ARepeatedWordIsFoundAtItsFirstPlace)
{
    const QStringList seq = {"a", "b", "a", "c"};
    FixtureDataFolder data(kSchema);
    EXPECT_EQ(ReadSpellingWord(seq, "a").nextWord, "b");
}

TEST(Spelling, OnlyTheFirst200WordsTakePart)
{
    QStringList statements = {CreateTableSql(*FindTableSpec("jwords"))};
    QStringList rows;
    for (int i = 1; i <= 201; ++i)
        rows << QString("('w%1', '(w)', 'm', null, null, '', '', 'S09')").arg(i);
    statements << "insert into jwords values " + rows.join(", ");
    FixtureDataFolder data(statements);
    ASSERT_TRUE(data.ok());
    const QStringList seq = SpellingWordSequence("S09");
    ASSERT_EQ(seq.size(), 200);
    EXPECT_EQ(ReadSpellingWord(seq, "w199").nextWord, "w200");
    EXPECT_EQ(ReadSpellingWord(seq, "w200").nextWord, "");
    EXPECT_EQ(ReadSpellingWord(seq, "w201").word, "");
}

TEST(Spelling, PageOfAWordWithAndWithoutANextWord)
{
    FixtureDataFolder data(kSchema);
    EXPECT_EQ(SpellingPage("S01", {"cat", "(kAt)", "AE", "cake"}), ExactPage("spelling-S01-cat.html"));
    // The last word: no next button; a null sound hint shows the two brackets.
    EXPECT_EQ(SpellingPage("S02", {"city", "(5sItI)", "", ""}), ExactPage("spelling-S02-city-last.html"));
}

TEST(Spelling, ApostrophesStayInsideTheirQuotes)
{
    FixtureDataFolder data(kSchema);
    const QStringList seq = SpellingWordSequence("S03");
    EXPECT_EQ(seq, QStringList({"don't", "o'clock"}));
    const SpellingWord first = ReadSpellingWord(seq, "");
    EXPECT_EQ(first.word, "don't");
    EXPECT_EQ(first.nextWord, "o'clock");
    EXPECT_EQ(ReadSpellingWord(seq, "o'clock").phonetic, "(a5klak)");

    const QString page = SpellingPage("S03", first);
    EXPECT_TRUE(page.contains(" var tmpWord = 'don\\'t';\r\n"));
    EXPECT_TRUE(page.contains("     var nextId = 'o\\'clock';\r\n"));
    EXPECT_TRUE(page.contains("<a href='cmd:don&#39;t'>"));
    EXPECT_TRUE(page.contains("<a href='cmd:NEXT:S03,o&#39;clock'>"));
    // A unit code with an apostrophe in the script.
    EXPECT_TRUE(SpellingPage("S'3", first).contains("location.href='cmd:ANS:Y:S\\'3,' + nextId;"));
    // "</script>" inside a word cannot end the script block.
    EXPECT_TRUE(SpellingPage("S03", {"a</script>b", "", "", ""}).contains(" var tmpWord = 'a<\\/script>b';"));
}
