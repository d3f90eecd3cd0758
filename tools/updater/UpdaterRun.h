#pragma once
#include <QFile>
#include <QString>

class frmUpdater;

// One run of the updater, as the program starts it: "vrn_updater <host>" or
// "vrn_reinstaller <host>", with setup.txt beside the updater naming the
// application folder.
struct UpdaterRequest {
    enum class Mode { Update, Reinstall };
    Mode mode = Mode::Update;
    QString host;          // host or host:port of the update service
    QString updaterFolder; // where the updater runs from: setup.txt, the log, downloads
    QString appFolder;     // from setup.txt
};

// Exit codes: every failure is non-zero and leaves the old installation as it was.
enum UpdaterExit {
    kUpdated = 0,
    kSentToWebSite = 0, // reinstall: the learner was told what to do
    kUsage = 1,
    kNoPackage = 2,     // the service or the download failed
    kRejected = 3,      // the package did not verify or did not check out
    kNotInstalled = 4,  // the swap or the new program's first start failed; rolled back
    kNotReplaceable = 5 // system-wide or shared installation: told to use the package manager
};

// Reads the command line and setup.txt; false with the reason when either
// is not usable.
bool ParseUpdaterRequest(const QStringList& args, const QString& updaterFolder, UpdaterRequest* request,
                         QString* error);

// Appends "time step" lines to the updater folder's updater.log.
class UpdaterLog {
public:
    explicit UpdaterLog(const QString& folder);
    void Line(const QString& text);

private:
    QFile m_file;
};

// Runs the update or the reinstall hand-over, showing each step in window.
int RunUpdater(const UpdaterRequest& request, frmUpdater& window, UpdaterLog& log);
