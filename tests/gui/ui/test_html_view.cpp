/*
 * Runs HtmlView end to end in a real web engine. It covers pages written with WritePage, and links
 * or navigations whose URL starts with exactly lower-case "cmd:": these become commandReceived
 * signals and are cancelled, while every other navigation goes ahead. Large pages, rewrites, glyph
 * images from the data folder and pages that reach outside while loading are covered too.
 * ViewFixture hosts one view, collects its commands and counts pageLoaded; write() checks that the
 * view is hidden until the load finishes and shown after. Script calls answer asynchronously, so
 * evaluate() and waitUntil() spin the event loop until the callback or condition arrives.
 */
#include "app/AppValues.h"
#include "pages/PageFrame.h"
#include "pages/PhoneticHtml.h"
#include "ui/HtmlView.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QVariant>
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Runs the event loop until pred holds or the time is up.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 20000) { return WaitUntil(pred, timeoutMs); }

// Runs js and spins the event loop until the callback stores its value. If the wait times out, the
// default QVariant comes back, and toInt() reads that as 0, so the comparisons fail instead of
// hanging.
QVariant evaluate(HtmlView& view, const QString& js)
{
    QVariant result;
    bool done = false;
    view.RunScript(js, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    waitUntil([&] { return done; });
    return result;
}

struct ViewFixture : ::testing::Test {
    QWidget host;
    HtmlView* view = nullptr;
    QStringList commands;
    int loads = 0;

    // The view is a child of host, so it is destroyed with the fixture. host is shown last, so the
    // view is hidden only because of its own state and not because its parent is.
    void SetUp() override
    {
        host.resize(400, 300);
        view = new HtmlView(QStringLiteral("frmTest"), QStringLiteral("webTest"), &host);
        view->setGeometry(0, 0, 400, 300);
        // Every command is appended in order, so a test can check that exactly one arrived and
        // what it said.
        QObject::connect(view, &HtmlView::commandReceived, [this](const QString& c) { commands << c; });
        QObject::connect(view, &HtmlView::pageLoaded, [this] { ++loads; });
        host.show();
    }

    void write(const QString& html)
    {
        // Waits for the load count to rise, not for a flag, because one test may write several
        // pages into the same view.
        const int before = loads;
        view->WritePage(html);
        EXPECT_FALSE(view->isVisible()) << "hidden until the page is in place";
        ASSERT_TRUE(waitUntil([&] { return loads > before; }));
        EXPECT_TRUE(view->isVisible());
    }
};

// A selectable list whose row values hold spaces, a '#', CJK text, both kinds of quote, a
// backslash and markup. It also holds four links and a script that sets window.marker.
QString linkPage()
{
    QString page = SelectableListPage({{QStringLiteral("a e"), QStringLiteral("row 0")},
                                       {QStringLiteral("x:y#z"), QStringLiteral("row 1")},
                                       {QStringLiteral("中文 字"), QStringLiteral("row 2")},
                                       {QStringLiteral("it's"), QStringLiteral("row 3")},
                                       {QStringLiteral("say \"hi\""), QStringLiteral("row 4")},
                                       {QStringLiteral("back\\slash"), QStringLiteral("row 5")},
                                       {QStringLiteral("a</script>&amp;b"), QStringLiteral("row 6")}});
    const QString links = QStringLiteral(
        "<a id='speaker' href='cmd:喇叭 one'>speaker</a>"
        "<a id='answer' href='cmd:ANS:Y:S1,b c'>answer</a>"
        "<a id='upper' href='CMD:shout'>upper</a>"
        "<a id='blank' href='about:blank'>blank</a>"
        "<script>window.marker = 42;</script>\r\n");
    // lastIndexOf puts the links and the script inside the body, after the list. The marker lets a
    // test tell whether the document was replaced.
    page.insert(page.lastIndexOf(QStringLiteral("</body>")), links);
    return page;
}
}

TEST_F(ViewFixture, CommandLinksReachTheHandlerAndAreCancelled)
{
    write(linkPage());
    const QUrl written = view->url();

    struct Case {
        const char* click;
        const char* command;
    };
    // Row clicks come back as the row index, '#', then the value exactly as written. For example,
    // row 1 gives "1#x:y#z", keeping its own colons and '#'. Links and location.href give the text
    // after "cmd:", spaces and commas kept.
    const Case cases[] = {
        {"document.querySelectorAll('td')[0].click()", "0#a e"},
        {"document.querySelectorAll('td')[1].click()", "1#x:y#z"},
        {"document.querySelectorAll('td')[2].click()", "2#中文 字"},
        // Row values with quotes, a backslash or markup still come back whole.
        {"document.querySelectorAll('td')[3].click()", "3#it's"},
        {"document.querySelectorAll('td')[4].click()", "4#say \"hi\""},
        {"document.querySelectorAll('td')[5].click()", "5#back\\slash"},
        {"document.querySelectorAll('td')[6].click()", "6#a</script>&amp;b"},
        {"document.getElementById('speaker').click()", "喇叭 one"},
        {"document.getElementById('answer').click()", "ANS:Y:S1,b c"},
        {"location.href = 'cmd:NEXT:S12,apple'", "NEXT:S12,apple"},
    };
    // Each action must yield exactly one command and leave both url() and window.marker unchanged.
    // This shows the navigation was cancelled rather than the page being reloaded or replaced.
    for (const Case& c : cases) {
        commands.clear();
        view->RunScript(QString::fromUtf8(c.click));
        ASSERT_TRUE(waitUntil([&] { return !commands.isEmpty(); })) << c.click;
        EXPECT_EQ(commands, QStringList{QString::fromUtf8(c.command)}) << c.click;
        // Cancelled: the same document is still there, its script state intact.
        EXPECT_EQ(view->url(), written);
        EXPECT_EQ(evaluate(*view, QStringLiteral("window.marker")).toInt(), 42) << c.click;
    }
    // The row script recoloured the clicked row.
    EXPECT_EQ(evaluate(*view, QStringLiteral("lastIndex")).toInt(), 6);
}

TEST_F(ViewFixture, OtherNavigationsProceed)
{
    write(linkPage());
    commands.clear();

    // Upper-case "CMD:" is not the command prefix, so no command may arrive. The page is written
    // again afterwards because the view may have gone on to that address.
    view->RunScript(QStringLiteral("document.getElementById('upper').click()"));
    // Nothing to wait for but time: give the engine a moment to deliver anything.
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(commands.isEmpty()) << commands.join(QLatin1Char('|')).toStdString();

    write(linkPage());
    commands.clear();
    view->RunScript(QStringLiteral("document.getElementById('blank').click()"));
    // about:blank is an ordinary navigation: it must complete and change url() without sending any
    // command.
    ASSERT_TRUE(waitUntil([&] { return view->url() == QUrl(QStringLiteral("about:blank")); }));
    EXPECT_TRUE(commands.isEmpty());
}

TEST_F(ViewFixture, OnlyTheExactPrefixIsACommandHoweverTheNavigationStarts)
{
    struct Case {
        const char* name;
        const char* body;
        const char* trigger;  // run once the page has loaded; none: the page navigates by itself
        const char* command;  // none: not a command, the navigation goes ahead
    };
    // Each case makes the page navigate at a different moment: during load, from an early click,
    // from a later function call, through a link added after load, or through a handler set by
    // script. Only lower-case "cmd:" counts as a command; the mixed-case forms must navigate on.
    const Case cases[] = {
        {"a script body while the page loads", "<script>location.href = 'CMD:body';</script>", nullptr, nullptr},
        {"the same with the exact prefix", "<script>location.href = 'cmd:body';</script>", nullptr, "body"},
        {"an inline script clicking a link before the page is ready",
            "<a id='early' href='Cmd:early'>early</a><script>document.getElementById('early').click();</script>", nullptr,
            nullptr},
        {"a page function run later", "<script>function go() { location.href = \"CMD:later\"; }</script>", "go()", nullptr},
        {"the same with the exact prefix", "<script>function go() { location.href = \"cmd:later\"; }</script>", "go()",
            "later"},
        {"a link added by script once the page has loaded",
            "<script>window.addEventListener('load', function () { var a = document.createElement('a');"
            " a.id = 'added'; a.href = 'CMD:added'; document.body.appendChild(a); });</script>",
            "document.getElementById('added').click()", nullptr},
        {"an event handler set by script",
            "<div id='d'>d</div><script>document.getElementById('d').setAttribute('onclick',"
            " \"location.href='cMd:handler'\");</script>",
            "document.getElementById('d').click()", nullptr},
    };
    // n gives each per-case view its own name: webCase1, webCase2 and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.body);
        // A view of its own for each case: one that went on to another address
        // may still be finishing that load.
        HtmlView caseView(QStringLiteral("frmTest"), QStringLiteral("webCase%1").arg(++n), &host);
        caseView.setGeometry(0, 0, 400, 300);
        QStringList received;
        bool loaded = false;
        QObject::connect(&caseView, &HtmlView::commandReceived, [&](const QString& command) { received << command; });
        QObject::connect(&caseView, &HtmlView::pageLoaded, [&] { loaded = true; });
        caseView.WritePage(GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + BodyTagScrolling()
                           + QStringLiteral("\r\n") + QString::fromUtf8(c.body)
                           + GetHtmlFrame(QStringLiteral("FOOTER"), QString()));
        // Trigger cases wait for pageLoaded first, so the script runs in the finished page and not
        // while it is still loading.
        if (c.trigger) {
            ASSERT_TRUE(waitUntil([&] { return loaded; }));
            caseView.RunScript(QString::fromUtf8(c.trigger));
        }
        // Command cases expect exactly the text after the prefix. The other cases pass once url()
        // reaches the cmd scheme, which means the engine went on to the named address and did not
        // cancel it.
        if (c.command) {
            ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
            EXPECT_EQ(received, QStringList{QString::fromUtf8(c.command)});
        } else {
            // Not cancelled: the view goes on to the address the page named.
            EXPECT_TRUE(waitUntil([&] { return caseView.url().scheme() == QLatin1String("cmd"); }, 5000))
                << caseView.url().toString().toStdString();
            EXPECT_TRUE(received.isEmpty()) << received.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST_F(ViewFixture, LargePageLoads)
{
    // Larger than the engine's limit for pushing HTML into a page directly.
    QString line = QStringLiteral("<p>");
    while (line.size() < 1000)
        line += QStringLiteral("長長的頁面 long page ");
    line += QStringLiteral("</p>\r\n");
    // Counts UTF-8 bytes, not QChars, because each CJK character here encodes to three bytes. The
    // loop below then stops once about 3 MiB of encoded filler is built.
    const qsizetype lineBytes = line.toUtf8().size();
    QString filler;
    for (qsizetype bytes = 0; bytes < 3 * 1024 * 1024; bytes += lineBytes)
        filler += line;
    const QString page = GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + BodyTagScrolling()
        // Not displayed: the size is what matters here, not the time to lay it out.
        + QStringLiteral("\r\n<div style='display:none'>") + filler + QStringLiteral("</div><p id='end'>END</p>")
        + GetHtmlFrame(QStringLiteral("FOOTER"), QString());
    write(page);
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('end').textContent")).toString(), QStringLiteral("END"));
    // Each filler line carries one <p>, and the END paragraph adds one more. The count shows that
    // no part of the page was cut off.
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementsByTagName('p').length")).toInt(),
              filler.count(QStringLiteral("<p>")) + 1);
}

TEST_F(ViewFixture, RewritingReplacesThePage)
{
    // The second write must replace the first page, not append to it, so the same id now holds the
    // second text.
    write(GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + BodyTagScrolling()
          + QStringLiteral("\r\n<p id='t'>first</p>") + GetHtmlFrame(QStringLiteral("FOOTER"), QString()));
    write(GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + BodyTagScrolling()
          + QStringLiteral("\r\n<p id='t'>第二</p>") + GetHtmlFrame(QStringLiteral("FOOTER"), QString()));
    EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('t').textContent")).toString(), QStringLiteral("第二"));
}

TEST_F(ViewFixture, PagesShowGlyphsFromTheDataFolder)
{
    // A data folder with two glyphs, addressed as every page addresses them:
    // the glyph base, then "font_s\" with a backslash. Temporary folders may
    // carry characters that mean something in a URL or in the page's quotes.
    QTemporaryDir tmp;
    // Each name puts a character into the temporary folder path that means something in a URL or
    // in a quoted attribute. The glyphs load only if the page's addresses carry that character
    // through intact.
    for (const char* name : {"plain", "a#b", "why?", "100%", "it's"}) {
        SCOPED_TRACE(name);
        MutableApp().TempFolder = tmp.filePath(QString::fromUtf8(name));
        MutableApp().ProductFolderName = QStringLiteral("Varnelo");
        const QString folder = DataFolder() + QStringLiteral("/symbol/font_s");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Both images are PNG data saved under .gif names; 12 by 27 matches the height of 27
        // passed to GetPhoneticHtml.
        QImage glyph(12, 27, QImage::Format_RGB32);
        glyph.fill(Qt::black);
        ASSERT_TRUE(glyph.save(folder + QStringLiteral("/s_a.gif"), "PNG"));
        ASSERT_TRUE(glyph.save(folder + QStringLiteral("/long.gif"), "PNG"));

        const QString page = GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + BodyTagScrolling()
            + QStringLiteral("\r\n") + GetPhoneticHtml(GlyphBase(), QStringLiteral("a:"), 27)
            + GetHtmlFrame(QStringLiteral("FOOTER"), QString());
        write(page);
        // Counts images that have finished and decoded to a non-zero width. Two means both glyph
        // files were found and read.
        const QString loaded = QStringLiteral(
            "(function(){var n=0;for(const i of document.images){if(i.complete&&i.naturalWidth>0)++n;}return n;})()");
        EXPECT_TRUE(waitUntil([&] { return evaluate(*view, loaded).toInt() == 2; }, 5000)) << "both glyph images load";
    }
}

TEST_F(ViewFixture, APageThatReachesOutWhileLoadingStillShows)
{
    // Content can carry markup and script that leave the page or fetch from
    // outside as it loads; all of it is refused and the written page is
    // shown all the same.
    const QStringList payloads = {
        "<script>location.href='http://127.0.0.1:9/away';</script>",
        "<script>location.href='file:///etc/passwd';</script>",
        "<iframe src=file:///etc/passwd></iframe>",
        "<iframe src='http://127.0.0.1:9/frame'></iframe>",
        "<img src=http://127.0.0.1:9/img>",
        "<script>var r=new XMLHttpRequest();r.open('GET','file:///etc/passwd',false);r.send();</script>",
    };
    // Each payload goes into its own written page. The paragraph must still read "kept", and the
    // view must still be on the page scheme, so the navigation or fetch did not replace the page.
    for (const QString& payload : payloads) {
        SCOPED_TRACE(payload.toStdString());
        write(GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + BodyTagScrolling()
              + QStringLiteral("\r\n<p id='t'>kept</p>") + payload + GetHtmlFrame(QStringLiteral("FOOTER"), QString()));
        EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('t').textContent")).toString(), QStringLiteral("kept"))
            << payload.toStdString();
        EXPECT_EQ(view->url().scheme(), QStringLiteral("page")) << payload.toStdString();
    }
}

TEST(PreparedView, TracesNothingAndTheWrittenPageLoadsInTheRendererItStarted)
{
    // Written while the empty page still loads, and written after it.
    for (const bool waitForEmptyPage : {false, true}) {
        SCOPED_TRACE(waitForEmptyPage ? "written after the empty page" : "written at once");
        TraceRecording trace;
        QWidget host;
        host.resize(400, 300);
        auto* view = new HtmlView(QStringLiteral("frmTest"), QStringLiteral("webTest"), &host);
        view->setGeometry(0, 0, 400, 300);
        view->hide();
        int loads = 0;
        QObject::connect(view, &HtmlView::pageLoaded, [&] { ++loads; });
        // Prepare loads an empty page ahead of use. It must not emit pageLoaded, show the view or
        // record any trace events, whether the page is written now or after the empty page has
        // arrived.
        view->Prepare();
        qint64 preparedRenderer = 0;
        if (waitForEmptyPage) {
            // In the waiting case, the renderer pid is taken once the empty page is on the page
            // scheme. The check further down then shows that WritePage kept that renderer.
            ASSERT_TRUE(waitUntil([&] { return view->page()->renderProcessPid() > 0 && view->url().scheme() == "page"; }));
            preparedRenderer = view->page()->renderProcessPid();
        }
        EXPECT_TRUE(trace.events().isEmpty()) << "preparing is not a page";
        EXPECT_EQ(loads, 0);
        EXPECT_FALSE(view->isVisible());

        host.show();
        view->WritePage(GetHtmlFrame(QStringLiteral("HEADER"), QStringLiteral("#FFFFFF")) + BodyTagScrolling()
                        + QStringLiteral("\r\n<p id='t'>寫入</p>") + GetHtmlFrame(QStringLiteral("FOOTER"), QString()));
        ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(evaluate(*view, QStringLiteral("document.getElementById('t').textContent")).toString(),
                  QStringLiteral("寫入"));
        if (waitForEmptyPage)
            EXPECT_EQ(view->page()->renderProcessPid(), preparedRenderer) << "the written page needed a renderer of its own";
        // The trace must hold exactly one "page" event followed by one "pageLoaded" event,
        // whichever moment the page was written.
        QStringList kinds;
        for (const QJsonObject& e : trace.events())
            kinds << e.value(QStringLiteral("ev")).toString();
        EXPECT_EQ(kinds, QStringList({QStringLiteral("page"), QStringLiteral("pageLoaded")}));
    }
}
