#include "WarmWebEngine.h"

#include "lessons/frmMain.h"

void WarmWebEngine() { frmMain::Prepare(); }

void ReleaseWarmWebEngine() { frmMain::DiscardPrepared(); }
