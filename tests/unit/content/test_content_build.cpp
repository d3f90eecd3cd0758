/*
 * Builds a data folder from the content fixture with BuildDataFolder and checks what lands in it:
 * the SQLite database, the scrambled rule pages and the stylesheet, the glyph GIFs, the page
 * icons, the scrambled MP3 recordings and the version file. BuiltFixture builds once per suite and
 * shares the result among tests that only read it. The ContentBuild tests build into their own
 * copies because they rebuild, break the sources, or point at a folder that must survive. The last
 * tests call recording synthesis and WAV padding directly.
 */
#include "ContentTestSupport.h"
#include "DataFolderBuilder.h"
#include "Recordings.h"
#include "VoicePhones.h"
#include "codecs/SoundFileCodec.h"
#include "codecs/RulePageCodec.h"
#include "pages/GlyphNames.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Undoes the scrambling by applying the same permutation again, since it is its own inverse.
QByteArray Descrambled(const QString& xp3)
{
    QByteArray b = ReadAll(xp3);
    PermuteSoundBytes(b);
    return b;
}

// One build of the fixture shared by the tests that only read it.
class BuiltFixture : public ::testing::Test {
protected:
    // Runs once before the suite. A build failure is stored in s_ok and s_error rather than
    // asserted here, so each test reports it through SetUp.
    static void SetUpTestSuite()
    {
        s_content = new ContentFolder;
        // A human recording of a word wins over synthesis.
        s_human = QByteArray(6000, '\0');
        for (int i = 0; i < s_human.size(); ++i)
            s_human[i] = char(i * 31);
        s_content->write(QStringLiteral("recordings/bee.mp3"), s_human);
        BuildOptions o;
        o.contentDir = s_content->dir();
        o.outDir = s_content->scratch(QStringLiteral("data/Varnelo"));
        o.cacheDir = s_content->scratch(QStringLiteral("cache"));
        o.version = QStringLiteral("2.5.1");
        s_ok = BuildDataFolder(o, &s_error);
    }
    static void TearDownTestSuite()
    {
        delete s_content;
        s_content = nullptr;
    }
    // Stops each test at once, with the build error, when the shared build failed.
    void SetUp() override { ASSERT_TRUE(s_ok) << s_error.toStdString(); }

    // Resolves a path inside the output folder, using the same scratch name that the build was
    // given as outDir.
    static QString out(const QString& rel) { return QDir(s_content->scratch(QStringLiteral("data/Varnelo"))).filePath(rel); }

    // The static inline members hold the single build for all tests in the suite. s_content is
    // owned here and deleted in TearDownTestSuite.
    static inline ContentFolder* s_content = nullptr;
    static inline QByteArray s_human;
    static inline bool s_ok = false;
    static inline QString s_error;
};

TEST_F(BuiltFixture, DatabaseKeepsFileOrderTypesAndCaseBlindText)
{
    {
        // The inner scope destroys db and q before removeDatabase, because Qt expects no database
        // handle or query on a connection to be alive when the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build-test"));
        // The database file keeps the .mdb name but is opened with the SQLite driver.
        db.setDatabaseName(out(QStringLiteral("vrnbase.mdb")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select word, pri_char, typeof(pri_kk) from jwords")));
        QStringList words;
        while (q.next())
            words << q.value(0).toString();
        // Rows come back in the order of the source table file.
        EXPECT_EQ(words, QStringList({"bat", "sheep", "bee", "shh"}));
        // 'SHH' finds the word stored as "shh", so text comparison in this table ignores case.
        ASSERT_TRUE(q.exec(QStringLiteral("select typeof(pri_kk), P_UNIT from jwords where word = 'SHH'")));
        ASSERT_TRUE(q.next());
        // A missing pri_kk is stored as SQL null, while the empty P_UNIT cell stays empty text.
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("null"));
        EXPECT_EQ(q.value(1).toString(), QString());  // empty text, not Null
        ASSERT_TRUE(q.exec(QStringLiteral("select typeof(set_order), typeof(mp3) from vowels_sound")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("integer"));
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("text"));
        ASSERT_TRUE(q.exec(QStringLiteral("select answer from kk_reco where unitcode like 'k01%'")));
        QList<int> answers;
        while (q.next())
            answers << q.value(0).toInt();
        // The answers come back as integers, in file order.
        EXPECT_EQ(answers, QList<int>({1, 2, 1}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("build-test"));
}

TEST_F(BuiltFixture, StoreAnswersEverySqlText)
{
    // Passes the same folder that the build wrote to.
    const QStringList missing = SqlTextsWithoutRows(s_content->scratch(QStringLiteral("data/Varnelo")));
    EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

TEST_F(BuiltFixture, RulePagesDecodeToTheirSources)
{
    for (const QString htm : {QStringLiteral("a_short"), QStringLiteral("sh_sound")}) {
        const QByteArray file = ReadAll(out(QStringLiteral("xtm/%1.xtm").arg(htm)));
        EXPECT_EQ(file.left(2), RuleFileLead());
        const QString page = DecodeRulePage(ReadTextFile(out(QStringLiteral("xtm/%1.xtm").arg(htm)), "big5"));
        QString source = s_content->read(QStringLiteral("rules/%1.html").arg(htm));
        // The built page declares Big5 in place of the source's UTF-8. Apart from that, the
        // decoded page must equal the source text.
        source.replace(QStringLiteral("charset=\"utf-8\""), QStringLiteral("charset=\"big5\""));
        EXPECT_EQ(page, source);
    }
    // The stylesheet reads back through ReadBig5TextFile, without any descrambling step.
    EXPECT_EQ(ReadBig5TextFile(out(QStringLiteral("xtm/css/rulestyle.css"))),
              s_content->read(QStringLiteral("css/rulestyle.css")));
}

TEST_F(BuiltFixture, GlyphsAreGifsOfBothHeightsNamedByTheGlyphRule)
{
    // Each character of the string is a glyph code, and GlyphName turns it into the file name.
    for (const QChar code : QStringLiteral("btpsSiIAe()5")) {
        // font_b holds glyphs 48 pixels high and font_s holds glyphs 27 pixels high.
        for (const auto& [folder, height] : {std::pair{"font_b", 48}, std::pair{"font_s", 27}}) {
            const QString path = out(QStringLiteral("symbol/%1/%2.gif").arg(QLatin1String(folder), GlyphName(code)));
            const QByteArray bytes = ReadAll(path);
            EXPECT_TRUE(bytes.startsWith("GIF89a")) << path.toStdString();
            const QImage img(path);
            EXPECT_EQ(img.height(), height) << path.toStdString();
            EXPECT_GT(img.width(), 2);
        }
    }
    // Transparent ground, dark ink.
    const QImage a(out(QStringLiteral("symbol/font_b/b_A.gif")));
    // The top-left pixel is fully transparent.
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0);
    int dark = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            dark += qAlpha(a.pixel(x, y)) == 255 && qGray(a.pixel(x, y)) < 80;
    EXPECT_GT(dark, 20);
}

TEST_F(BuiltFixture, EveryPageIconExists)
{
    // 5 fixed names plus 3 looks times 5 patterns gives 20 icons, and each must load as an image.
    QStringList names = {"ans_ok.gif", "ans_err.gif", "ex4_cap1.gif", "ex4_cap2.gif", "ex4_cap3.gif"};
    for (const char* look : {"normal", "over", "click"})
        for (const char* icon : {"speaker_s_%1.gif", "speaker_b_%1.jpg", "yes_%1.jpg", "next_%1.jpg", "hint_%1.jpg"})
            names << QString::fromLatin1(icon).arg(QLatin1String(look));
    for (const QString& n : names) {
        const QImage img(out(QStringLiteral("pic/") + n));
        EXPECT_FALSE(img.isNull()) << n.toStdString();
    }
}

TEST_F(BuiltFixture, RecordingsAreScrambledMp3s)
{
    // Human recording: the same bytes after de-scrambling.
    EXPECT_EQ(Descrambled(out(QStringLiteral("xp3/bee.xp3"))), s_human);
    // The stored bytes differ from the recording, so the file was scrambled and not just copied.
    EXPECT_NE(ReadAll(out(QStringLiteral("xp3/bee.xp3"))), s_human);
    // Synthesised: lesson sounds, item, words of both tables; each an MP3 above
    // the scrambled block once de-scrambled.
    for (const char* name : {"a_short", "ee_long", "b_sound", "sh_sound", "bat", "sheep", "shh", "beet"}) {
        const QByteArray mp3 = Descrambled(out(QStringLiteral("xp3/%1.xp3").arg(QLatin1String(name))));
        EXPECT_GT(mp3.size(), 4096) << name;
        // An MPEG frame starts with 0xFF followed by a byte whose top three bits are set. A file
        // may instead open with an ID3 tag.
        const bool frame = uchar(mp3.at(0)) == 0xFF && (uchar(mp3.at(1)) & 0xE0) == 0xE0;
        EXPECT_TRUE(mp3.startsWith("ID3") || frame) << name;
    }
    // Nine files: the eight synthesised names plus bee, so nothing else is written into xp3.
    EXPECT_EQ(QDir(out(QStringLiteral("xp3"))).entryList(QDir::Files).size(), 9);
}

TEST_F(BuiltFixture, VersionFileHoldsTheVersion)
{
    // trimmed allows a line end after the version.
    EXPECT_EQ(ReadAll(out(QStringLiteral("vrndata.ver"))).trimmed(), QByteArray("2.5.1"));
}

TEST(ContentBuild, RebuildUsesTheCacheAndDropsStaleFiles)
{
    ContentFolder content;
    BuildOptions o;
    o.contentDir = content.dir();
    o.outDir = content.scratch(QStringLiteral("Varnelo"));
    o.cacheDir = content.scratch(QStringLiteral("cache"));
    o.version = QStringLiteral("1");
    QString error;
    ASSERT_TRUE(BuildDataFolder(o, &error)) << error.toStdString();
    const QString stale = QDir(o.outDir).filePath(QStringLiteral("xp3/removed.xp3"));
    // A file that the sources do not produce is placed in the output before the rebuild.
    ASSERT_TRUE(WriteAll(stale, "old"));

    QStringList progress;
    o.progress = [&](const QString& line) { progress << line; };
    ASSERT_TRUE(BuildDataFolder(o, &error)) << error.toStdString();
    // No progress line mentions synthesising, so every recording came from the cache that the
    // first build filled.
    EXPECT_FALSE(progress.join('\n').contains(QStringLiteral("synthesising"))) << progress.join('\n').toStdString();
    // The stale file is gone, so the output folder is replaced rather than updated. Neither the
    // .building nor the .old side folder is left behind.
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(o.outDir + QStringLiteral(".building")));
    EXPECT_FALSE(QFileInfo::exists(o.outDir + QStringLiteral(".old")));
}

TEST(ContentBuild, AWordTheVoiceReadsOtherwiseIsSpokenFromItsTranscription)
{
    // The voice reads "read" as the past tense and "when" without its [h];
    // "bat" it reads as the page shows it.
    ContentFolder content;
    const ContentSources sources = LoadContentSources(content.dir());
    // Extends the fixture's phone map with the phones that "read" and "when" need.
    QList<KeyedLine> map = sources.voicePhones;
    map.append({0, QStringLiteral("r"), QStringLiteral("r"), QString()});
    map.append({0, QStringLiteral("d"), QStringLiteral("d"), QString()});
    map.append({0, QStringLiteral("h"), QStringLiteral("hh"), QString()});
    map.append({0, QStringLiteral("w"), QStringLiteral("w"), QString()});
    map.append({0, QStringLiteral("E"), QStringLiteral("eh"), QString()});
    map.append({0, QStringLiteral("n"), QStringLiteral("n"), QString()});
    const auto need = [&](const char* word, const char* kk) {
        RecordingNeed n;
        n.name = n.input = QString::fromLatin1(word);
        n.source = RecordingSource::Text;
        n.what = QStringLiteral("word");
        n.transcription = QString::fromLatin1(kk);
        // value() assumes the transcription maps to voice phones.
        n.kkPhones = KkToVoicePhones(map, n.transcription).value();
        return n;
    };
    const struct {
        const char* word;
        const char* kk;
        int fromKk;
    } cases[] = {{"read", "(rid)", 1}, {"when", "(hwEn)", 1}, {"bat", "(bAt)", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        SynthesisOptions o;
        // Each word gets its own cache folder, so each case synthesises afresh and never reads
        // another case's cached result.
        o.cacheDir = content.scratch(QStringLiteral("cache-%1").arg(QString::fromLatin1(c.word)));
        QString error;
        int fromKk = -1;
        // fromKk receives the number of recordings that were spoken from the transcription rather
        // than from the word's text.
        ASSERT_TRUE(MakeRecordings({need(c.word, c.kk)}, content.scratch(QStringLiteral("xp3")), o, &error, &fromKk))
            << error.toStdString();
        EXPECT_EQ(fromKk, c.fromKk);
    }
}

TEST(ContentBuild, RefusesFaultySourcesAndLeavesTheOldFolder)
{
    ContentFolder content;
    BuildOptions o;
    o.contentDir = content.dir();
    o.outDir = content.scratch(QStringLiteral("Varnelo"));
    o.cacheDir = content.scratch(QStringLiteral("cache"));
    QString error;
    ASSERT_TRUE(BuildDataFolder(o, &error)) << error.toStdString();
    // Removing a rule page that the tables name makes the sources faulty.
    content.remove(QStringLiteral("rules/ee_long.html"));
    EXPECT_FALSE(BuildDataFolder(o, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("fault"))) << error.toStdString();
    // The page from the first build is still there, so a failed build leaves the old folder in
    // place.
    EXPECT_TRUE(QFileInfo::exists(QDir(o.outDir).filePath(QStringLiteral("xtm/ee_long.xtm"))));
}

TEST(ContentBuild, NeverReplacesAFolderThatIsNoDataFolder)
{
    ContentFolder content;
    // A file in a folder that was never built.
    const QString precious = content.scratch(QStringLiteral("home/notes.txt"));
    ASSERT_TRUE(WriteAll(precious, "keep me"));
    BuildOptions o;
    o.contentDir = content.dir();
    o.outDir = content.scratch(QStringLiteral("home"));
    o.cacheDir = content.scratch(QStringLiteral("cache"));
    QString error;
    // BuildDataFolder refuses a target that holds no data folder instead of replacing it.
    EXPECT_FALSE(BuildDataFolder(o, &error));
    EXPECT_EQ(ReadAll(precious), QByteArray("keep me"));
}

TEST(ContentBuild, PadWavAddsSilenceAndKeepsAValidHeader)
{
    // 8 samples of 16-bit mono at 1000 Hz.
    QByteArray wav("RIFF\0\0\0\0WAVEfmt ", 16);
    const char fmt[] = {16, 0, 0, 0, 1, 0, 1, 0, char(0xE8), 3, 0, 0, char(0xD0), 7, 0, 0, 2, 0, 16, 0};
    wav += QByteArray(fmt, sizeof fmt);
    // The data chunk declares 16 bytes, which is 8 samples of 2 bytes.
    wav += QByteArray("data\x10\0\0\0", 8);
    wav += QByteArray(16, '\x11');
    // 0.002 s at 1000 Hz is 2 samples of 2 bytes, so 4 bytes go before the data. 0.003 s is 3
    // samples, so 6 bytes go after it.
    const QByteArray padded = PadWav(wav, 0.002, 0.003);
    // 2 + 3 silent samples of 2 bytes around the 16 data bytes.
    EXPECT_EQ(padded.size(), wav.size() + 10);
    // The 70-byte result keeps the 44-byte header, so the 4 leading zero bytes start at 44, which
    // is 26 bytes from the end.
    EXPECT_EQ(padded.mid(padded.size() - 26, 4), QByteArray("\0\0\0\0", 4));
    EXPECT_EQ(padded.mid(padded.size() - 22, 16), QByteArray(16, '\x11'));
    // The data size at offset 40 grows from 16 to 26.
    EXPECT_EQ(uchar(padded.at(40)), 26);  // data size
    // The RIFF size at offset 4 is the file size less 8: 70 − 8 = 62.
    EXPECT_EQ(uchar(padded.at(4)), padded.size() - 8);
    // Input without a WAV header comes back unchanged.
    EXPECT_EQ(PadWav("not a wav", 1, 1), QByteArray("not a wav"));
}

} // namespace
