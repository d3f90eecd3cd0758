/*
 * Starts the built program as a separate process and watches it only through the JSON-lines trace
 * file it writes to VARNELO_TRACE. The constructor prepares the environment once, start launches a
 * process with it, and trace or waitFor read that file back. WaitForTrace rereads the whole file
 * on a timer inside a local event loop until an event matches, the time runs out or a watched
 * process ends.
 */
#include "ProgramRun.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

QString ProgramPath() { return QStringLiteral(VARNELO_BINARY_DIR "/bin/varnelo"); }

// Port 0 lets the system pick a free port; probe closes as it goes out of scope at return, so
// nothing listens there afterwards.
int ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool IsWindow(const QJsonObject& e, const char* name, const char* state)
{
    return e["ev"] == "window" && e["name"] == name && e["state"] == state;
}

// With shared given, tmp refers to the caller's folder and runs in it reuse its content; otherwise
// m_own is used.
ProgramRun::ProgramRun(QTemporaryDir* shared) : tmp(shared ? *shared : m_own)
{
    // The millisecond stamp keeps traces of successive runs in one shared folder apart.
    tracePath = tmp.filePath(QStringLiteral("trace-%1.jsonl").arg(QDateTime::currentMSecsSinceEpoch()));
    QDir(tmp.path()).mkpath("tmp");
    QDir(tmp.path()).mkpath("tmpdir");
    env.insert("TMP", tmp.filePath("tmp"));
    env.insert("TMPDIR", tmp.filePath("tmpdir"));
    env.insert("VARNELO_TRACE", tracePath);
    env.insert("VARNELO_AUTO_ANSWER", "OK");
    env.insert("VARNELO_NO_BROWSER", "1");
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    // The service and update host point at the closed port, so connections are refused at once.
    useService("http://" + closed + "/", closed);
    env.remove("QT_QPA_PLATFORM");
    // Flags the caller already set are kept unchanged.
    if (!env.contains("QTWEBENGINE_CHROMIUM_FLAGS"))
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
}

void ProgramRun::useService(const QString& serviceUrl, const QString& updateHost)
{
    env.insert("VARNELO_SERVICE_SITE_URL", serviceUrl);
    env.insert("VARNELO_WEB_SITE_URL", serviceUrl);
    env.insert("VARNELO_UPDATE_HOST", updateHost);
}

std::unique_ptr<QProcess> ProgramRun::start(const QProcessEnvironment& e, const QString& program) const
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(e);
    // Forwarded, never piped: a full pipe nobody reads would stall the program.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(program, {});
    return p;
}

QList<QJsonObject> ProgramRun::trace() const { return TraceEvents(tracePath); }

bool ProgramRun::waitFor(const std::function<bool(const QJsonObject&)>& match, int ms, const QProcess* whileRunning) const
{
    return WaitForTrace(tracePath, match, ms, whileRunning);
}

bool WaitForTrace(const QString& tracePath, const std::function<bool(const QJsonObject&)>& match, int ms,
                  const QProcess* whileRunning)
{
    const auto seen = [&] {
        for (const QJsonObject& e : TraceEvents(tracePath))
            if (match(e))
                return true;
        return false;
    };
    // The trace is read again every 100 ms (it holds whole pages, so not more
    // often); events run meanwhile, so the process object hears of an end.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (seen() || (whileRunning && whileRunning->state() == QProcess::NotRunning))
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // An event already in the file returns at once, without the first 100 ms poll.
    if (seen())
        return true;
    poll.start(100);
    deadline.start(ms);
    loop.exec();
    // Checked once more after the loop quits, so the result is what the file holds at the end,
    // whichever of poll, deadline or process end stopped it.
    return seen();
}
