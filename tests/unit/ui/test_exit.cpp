/*
 * Checks ExitProgramProc. Forms registered with RegisterForm are unloaded newest first, and a form
 * already unloaded is not unloaded again. The event loop then returns 0, and a second call does
 * nothing.
 */
#include "ui/ExitProgram.h"
#include "ui/Forms.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Creates a named widget and registers it as a loaded form; the test keeps only QPointers to it.
QWidget* Form(const char* name)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    RegisterForm(w);
    return w;
}

// Lists the names in the window trace's "unloaded" events, in the order they were written.
QStringList Unloaded(const QString& tracePath)
{
    EXPECT_TRUE(QFile::exists(tracePath));
    QStringList names;
    for (const QJsonObject& e : TraceEvents(tracePath, "window"))
        if (e["state"] == "unloaded")
            names << e["name"].toString();
    return names;
}
}

TEST(ExitProgramProc, UnloadsEveryWindowLastLoadedFirstAndEndsTheLoop)
{
    TraceRecording trace;

    QPointer<QWidget> startup = Form("frmStartUp");
    QPointer<QWidget> main = Form("frmMain");
    QPointer<QWidget> player = Form("frmMediaPlayer");
    QPointer<QWidget> gone = Form("frmMessage");
    UnloadForm(gone);  // an unloaded window is not unloaded again

    int rc = -1;
    // Queued until the loop is running, because ExitProgramProc is what ends the loop exec enters.
    QTimer::singleShot(0, [] { ExitProgramProc(); });
    rc = QCoreApplication::exec();
    // Deferred deletes are delivered by hand so the QPointers below can be seen as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Unloaded(trace.path()), QStringList({"frmMessage", "frmMediaPlayer", "frmMain", "frmStartUp"}));
    EXPECT_TRUE(LoadedForms().isEmpty());
    EXPECT_TRUE(startup.isNull() && main.isNull() && player.isNull());

    // It never runs twice: the main window's fade-out ends only once.
    Form("late");
    ExitProgramProc();
    EXPECT_EQ(LoadedForms().size(), 1);
}
