#pragma once

// Every view of a window shows pages of one site (page://frmmain/...), and
// all of them are the program's own, confined alike. The engine's default
// starts a renderer process for each view; one renderer per site serves them
// as well, starts once instead of four times and keeps a fraction of the
// memory. Engine switches are read when the engine starts: call before the
// application object exists. Switches the user or a test set are kept.
void UseOneRendererPerSite();

// The web engine is slow to come up: its browser side, then a renderer
// process for each view. The startup spends most of its time waiting (the
// service's answers, the splash's fade-in), so the engine is started first
// and comes up meanwhile; the main window then writes its pages into views
// whose renderers are already running. Only invisible work moves: no window
// is loaded or shown and nothing is traced until the startup's own step.
void WarmWebEngine();

// Lets go of what WarmWebEngine made when the startup ended before the main
// window was loaded, so nothing of the engine outlives the application.
void ReleaseWarmWebEngine();
