#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>

// When VARNELO_TRACE names a file, each event is appended to it as one JSON
// object per line, flushed at once, so a test outside the process can follow
// the program. Otherwise nothing is written and the calls cost a branch.
//
// The trace is what the end-to-end tests read, so every event kind has its
// own function here and nothing else writes the file: a new kind of event
// gets a new function below, with its fields named once.
namespace Trace {
bool enabled();

// A window changes state: "loaded", "shown", "hidden", "unloaded".
void window(const QString& name, const QString& state);
// A page is written into a view; html is the exact string.
void page(const QString& window, const QString& view, const QString& html);
// The page written last into a view has finished loading and the view is shown.
void pageLoaded(const QString& window, const QString& view);
// A query is opened with this exact SQL text.
void sql(const QString& text);
// The message window shows a message; mode is "box" or "progress".
void message(const QString& mode, const QString& id, int icon, const QString& buttons, const QString& captionId,
             const QString& captionText, const QString& text);
// A button of the message window sets MessageAnswer.
void answer(const QString& value);
// A system message box opens.
void sysbox(const QString& title, const QString& text, int icon);
// A sound starts ("play") or ends ("stopped").
void sound(const QString& name, const QString& state);
// A request to the web services, and its answer: the text, or why there is none.
void request(const QString& url, const QString& body);
void response(const QString& url, const QString& text);
void responseError(const QString& url, const QString& error);
// A downloader event: "start", "progress", "complete", "cancelled" or
// "crash" (with the reason in error).
void download(const QString& url, const QString& state, qint64 bytes = 0, qint64 total = 0,
              const QString& error = QString());
// A child program (a content package, the updater) is started.
void process(const QString& program, const QStringList& args);
// A page is opened in the web browser.
void browser(const QString& url);
// The exit procedure runs.
void exit();
// A downloaded content package was installed, or refused with the reason.
void install(const QString& package, bool installed, const QString& error);
// A content package was unpacked into folder, or was not (reason says why).
void unpack(const QString& folder, bool ok, const QString& reason = QString());
// A page asked for an address it may not reach; the request was refused.
// page is the address of the asking page, kind the resource type.
void pageRequestBlocked(const QString& page, const QString& url, const QString& kind);

// The learner's progress: a record written to the progress store ("answer",
// "play", "done" for the end of a pass) or a summary shown ("summary"), with
// what it says in details (right, firstTry, hints, answer; total, firstRight,
// missed, retry).
void progress(const QString& what, int exercise, const QString& unit, const QString& item, const QVariantMap& details);

// Tests redirect the trace to a file of their own (empty path: off).
void openForTest(const QString& path);
}
