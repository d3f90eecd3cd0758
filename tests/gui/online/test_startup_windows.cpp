/*
 * Runs the windows of an online start against local servers: the package download window, the
 * splash screen and the publisher's news window. OnlineStart points the program's temp folder,
 * service address and settings file at a temporary folder for one test and restores them
 * afterwards. Several of these windows block inside their own handlers or are modal, so the tests
 * act through QTimer callbacks that fire inside those waits, and poll the global DownloadDone flag
 * or the window instances to see when they end.
 */
#include "install/WorkFolder.h"
#include "OnlineFixtures.h"

#include "app/AppValues.h"
#include "app/SettingsStore.h"
#include "online/NewsView.h"
#include "online/frmClassDownload.h"
#include "online/frmPublisher.h"
#include "online/frmSplash.h"
#include "ui/frmMessage.h"
#include "support/PeerConnectionProbe.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QPointer>
#include <QSet>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {
// A temporary folder as TMP, the service's address, and answers for every
// message, for one test.
class OnlineStart {
public:
    // InitGlobalValues runs before App() is read, so what gets saved and later restored is the
    // initialised state.
    explicit OnlineStart(const QString& serviceBase)
    {
        qputenv("VARNELO_AUTO_ANSWER", "OK");
        InitGlobalValues();
        m_oldTemp = App().TempFolder;
        m_oldSite = App().ServiceSiteUrl;
        m_oldSettings = App().SettingsFilePath;
        MutableApp().TempFolder = m_tmp.path();
        MutableApp().ServiceSiteUrl = serviceBase;
        MutableApp().SettingsFilePath = DataFolder() + PathSep() + QStringLiteral("setup.set");
        QDir().mkpath(DataFolder());
        // A known version file, so tests can check that a refused or cancelled download leaves it
        // unchanged.
        WriteFile(DataFolder() + QStringLiteral("/vrndata.ver"), "1.0.0\r\n");
        // DownloadDone is global and stays true after an earlier test, so it is cleared here
        // before any wait on it.
        DownloadDone = false;
    }
    // Runs before m_tmp is destroyed, so the settings are restored while the temporary folder
    // still exists.
    ~OnlineStart()
    {
        MutableApp().TempFolder = m_oldTemp;
        MutableApp().ServiceSiteUrl = m_oldSite;
        MutableApp().SettingsFilePath = m_oldSettings;
        qunsetenv("VARNELO_AUTO_ANSWER");
    }
    QString temp(const QString& name) const { return QDir(m_tmp.path()).filePath(name); }

private:
    // Built before the constructor body, so its path is valid there.
    QTemporaryDir m_tmp;
    QString m_oldTemp, m_oldSite, m_oldSettings;
};

// A service whose package is not ours (its signature is 64 bytes of
// nothing), sent at rateKiB KiB/s (0: at once).
std::unique_ptr<ServiceProcess> StartPackageService(qsizetype size, int rateKiB)
{
    // A rate of 0 is written to the config as is, e.g. "download_rate = 0".
    auto service = std::make_unique<ServiceProcess>(
        ServiceConfigText(QStringLiteral("package = vrndata.giz\ndownload_rate = %1\n").arg(rateKiB)));
    WriteFile(QDir(service->folder()).filePath(QStringLiteral("vrndata.giz")), PatternBytes(size));
    WriteFile(QDir(service->folder()).filePath(QStringLiteral("vrndata.giz.sig")), QByteArray(64, 's'));
    return service;
}

// Counts how often the package path appears in the service's output; 0 means the package was never
// requested.
int PackageRequests(const ServiceProcess& service)
{
    return int(service.output().count(QStringLiteral("vrn_download/vrndata.giz")));
}
}

TEST(DownloadWindow, ShowsProgressStaysResponsiveAndRefusesAPackageThatIsNotOurs)
{
    // 1.5 MiB at 512 KiB/s takes about 3 s, enough time for many 20 ms samples.
    auto service = StartPackageService(1536 * 1024, 512);
    ASSERT_TRUE(service->running()) << service->output().toStdString();
    OnlineStart start(service->baseUrl());

    frmClassDownload* w = frmClassDownload::Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NEAR(w->windowOpacity(), 250 / 255.0, 0.01);
    // Before the first report: a bar 1 twip wide and 0 %.
    EXPECT_EQ(w->percentText(), QStringLiteral("0%"));
    EXPECT_EQ(w->progressInnerWidthTwips(), 1);

    // The download blocks inside the window's own handler; a timer keeps
    // running there, as the highlight's does, and looks at the window.
    QSet<int> flashes;
    QSet<QString> percents;
    bool inputOpenWhileDownloading = false;
    bool greyedWhileDownloading = false;
    QTimer look;
    QPointer<frmClassDownload> watched(w);
    // Samples only while the download runs; the QPointer turns null if the window is deleted
    // first.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!watched || !watched->downloading())
            return;
        flashes.insert(watched->progressFlashLeftTwips());
        percents.insert(watched->percentText());
        // The |= keeps one bad sample from being hidden by later good ones.
        inputOpenWhileDownloading |= !watched->inputBlocked();
        greyedWhileDownloading |= !watched->isEnabled();
    });
    look.start(20);
    ASSERT_TRUE(WaitUntil([] { return DownloadDone; }, 30000));
    look.stop();
    EXPECT_GE(flashes.size(), 10) << "the highlight kept moving";
    EXPECT_GE(percents.size(), 3) << "percentages seen: " << QStringList(percents.values()).join(',').toStdString();
    EXPECT_FALSE(inputOpenWhileDownloading) << "no clicks while downloading";
    EXPECT_FALSE(greyedWhileDownloading) << "the skin keeps its colours";
    // The refused package and its signature are gone from the work folder.
    EXPECT_FALSE(QFile::exists(start.temp(WorkFolderName() + QStringLiteral("/vrndata.giz"))));
    EXPECT_FALSE(QFile::exists(start.temp(WorkFolderName() + QStringLiteral("/vrndata.giz.sig"))));
    EXPECT_EQ(ReadFile(DataFolder() + QStringLiteral("/vrndata.ver")), QByteArray("1.0.0\r\n")) << "old content stays";
    EXPECT_EQ(frmClassDownload::Instance(), nullptr);
}

TEST(DownloadWindow, ClosedInItsFirstSecondDownloadsNothing)
{
    // 64 KiB sent at once would finish almost immediately, so any request would show up in the
    // output.
    auto service = StartPackageService(64 * 1024, 0);
    ASSERT_TRUE(service->running());
    OnlineStart start(service->baseUrl());

    frmClassDownload* w = frmClassDownload::Open();
    w->imgClose_Click();
    ASSERT_TRUE(WaitUntil([] { return DownloadDone; }, 2000));
    // Past the moment the download would have started.
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(PackageRequests(*service), 0);
    EXPECT_EQ(frmClassDownload::Instance(), nullptr);
}

TEST(DownloadWindow, DesktopCloseRequestEndsTheDownloadAndTheWait)
{
    auto service = StartPackageService(4 * 1024 * 1024, 256);
    ASSERT_TRUE(service->running());
    OnlineStart start(service->baseUrl());

    QPointer<frmClassDownload> w = frmClassDownload::Open();
    bool asked = false;
    QTimer desktop;
    QObject::connect(&desktop, &QTimer::timeout, [&] {
        // Closes once, after the percentage has left 0%, so the close lands during a running
        // download.
        if (!asked && w && w->downloading() && w->percentText() != QStringLiteral("0%")) {
            asked = true;
            w->close(); // what the desktop's close request does
        }
    });
    desktop.start(20);
    ASSERT_TRUE(WaitUntil([] { return DownloadDone; }, 20000));
    EXPECT_TRUE(asked);
    // The cancelled download brings up no message window.
    EXPECT_EQ(frmMessage::Instance(), nullptr) << "nothing is installed";
    EXPECT_FALSE(QFile::exists(start.temp(WorkFolderName() + QStringLiteral("/vrndata.giz"))));
    EXPECT_EQ(ReadFile(DataFolder() + QStringLiteral("/vrndata.ver")), QByteArray("1.0.0\r\n"));

    // And before the download: the window goes at once.
    DownloadDone = false;
    frmClassDownload* again = frmClassDownload::Open();
    again->close();
    ASSERT_TRUE(WaitUntil([] { return DownloadDone; }, 2000));
}

TEST(Splash, VersionText)
{
    // In this example "2." goes in front of the given version.
    EXPECT_EQ(SplashVersionText(QStringLiteral("2.305.117")), QStringLiteral("2.2.305.117"));
    EXPECT_EQ(ProgramVersionText().count(QLatin1Char('.')), 2);
}

TEST(Splash, FadesInBeforeOpenReturnsAndClosesAtAClick)
{
    frmSplash::Open();
    frmSplash* s = frmSplash::Instance();
    ASSERT_NE(s, nullptr);
    // Open returns only after the fade-in, with alpha already at 255.
    EXPECT_TRUE(s->fadedIn());
    EXPECT_EQ(s->alpha(), 255);
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(s->versionText(), SplashVersionText(ProgramVersionText()));
    s->picBG_Click();
    EXPECT_TRUE(WaitUntil([] { return frmSplash::Instance() == nullptr; }, 1000)) << "13 ticks of 10 ms, not 3 s";
}

TEST(Splash, AClickDuringTheFadeInEndsTheWait)
{
    // Fires 40 ms in, during the fade-in wait inside Open.
    QTimer::singleShot(40, [] {
        if (frmSplash::Instance())
            frmSplash::Instance()->picBG_Click();
    });
    frmSplash::Open(); // must return although the fade-in never completes
    EXPECT_TRUE(WaitUntil([] { return frmSplash::Instance() == nullptr; }, 1000));
}

TEST(Splash, ClosesByItselfAfterThreeSeconds)
{
    frmSplash::Open();
    ASSERT_NE(frmSplash::Instance(), nullptr);
    // Still open at 2.5 s, gone within the next 2 s.
    WaitUntil([] { return false; }, 2500);
    EXPECT_NE(frmSplash::Instance(), nullptr);
    EXPECT_TRUE(WaitUntil([] { return frmSplash::Instance() == nullptr; }, 2000));
}

TEST(Publisher, NewsViewLoadsOnlyWebAddresses)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {{"http://127.0.0.1:1/news/", true}, {"https://example.org/n?id=5", true},
                 {"file:///etc/passwd", false}, {"cmd:0#x", false}, {"page://frmmain/webWords/1", false},
                 {"javascript:alert(1)", false}, {"", false}};
    // Of these cases only http and https pass; an empty address is refused.
    for (const auto& c : cases)
        EXPECT_EQ(NewsView::IsAllowedAddress(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST(Publisher, TheWindowShowsNothingForAnAddressItRefuses)
{
    // Script or pages that run in the view would fetch from here.
    QTcpServer canary;
    // A local listener on a free port; every connection to it is counted and closed at once.
    ASSERT_TRUE(canary.listen(QHostAddress::LocalHost, 0));
    int knocks = 0;
    QObject::connect(&canary, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* knock = canary.nextPendingConnection()) {
            ++knocks;
            knock->close();
            knock->deleteLater();
        }
    });
    const QString out = QStringLiteral("http://127.0.0.1:%1/").arg(canary.serverPort());
    const QString fetch = QStringLiteral("fetch('%1ran')").arg(out);
    const struct {
        QString address;
        bool reachesOut;
    } cases[] = {
        {out + QStringLiteral("news/"), true},  // the canary hears a page that loads
        {QStringLiteral("javascript:") + fetch, false},
        {QStringLiteral("JavaScript:") + fetch, false},
        {QStringLiteral("javascript:void(location.href='%1nav')").arg(out), false},
        {QStringLiteral("data:text/html,<script>") + fetch + QStringLiteral("</script>"), false},
        {QStringLiteral("view-source:") + out + QStringLiteral("src"), false},
        {QStringLiteral("file:///etc/hostname"), false},
        {QStringLiteral("cmd:0#x"), false},
    };
    OnlineStart start(QStringLiteral("http://127.0.0.1:1/"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        knocks = 0;
        QTimer learner;
        QElapsedTimer shown;
        shown.start();
        QObject::connect(&learner, &QTimer::timeout, [&] {
            frmPublisher* p = frmPublisher::Instance();
            // Closes the news window once the canary is heard, at once for cases that must not
            // reach out, or after 8 s.
            if (p && p->isVisible() && (knocks > 0 || !c.reachesOut || shown.elapsed() > 8000))
                p->cmdOK_Click();
        });
        // Long enough for a script that runs to be heard.
        QTimer::singleShot(800, [&] { learner.start(20); });
        // Blocks until the learner timer closes the window.
        frmPublisher::ShowNews(c.address);
        // Waits up to 5 s for a connection expected to come, and 300 ms for one that must not.
        WaitUntil([&] { return knocks > 0; }, c.reachesOut ? 5000 : 300);
        EXPECT_EQ(knocks > 0, c.reachesOut);
    }
}

TEST(Publisher, NewsPagesOpenNoPeerConnections)
{
    PeerConnectionProbe probe;
    ASSERT_TRUE(probe.ok());
    const QByteArray attempt = ("<html><body>" + probe.Html() + "</body></html>").toUtf8();
    CannedHttpServer site("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(attempt.size())
        + "\r\nConnection: close\r\n\r\n" + attempt);
    const QUrl address(site.baseUrl() + QStringLiteral("news/"));

    NewsView view(nullptr);
    view.Navigate(address);
    // The page has been fetched, so the probe's script has been delivered.
    ASSERT_TRUE(WaitUntil([&] { return !site.requests().isEmpty(); }, 10000));
    // Gathering starts at once and retries for seconds.
    WaitUntil([&] { return probe.anything(); }, 5000);
    EXPECT_EQ(probe.datagrams(), 0) << "the news page reached the UDP listener";
    EXPECT_EQ(probe.reached(), QStringList()) << "ways out of the news page";

    // The same page in a plain profile gets out every way (over TCP: no UDP
    // leaves any page of the program's engine): the test runs the engine with
    // loopback allowed for peer connections, so each attempt above was real.
    probe.Forget();
    QWebEngineProfile plain;
    QWebEnginePage page(&plain);
    page.load(address);
    // The plain profile is a default QWebEngineProfile rather than the news view's.
    WaitUntil([&] { return probe.reached().size() == PeerConnectionProbe::Ways().size(); }, 15000);
    EXPECT_EQ(probe.reached(), PeerConnectionProbe::Ways()) << "a way that fails anyway proves nothing";
}

namespace {
struct MoveWatch : QObject {
    QList<QPoint> positions;
    // Records every move and returns false, so the window still handles the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move)
            positions.append(static_cast<QMoveEvent*>(event)->pos());
        return false;
    }
};
}

TEST(Publisher, TickAndOkStoreTheShownAddress)
{
    ServiceProcess service(ServiceConfigText(QString()));
    ASSERT_TRUE(service.running());
    OnlineStart start(service.baseUrl());
    const QString address = service.baseUrl() + QStringLiteral("news/vrn/?id=5");

    // The window is modal: a timer does what the learner does once the page
    // is in, pressing Enter on the focused 確定 at the end. The window then
    // moves off the screen to the left, keeping its height.
    bool checked = false;
    int top = 0;
    MoveWatch moves;
    QTimer learner;
    QObject::connect(&learner, &QTimer::timeout, [&] {
        frmPublisher* p = frmPublisher::Instance();
        // Acts once, only after the view shows the exact address that was passed in.
        if (checked || !p || !p->isVisible() || p->view()->url().toString() != address)
            return;
        checked = true;
        EXPECT_FALSE(p->noShowTicked());
        p->lblNoshow_Click();
        p->lblNoshow_Click(); // a second click leaves it ticked
        EXPECT_TRUE(p->noShowTicked());
        // The height before closing, compared with the last move.
        top = p->y();
        p->installEventFilter(&moves);
        auto* ok = p->findChild<QPushButton*>(QStringLiteral("cmdOK"));
        ASSERT_TRUE(ok);
        ok->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter is sent to the focused button, so the button itself must react to the key.
        QCoreApplication::sendEvent(ok, &enter);
    });
    learner.start(20);
    frmPublisher::ShowNews(address);
    EXPECT_TRUE(checked);
    ASSERT_FALSE(moves.positions.isEmpty()) << "Enter did not press 確定";
    // x is -20000/15, i.e. -1333 in integer division.
    EXPECT_EQ(moves.positions.last(), QPoint(-20000 / 15, top));
    // The shown address is read back from the settings file the test pointed the program at.
    EXPECT_EQ(SettingsValue(App().SettingsFilePath, QStringLiteral("R"), QStringLiteral("publisher"), QString()), address);
}
