/*
 * Tests SettingsValue, which reads or rewrites one key=value entry in a Big5 text file according
 * to a mode string. "R" returns the value from the first line whose key matches exactly. "W"
 * writes the whole file back with that entry changed or appended. A mode such as "X" leaves the
 * file as it was. Each test builds a fresh file in its own temporary folder through SettingsFile,
 * then compares the returned string, the optional ok flag and the file's exact bytes, which a
 * rewrite always ends with CRLF.
 */
#include "app/SettingsStore.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Builds expected file bytes in Big5, the encoding the store writes; FromBig5 is its inverse for
// reading the file back as text.
QByteArray Big5(const QString& s) { return QStringEncoder("Big5").encode(s); }
QString FromBig5(const QByteArray& b) { return QStringDecoder("Big5").decode(b); }

// One settings file per test. The QTemporaryDir is declared before path, so it already exists when
// path is initialised, and it removes the file when the struct goes out of scope.
struct SettingsFile {
    QTemporaryDir dir;
    QString path = dir.filePath("setup.set");
    void write(const QByteArray& bytes)
    {
        QFile f(path);
        // ASSERT_TRUE in a void member returns only from write, not from the test, so a failed
        // open leaves the file absent and the later expectations fail instead.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() const
    {
        QFile f(path);
        // A missing or unreadable file reads as empty bytes, so a test can tell "no file" apart
        // only through QFile::exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// One read scenario: the raw file bytes, the key asked for, and the value SettingsValue must
// return.
struct ReadCase {
    const char* name;
    QByteArray file;
    QString key;
    QString expected;
};
}

TEST(SettingsValue, ReadsTheFirstMatchingEntry)
{
    // Traced: for "publisher  =  abc  " the blanks round key and value are trimmed, giving "abc".
    // Only the first '=' splits a line, so "news.asp?id=5&b=" keeps its later signs. Keys compare
    // case-sensitively, and the first match wins.
    const ReadCase cases[] = {
        {"blanks around key and value", "publisher  =  abc  \r\nx\r\n", "publisher", "abc"},
        {"value keeps every further equals sign", "publisher= news.asp?id=5&b=  \r\n", "publisher", "news.asp?id=5&b="},
        {"key-only line has an empty value", "x\r\npublisher=a\r\n", "x", ""},
        {"case-distinct keys are distinct", "Publisher=upper\r\npublisher=lower\r\n", "publisher", "lower"},
        {"first occurrence wins", "publisher=one\r\npublisher=two\r\n", "publisher", "one"},
        {"absent key", "other=1\r\n", "publisher", ""},
        {"blank lines ignored", "\r\n   \r\npublisher=p\r\n\r\n", "publisher", "p"},
        {"LF-only line ends", "a=1\npublisher=lf\n", "publisher", "lf"},
    };
    for (const auto& c : cases) {
        SettingsFile f;
        f.write(c.file);
        // ok starts false, so the test proves the call sets it true on every successful read,
        // including when the key is absent.
        bool ok = false;
        EXPECT_EQ(SettingsValue(f.path, "R", c.key, "", &ok), c.expected) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(SettingsValue, MissingFileReadsEmptyAndWriteCreatesIt)
{
    SettingsFile f;
    // Reading a missing file returns empty and must not create it; the first write then creates it
    // holding just one CRLF-terminated line.
    EXPECT_EQ(SettingsValue(f.path, "R", "publisher", ""), "");
    EXPECT_FALSE(QFile::exists(f.path));
    SettingsValue(f.path, "W", "publisher", "http://x/news");
    EXPECT_EQ(f.read(), QByteArray("publisher=http://x/news\r\n"));
}

TEST(SettingsValue, WriteRewritesTheWholeFile)
{
    // One write scenario: the file bytes before, the key and value written, and the exact bytes
    // after.
    struct WriteCase {
        const char* name;
        QByteArray before;
        QString key, value;
        QByteArray after;
    };
    // Rewrite rules: lines keep their order but come back as key=value with no blanks, and a
    // key-only line gains '='. Blank lines vanish, and a key not found is appended at the end.
    const WriteCase cases[] = {
        {"replace keeps order, key-only line gains '='", "publisher  =  abc  \r\nx\r\n", "publisher", "def",
         "publisher=def\r\nx=\r\n"},
        {"absent key appended last", "a=1\r\nb=2\r\n", "publisher", "p", "a=1\r\nb=2\r\npublisher=p\r\n"},
        {"blank lines dropped", "a=1\r\n\r\n   \r\nb=2\r\n", "b", "3", "a=1\r\nb=3\r\n"},
        {"value with '=' survives a rewrite", "publisher=news.asp?id=5\r\n", "other", "o",
         "publisher=news.asp?id=5\r\nother=o\r\n"},
        {"case-distinct keys stay two entries", "Publisher=A\r\n", "publisher", "b", "Publisher=A\r\npublisher=b\r\n"},
    };
    for (const auto& c : cases) {
        SettingsFile f;
        f.write(c.before);
        bool ok = false;
        // A write returns an empty string whatever the old value was.
        EXPECT_EQ(SettingsValue(f.path, "W", c.key, c.value, &ok), "") << c.name;
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(f.read(), c.after) << c.name;
    }
}

TEST(SettingsValue, OtherModeOnlyReads)
{
    SettingsFile f;
    f.write("a=1\r\n\r\n");
    // Mode "X" with a value still returns "", and the file, blank line included, keeps its exact
    // bytes.
    EXPECT_EQ(SettingsValue(f.path, "X", "a", "2"), "");
    EXPECT_EQ(f.read(), QByteArray("a=1\r\n\r\n"));
}

// The value goes to disk as Big5 bytes and reads back as the same QString; trimmed() drops the
// trailing CRLF before the text comparison.
TEST(SettingsValue, Big5ValuesRoundTrip)
{
    SettingsFile f;
    const QString value = QStringLiteral("最新消息－中文");
    SettingsValue(f.path, "W", "publisher", value);
    EXPECT_EQ(f.read(), Big5(QStringLiteral("publisher=") + value + QStringLiteral("\r\n")));
    EXPECT_EQ(SettingsValue(f.path, "R", "publisher", ""), value);
    EXPECT_EQ(FromBig5(f.read()).trimmed(), QStringLiteral("publisher=") + value);
}

TEST(SettingsValue, UnencodableValueFailsWithoutTouchingTheFile)
{
    SettingsFile f;
    f.write("a=1\r\n");
    // ok starts true so the test proves the failure clears it. The emoji has no Big5 form, and the
    // file must keep its old bytes rather than be partly rewritten.
    bool ok = true;
    SettingsValue(f.path, "W", "a", QStringLiteral("emoji \U0001F600"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.read(), QByteArray("a=1\r\n"));
}

TEST(SettingsValue, MoreThanAHundredEntriesAreKept)
{
    SettingsFile f;
    QByteArray many;
    // 150 entries show no cap at 100: k149 is still read, and a write keeps all 150 lines in order
    // before the new one.
    for (int i = 0; i < 150; ++i)
        many += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    f.write(many);
    EXPECT_EQ(SettingsValue(f.path, "R", "k149", ""), "149");
    SettingsValue(f.path, "W", "publisher", "p");
    EXPECT_EQ(f.read(), many + "publisher=p\r\n");
}

TEST(SettingsValue, WriteIntoMissingFolderFails)
{
    QTemporaryDir dir;
    bool ok = true;
    // The folders on this path do not exist; the write must report failure through ok.
    SettingsValue(dir.filePath("no/such/setup.set"), "W", "a", "1", &ok);
    EXPECT_FALSE(ok);
}

// A file with bytes Big5 cannot decode (written by another program, or
// damaged) keeps working: the entry changed is written, every other line
// goes back byte for byte, wherever it stood.
TEST(SettingsValue, UndecodableLinesAreCarriedOverAndTheRestStillChanges)
{
    const QByteArray bad = "first=\xA4\x20x\r\n";  // a lead byte without its trail byte
    const QByteArray badKey = "\xFF\xFF=x\r\n";
    const QByteArray badEnd = "last=\xA4\r\n";      // a lead byte at the end of the line
    // base mixes three undecodable lines with two good ones. Every expected result shows each bad
    // line copied back byte for byte in its own place.
    const QByteArray base = bad + "publisher=old\r\n" + badKey + "note=" + Big5(QStringLiteral("中")) + "\r\n" + badEnd;
    struct Case {
        const char* name;
        QString key;
        QString value;
        QByteArray expected;
    };
    // The bad first line's key part is plain ASCII, so "first" is still found and its whole line
    // is replaced by first=fixed.
    const QList<Case> cases = {
        {"a good entry changes", "publisher", "new",
         bad + "publisher=new\r\n" + badKey + "note=" + Big5(QStringLiteral("中")) + "\r\n" + badEnd},
        {"an undecodable entry is replaced when it is the one changed", "first", "fixed",
         "first=fixed\r\npublisher=old\r\n" + badKey + "note=" + Big5(QStringLiteral("中")) + "\r\n" + badEnd},
        {"a new entry goes last", "added", QStringLiteral("值"),
         base + "added=" + Big5(QStringLiteral("值")) + "\r\n"},
    };
    for (const Case& c : cases) {
        SettingsFile f;
        f.write(base);
        // This read before the write shows good entries stay readable despite the bad lines around
        // them.
        EXPECT_EQ(SettingsValue(f.path, "R", "publisher", ""), "old") << c.name;
        bool ok = false;
        SettingsValue(f.path, "W", c.key, c.value, &ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(f.read(), c.expected) << c.name;
        // Reading the changed key back confirms the rewritten file parses to the new value.
        EXPECT_EQ(SettingsValue(f.path, "R", c.key, ""), c.value) << c.name;
    }
}
