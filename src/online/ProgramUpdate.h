#pragma once
#include <QString>

// Program update: the working copy of the separate updater program, the
// question to the web service for the current program version, and the offer
// to update that may start the updater.

// File names of the updater. The installation carries it beside the program;
// the program starts a working copy in the updater folder, so the updater can
// replace the installation while it runs.
struct UpdaterFileNames {
    QString installed;   // in the application folder
    QString staged;      // an updater left in the application folder, moved in at the next start
    QString manifest;    // copied beside it when present
    QString typeLibrary; // copied beside it when present
    QString working;     // in the updater folder
    QString workingManifest;
};
const UpdaterFileNames& UpdaterFiles();

// The updater's folder "Quendry" inside the program's private working folder
// (empty when the program has no working folder).
QString UpdaterFolder();
// The working updater the offer starts.
QString WorkingUpdaterPath();

// Refreshes the working copy in updaterFolder from appFolder and writes
// setup.txt (appFolder + CR LF). The folder is made private first (whatever
// else is at its name goes); files are replaced, never written through. Every step goes on past a failure of the one
// before, and nothing is reported.
void InstallUpdaterFiles(const QString& appFolder, const QString& updaterFolder);
// The startup step: InstallUpdaterFiles for this installation, with the
// progress box "3001" up meanwhile.
void InstallUpdater();

// The server's version for a product ("vrn", "vrnbig"): "0" for an error
// answer, "ERR_CONNECT_FAILED" when the service cannot be reached.
QString GetServerVersion(const QString& productName);

// Starts the working updater detached with the mode ("vrn_updater " or
// "vrn_reinstaller ") and UpdateHost. False, after message "5", when it is
// missing or cannot be started.
bool LaunchUpdater(const QString& mode);

// The startup's update offer: messages "1", "4", "47" as the versions ask.
// True when the learner accepted and the updater is running: the program must
// then end.
bool OfferProgramUpdate();
