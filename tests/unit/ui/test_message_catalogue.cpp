/*
 * Checks the message catalogue and the helpers for message and progress boxes. It covers text and
 * caption lookup by exact id string, the leading line break added to short texts, and the answer
 * each button gives per button set. It also covers the auto-answer setting, button placement in
 * twips and the moving progress highlight. The last test scans the source tree: every MessageId
 * constant must have text, and no box may be opened with a bare number.
 */
#include "ui/MessageCatalogue.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Returns the file as UTF-8 text, or an empty string if it cannot be opened, so a missing file
// simply yields no matches.
QString ReadSource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}

TEST(MessageCatalogue, Texts)
{
    EXPECT_EQ(MessageText(QStringLiteral("40"), {}), QStringLiteral("您確定要離開本程式嗎?"));
    EXPECT_EQ(MessageText(QStringLiteral("4"), {}), QStringLiteral("目前已有新版程式! \r\n\r\n您是否要現在進行更新?"));
    EXPECT_EQ(MessageText(QStringLiteral("47"), {}),
              QStringLiteral("軟體已有重大的變革, 需重新安裝程式！ \r\n\r\n您是否要現在進行下載安裝?"));
    // "9001" takes an argument that is inserted into its text.
    EXPECT_EQ(MessageText(QStringLiteral("9001"), QStringLiteral("相關例字")), QStringLiteral("找不到相關例字資料！"));
    EXPECT_EQ(ProgressText(QStringLiteral("3001")), QStringLiteral("正在檢查與建立必要組件資料中...."));
    EXPECT_EQ(ProgressText(QStringLiteral("3007")), QStringLiteral("正在更新資料中, 請稍候...."));
    // Identifiers are exact texts; the two catalogues are apart.
    for (const char* id : {"040", " 40", "40 ", "", "3001", "2"})
        EXPECT_EQ(MessageText(QString::fromLatin1(id), {}), QString()) << id;
    // Message and progress ids are looked up in separate tables: "40" has no progress text, and
    // "3001" has no message text.
    EXPECT_EQ(ProgressText(QStringLiteral("40")), QString());
    EXPECT_EQ(ProgressText(QStringLiteral("03001")), QString());
}

TEST(MessageCatalogue, Captions)
{
    struct Case {
        const char* id;
        const char* box;
        const char* progress;
    };
    // Only id "0" has a progress caption; ids past 3 and the padded "00" give empty strings.
    const Case cases[] = {
        {"0", "訊息", "請稍候"}, {"1", "錯誤", ""}, {"2", "詢問", ""}, {"3", "軟體更新", ""}, {"4", "", ""}, {"00", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionText(QString::fromLatin1(c.id)), QString::fromUtf8(c.box)) << c.id;
        EXPECT_EQ(ProgressCaptionText(QString::fromLatin1(c.id)), QString::fromUtf8(c.progress)) << c.id;
    }
}

TEST(MessageCatalogue, ShortTextsMoveToTheSecondLine)
{
    // "40" has 11 characters, "9001" with 相關例字 10; 19 is still short, 20 is not.
    EXPECT_EQ(WithLeadingCrlf(MessageText(QStringLiteral("40"), {})), QStringLiteral("\r\n您確定要離開本程式嗎?"));
    EXPECT_EQ(WithLeadingCrlf(MessageText(QStringLiteral("9001"), QStringLiteral("相關例字"))),
              QStringLiteral("\r\n找不到相關例字資料！"));
    EXPECT_EQ(WithLeadingCrlf(QString(19, QLatin1Char('x'))), QStringLiteral("\r\n") + QString(19, QLatin1Char('x')));
    EXPECT_EQ(WithLeadingCrlf(QString(20, QLatin1Char('x'))), QString(20, QLatin1Char('x')));
    // An empty text counts as short, so the result is the line break alone.
    EXPECT_EQ(WithLeadingCrlf(QString()), QStringLiteral("\r\n"));
    const QString progress = ProgressText(QStringLiteral("3001"));
    // The expectation is computed from the text's own length, so it holds whatever that text is.
    EXPECT_EQ(WithLeadingCrlf(progress), progress.size() < 20 ? QStringLiteral("\r\n") + progress : progress);
}

TEST(MessageCatalogue, AnswersPerButtonSet)
{
    struct Case {
        const char* buttons;
        const char* ok;
        const char* cancel;
        const char* close;  // Alt+F4 on the window
    };
    // Only exact upper-case set names match. Closing an OK box answers OK; closing a two-button
    // box answers like its second button.
    const Case cases[] = {
        {"OK", "OK", "CANCEL", "OK"}, {"OK_CANCEL", "OK", "CANCEL", "CANCEL"}, {"YES_NO", "YES", "NO", "NO"},
        {"ok", "", "", ""},           {"", "", "", ""},                        {"YES_NO ", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnswerFor(QString::fromLatin1(c.buttons), MessageButton::OK), QString::fromLatin1(c.ok)) << c.buttons;
        EXPECT_EQ(AnswerFor(QString::fromLatin1(c.buttons), MessageButton::Cancel), QString::fromLatin1(c.cancel)) << c.buttons;
        EXPECT_EQ(CloseAnswerFor(QString::fromLatin1(c.buttons)), QString::fromLatin1(c.close)) << c.buttons;
    }
}

TEST(MessageCatalogue, AutoAnswerSetting)
{
    struct Case {
        const char* setting;
        const char* id;
        const char* wanted;
    };
    // The setting is a comma list of id=answer pairs plus an optional bare answer used for any
    // other id; spaces around each part are ignored.
    const Case cases[] = {
        {"OK", "40", "OK"},
        {"4=NO,4006=YES,OK", "4", "NO"},
        {"4=NO,4006=YES,OK", "4006", "YES"},
        {"4=NO,4006=YES,OK", "40", "OK"},      // "40" is not "4": ids compare exactly
        {"4=NO", "5", ""},                     // no fallback given
        {" 47 = NO , YES ", "47", "NO"},
        {"", "1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoAnswerFor(QString::fromLatin1(c.setting), QString::fromLatin1(c.id)), QString::fromLatin1(c.wanted))
            << c.setting << " / " << c.id;
}

TEST(MessageCatalogue, ButtonLayout)
{
    // Window 5985 twips wide, buttons 1650: middle 2992.
    const MessageButtonLayout one = LayoutMessageButtons(QStringLiteral("OK"));
    EXPECT_TRUE(one.okVisible);
    EXPECT_FALSE(one.cancelVisible);
    // A single button is centred: 2992 - 1650/2 = 2992 - 825 = 2167.
    EXPECT_EQ(one.okLeft, 2167);

    for (const char* set : {"OK_CANCEL", "YES_NO"}) {
        const MessageButtonLayout two = LayoutMessageButtons(QString::fromLatin1(set));
        EXPECT_TRUE(two.okVisible && two.cancelVisible) << set;
        // The two buttons sit 100 twips either side of the middle, so OK's right edge is at 2892
        // and Cancel's left edge at 3092.
        EXPECT_EQ(two.okLeft + 1650, 2992 - 100) << set;
        EXPECT_EQ(two.cancelLeft, 2992 + 100) << set;
    }

    const MessageButtonLayout none = LayoutMessageButtons(QStringLiteral("RETRY"));
    // Any set besides these three hides both buttons.
    EXPECT_FALSE(none.okVisible || none.cancelVisible);
}

TEST(MessageCatalogue, ProgressHighlightWraps)
{
    // Starts at 30, moves 200 a tick, re-enters from the left once at or past the bar's end.
    int left = 30;
    int ticks = 0;
    while (left >= 0) {
        // Arguments are the current left, the highlight width 1215 and the bar width 5250; a
        // result below zero marks the wrap.
        left = NextProgressFlashLeft(left, 1215, 5250);
        ++ticks;
    }
    EXPECT_EQ(ticks, 27);  // 30 + 26 * 200 = 5230, the next step reaches 5430
    EXPECT_EQ(left, -1215);
    // After wrapping, it moves 200 again, from -1215 to -1015.
    EXPECT_EQ(NextProgressFlashLeft(-1215, 1215, 5250), -1015);
    // 5049 + 200 = 5249 is still short of 5250, so it moves; from 5050 the step would reach 5250,
    // so it wraps instead.
    EXPECT_EQ(NextProgressFlashLeft(5049, 1215, 5250), 5249);
    EXPECT_EQ(NextProgressFlashLeft(5050, 1215, 5250), -1215);
}

// Every message the program shows is named by its constant, and every
// constant named anywhere has a text: a message added without its text, or
// shown by a bare number, fails here rather than as an empty box.
TEST(MessageCatalogue, EveryIdUsedHasText)
{
    const QString source = QStringLiteral(VARNELO_SOURCE_DIR);
    const QString header = ReadSource(source + QStringLiteral("/src/ui/MessageCatalogue.h"));
    // Only the MessageId block is read, from its opening to the first closing brace. Each constant
    // must appear on one line in the form the pattern matches.
    const qsizetype begin = header.indexOf(QStringLiteral("namespace MessageId {"));
    const qsizetype end = header.indexOf(QLatin1Char('}'), begin);
    ASSERT_GE(begin, 0);
    QHash<QString, QString> ids;
    const QRegularExpression constant(QStringLiteral(R"re(inline const QString (\w+) = QStringLiteral\("(\d+)"\))re"));
    for (const auto& m : constant.globalMatch(header.mid(begin, end - begin)))
        ids.insert(m.captured(1), m.captured(2));
    ASSERT_FALSE(ids.isEmpty());
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        EXPECT_FALSE(MessageText(it.value(), QStringLiteral("x")).isEmpty() && ProgressText(it.value()).isEmpty())
            << "MessageId::" << it.key().toStdString() << " (" << it.value().toStdString() << ") has no text";

    const QRegularExpression used(QStringLiteral(R"re(MessageId::(\w+))re"));
    // A message or progress box opened with a number instead of a constant.
    const QRegularExpression literal(QStringLiteral(R"re((MessageBox|ProgressMsgBox|ShowAndWait)\(\s*(QStringLiteral\(\s*)?"\d)re"));
    int files = 0;
    for (const QString folder : {QStringLiteral("/src"), QStringLiteral("/tools")}) {
        QDirIterator it(source + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = ReadSource(path);
            ++files;
            for (const auto& m : used.globalMatch(text))
                EXPECT_TRUE(ids.contains(m.captured(1))) << path.toStdString() << ": unknown MessageId::" << m.captured(1).toStdString();
            EXPECT_FALSE(literal.match(text).hasMatch()) << path.toStdString() << ": " << literal.match(text).captured(0).toStdString();
        }
    }
    // Fails if the source path led nowhere, which would otherwise let the scan pass with nothing
    // checked.
    EXPECT_GT(files, 0);
}
