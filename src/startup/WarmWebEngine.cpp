/*
 * Forwards the renderer switch, warm-up and release to the main window's preparation steps.
 */
#include "WarmWebEngine.h"

#include "lessons/frmMain.h"
#include "ui/HtmlSchemes.h"

void UseOneRendererPerSite() { AddEngineSwitch(QByteArrayLiteral("--process-per-site")); }

void WarmWebEngine() { frmMain::Prepare(); }

void ReleaseWarmWebEngine() { frmMain::DiscardPrepared(); }
