#include "WarmWebEngine.h"

#include "lessons/frmMain.h"

#include <QByteArray>

void UseOneRendererPerSite()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--process-per-site"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--process-per-site");
}

void WarmWebEngine() { frmMain::Prepare(); }

void ReleaseWarmWebEngine() { frmMain::DiscardPrepared(); }
