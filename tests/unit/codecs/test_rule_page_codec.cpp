/*
 * Tests the rule-page codec. EncodeRulePage puts a 27-character ASCII header before the body and
 * four key characters after it, and scrambles only the ASCII characters of the body.
 * DecodeRulePage reverses this. Big5FileBytes, ReadTextFile and ReadBig5TextFile move that text to
 * and from Big5 files on disk. The tests go from text to bytes and back, pin how the keys advance
 * with a page built by hand, and cover text that Big5 has no code for.
 */
#include "codecs/RulePageCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The scrambled body of an encoded page: without header and key characters.
QString ScrambledBody(const QString& fileText) { return fileText.mid(27).chopped(4); }

// Returns the path even when the file could not be opened, so a failed write only shows later as a
// mismatch in what is read back.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

TEST(RulePageCodec, RoundTripsPagesOfEveryKind)
{
    // The cases are an empty body, one character, CR LF line breaks, mixed ASCII and Chinese, and
    // Chinese only. This tests the key counter with and without the characters it skips.
    const QString cases[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("<html><head><title>ai</title></head>\r\n<body>rain (ren)</body></html>"),
        QString::fromUtf8("<p>母音 a 的發音：cat (kAt)，「貓」。</p>"),
        QString::fromUtf8("全是中文的內容，沒有英文。"),
    };
    for (const QString& body : cases) {
        const QString file = EncodeRulePage(body);
        // The size is header plus body plus keys, so a one-character body gives a 32-character
        // file.
        EXPECT_EQ(file.size(), 27 + body.size() + 4) << body.toStdString();
        EXPECT_EQ(DecodeRulePage(file), body) << body.toStdString();
    }
}

TEST(RulePageCodec, EveryAsciiCodeSurvivesTheFileRoundTrip)
{
    QString body;
    for (int c = 0; c < 128; ++c)
        body.append(QChar(char16_t(c)));
    // The 128 ASCII codes, then one Chinese character, then the same 128 codes again, so the keys
    // must still line up after a double-byte character.
    body += QString::fromUtf8("中") + body;
    QTemporaryDir dir;
    QString error;
    // On failure Big5FileBytes returns empty bytes and puts the reason into error, which the
    // assertion prints.
    const QByteArray bytes = Big5FileBytes(EncodeRulePage(body), &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const QString path = WriteFile(dir, QStringLiteral("all.xtm"), bytes);
    EXPECT_EQ(DecodeRulePage(ReadTextFile(path, "big5")), body);
}

TEST(RulePageCodec, ScrambledFileIsBig5WithAsciiKeysAndHeader)
{
    const QString body = QString::fromUtf8("<b>ee (i)</b> 長母音");
    const QString file = EncodeRulePage(body);
    // The header is pure ASCII.
    for (QChar c : file.first(27))
        EXPECT_LT(c.unicode(), 0x80);
    // The key characters are printable ASCII, from 0x21 to 0x7E.
    for (QChar c : file.right(4)) {
        EXPECT_GT(c.unicode(), 0x20);
        EXPECT_LT(c.unicode(), 0x7F);
    }
    // Every ASCII character stays ASCII, Chinese is untouched.
    const QString scrambled = ScrambledBody(file);
    ASSERT_EQ(scrambled.size(), body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i).unicode() < 0x80)
            EXPECT_LT(scrambled.at(i).unicode(), 0x80);
        else
            EXPECT_EQ(scrambled.at(i), body.at(i));
    }
    // Catches an encoder that leaves the body as it is, which would pass every check above.
    EXPECT_NE(scrambled, body);
}

TEST(RulePageCodec, ChineseOnlyBodyIsStoredUnchanged)
{
    const QString body = QString::fromUtf8("（長母音）「例字」。");
    EXPECT_EQ(ScrambledBody(EncodeRulePage(body)), body);
    EXPECT_EQ(DecodeRulePage(EncodeRulePage(body)), body);
}

TEST(RulePageCodec, KeyCounterSkipsDoubleByteCharacters)
{
    // Header, body "a中a", keys: key 1 is the last character. With all four
    // key values known, the two ASCII characters must take keys 1 and 2.
    const int offsets[4] = {0x23, 0x2F, 0x31, 0x3B};
    const int keys[4] = {5, 9, 17, 33};
    // The file is built by hand. It has 27 header characters, then the body with each ASCII
    // character XORed with its key, then the keys.
    QString file = QString(27, QChar(u'h'));
    file += QChar(char16_t(u'a' ^ keys[0]));
    file += QString::fromUtf8("中");
    // The second ASCII character takes key 2 although it is the third character, because the
    // Chinese character between them does not advance the counter.
    file += QChar(char16_t(u'a' ^ keys[1]));
    // The keys are written from key 4 down to key 1, each one added to its own offset, so key 1
    // ends up as the last character of the file.
    for (int k = 3; k >= 0; --k)
        file += QChar(char16_t(keys[k] + offsets[k]));
    EXPECT_EQ(DecodeRulePage(file), QString::fromUtf8("a中a"));
}

TEST(RulePageCodec, DecodingTwiceRestoresTheScrambledText)
{
    const QString body = QStringLiteral("<p class='ex'>boat (bot)</p>");
    const QString file = EncodeRulePage(body);
    const QString header = file.first(27);
    const QString keys = file.right(4);
    const QString once = DecodeRulePage(file);
    // Decoding applies the same XOR as encoding. Decoding the decoded body again, under the same
    // header and keys, therefore gives back the scrambled body.
    EXPECT_EQ(DecodeRulePage(header + once + keys), ScrambledBody(file));
}

TEST(RulePageCodec, ShortTextGivesEmptyPage)
{
    EXPECT_EQ(DecodeRulePage(QString()), QString());
    // 30 characters is one fewer than the 31 that a header and keys take, so the result is empty.
    EXPECT_EQ(DecodeRulePage(QString(30, QChar(u'x'))), QString());
}

TEST(RulePageCodec, ReadsFromByteOffsetTwo)
{
    QTemporaryDir dir;
    QString error;
    const QString text = QString::fromUtf8("body { color: #333; } /* 說明 */");
    const QByteArray bytes = Big5FileBytes(text, &error);
    // Big5FileBytes starts the bytes with the two-byte lead, and ReadBig5TextFile returns the text
    // without it.
    ASSERT_EQ(bytes.left(2), RuleFileLead());
    const QString path = WriteFile(dir, QStringLiteral("rulestyle.css"), bytes);
    EXPECT_EQ(ReadBig5TextFile(path), text);
    // A file that does not exist reads as an empty string.
    EXPECT_EQ(ReadBig5TextFile(dir.filePath(QStringLiteral("missing.css"))), QString());
}

TEST(RulePageCodec, RefusesTextBig5CannotHold)
{
    QString error;
    // Simplified characters have no Big5 code, and the error names the character.
    EXPECT_TRUE(Big5FileBytes(QString::fromUtf8("简体"), &error).isEmpty());
    EXPECT_TRUE(error.contains(QString::fromUtf8("简"))) << error.toStdString();
    QString bad;
    // The emoji comes back through bad as the character Big5 cannot hold.
    EXPECT_FALSE(IsBig5Encodable(QString::fromUtf8("cat 😀"), &bad));
    EXPECT_EQ(bad, QString::fromUtf8("😀"));
    // Full-width punctuation and the mark ˋ are within Big5, and the pointer for the bad character
    // may be left out.
    EXPECT_TRUE(IsBig5Encodable(QString::fromUtf8("母音：「ˋ」（）")));
}

} // namespace
