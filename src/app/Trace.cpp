/*
 * Appends one JSON line per reported event to a trace file. A single function-local TraceFile owns
 * the file, a clock and the on flag; it opens the file named by VARNELO_TRACE when first reached,
 * and openForTest can reopen it elsewhere. Each Trace function checks enabled() before building
 * fields, then write() stamps elapsed milliseconds as "t" and the kind as "ev" and writes the
 * line.
 */
#include "Trace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
struct TraceFile {
    QFile file;
    QElapsedTimer clock;
    bool on = false;

    // Runs on the first call to traceFile(), so every "t" counts milliseconds from the first trace
    // call, not from process start.
    TraceFile()
    {
        clock.start();
        // An unset or empty variable leaves the trace off.
        const QByteArray path = qgetenv("VARNELO_TRACE");
        if (!path.isEmpty())
            open(QString::fromLocal8Bit(path));
    }
    void open(const QString& path)
    {
        // Reopening closes the old file first; an empty path or a failed open leaves on false, so
        // every later call skips writing.
        if (file.isOpen())
            file.close();
        on = false;
        if (path.isEmpty())
            return;
        file.setFileName(path);
        // Append mode means runs naming the same file add to it rather than replace it.
        on = file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
};

TraceFile& traceFile()
{
    // Created on first use, so no trace work happens before the program first asks.
    static TraceFile t;
    return t;
}

void write(const QString& ev, QJsonObject fields)
{
    TraceFile& t = traceFile();
    // Inserted after the caller's fields, so a caller field named "t" or "ev" is overwritten.
    fields.insert(QStringLiteral("t"), t.clock.elapsed());
    fields.insert(QStringLiteral("ev"), ev);
    // Compact JSON escapes line ends inside strings, so with the newline below each event is
    // exactly one line.
    QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    line.append('\n');
    t.file.write(line);
    t.file.flush();
}
}

namespace Trace {
// Reading the flag goes through traceFile(), so the first call anywhere opens the file named by
// VARNELO_TRACE.
bool enabled() { return traceFile().on; }

// Each function checks first, so that building the fields costs nothing
// while the trace is off.
void window(const QString& name, const QString& state)
{
    if (enabled())
        write(QStringLiteral("window"), {{QStringLiteral("name"), name}, {QStringLiteral("state"), state}});
}

void page(const QString& window, const QString& view, const QString& html)
{
    if (enabled())
        write(QStringLiteral("page"), {{QStringLiteral("window"), window}, {QStringLiteral("view"), view}, {QStringLiteral("html"), html}});
}

void pageLoaded(const QString& window, const QString& view)
{
    if (enabled())
        write(QStringLiteral("pageLoaded"), {{QStringLiteral("window"), window}, {QStringLiteral("view"), view}});
}

void sql(const QString& text)
{
    if (enabled())
        write(QStringLiteral("sql"), {{QStringLiteral("text"), text}});
}

void message(const QString& mode, const QString& id, int icon, const QString& buttons, const QString& captionId,
             const QString& captionText, const QString& text)
{
    if (enabled())
        write(QStringLiteral("message"), {{QStringLiteral("mode"), mode},
                                          {QStringLiteral("id"), id},
                                          {QStringLiteral("icon"), icon},
                                          {QStringLiteral("buttons"), buttons},
                                          {QStringLiteral("caption"), captionId},
                                          {QStringLiteral("captionText"), captionText},
                                          {QStringLiteral("text"), text}});
}

void answer(const QString& value)
{
    if (enabled())
        write(QStringLiteral("answer"), {{QStringLiteral("value"), value}});
}

void sysbox(const QString& title, const QString& text, int icon)
{
    if (enabled())
        write(QStringLiteral("sysbox"), {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}, {QStringLiteral("icon"), icon}});
}

void unpack(const QString& folder, bool ok, const QString& reason)
{
    if (enabled())
        write(QStringLiteral("unpack"), {{QStringLiteral("folder"), folder},
                                         {QStringLiteral("state"), ok ? QStringLiteral("done") : QStringLiteral("failed")},
                                         {QStringLiteral("reason"), reason}});
}

void sound(const QString& name, const QString& state)
{
    if (enabled())
        write(QStringLiteral("sound"), {{QStringLiteral("name"), name}, {QStringLiteral("state"), state}});
}

void request(const QString& url, const QString& body)
{
    if (enabled())
        write(QStringLiteral("request"), {{QStringLiteral("url"), url}, {QStringLiteral("body"), body}});
}

void response(const QString& url, const QString& text)
{
    if (enabled())
        write(QStringLiteral("response"), {{QStringLiteral("url"), url}, {QStringLiteral("text"), text}});
}

// Shares the "response" kind with response(); the two differ only by an "error" field in place of
// "text".
void responseError(const QString& url, const QString& error)
{
    if (enabled())
        write(QStringLiteral("response"), {{QStringLiteral("url"), url}, {QStringLiteral("error"), error}});
}

void download(const QString& url, const QString& state, qint64 bytes, qint64 total, const QString& error)
{
    if (!enabled())
        return;
    QJsonObject fields{{QStringLiteral("url"), url}, {QStringLiteral("state"), state},
                       {QStringLiteral("bytes"), bytes}, {QStringLiteral("total"), total}};
    // An empty error is left out entirely, so a reader can test for the field's presence.
    if (!error.isEmpty())
        fields.insert(QStringLiteral("error"), error);
    write(QStringLiteral("download"), fields);
}

void process(const QString& program, const QStringList& args)
{
    // The arguments become a JSON array, keeping each one separate even when it holds spaces.
    if (enabled())
        write(QStringLiteral("process"), {{QStringLiteral("program"), program}, {QStringLiteral("args"), QJsonArray::fromStringList(args)}});
}

void browser(const QString& url)
{
    if (enabled())
        write(QStringLiteral("browser"), {{QStringLiteral("url"), url}});
}

void exit()
{
    // An exit event carries only the "t" and "ev" fields.
    if (enabled())
        write(QStringLiteral("exit"), {});
}

void install(const QString& package, bool installed, const QString& error)
{
    if (!enabled())
        return;
    QJsonObject fields{{QStringLiteral("package"), package}, {QStringLiteral("installed"), installed}};
    if (!error.isEmpty())
        fields.insert(QStringLiteral("error"), error);
    write(QStringLiteral("install"), fields);
}

void pageRequestBlocked(const QString& page, const QString& url, const QString& kind)
{
    if (enabled())
        write(QStringLiteral("blocked"),
            {{QStringLiteral("page"), page}, {QStringLiteral("url"), url}, {QStringLiteral("kind"), kind}});
}

void progress(const QString& what, int exercise, const QString& unit, const QString& item, const QVariantMap& details)
{
    if (!enabled())
        return;
    // Details go in first, so the fixed fields what, exercise and unit override any detail of the
    // same name; an empty item is omitted.
    QJsonObject fields = QJsonObject::fromVariantMap(details);
    fields.insert(QStringLiteral("what"), what);
    fields.insert(QStringLiteral("exercise"), exercise);
    fields.insert(QStringLiteral("unit"), unit);
    if (!item.isEmpty())
        fields.insert(QStringLiteral("item"), item);
    write(QStringLiteral("progress"), fields);
}

// Goes through TraceFile::open, so the file named by VARNELO_TRACE is closed; the clock is not
// restarted.
void openForTest(const QString& path) { traceFile().open(path); }
}
