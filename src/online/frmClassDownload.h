#pragma once
#include "clsUrlDownload.h"
#include "ui/SkinProgressBar.h"
#include "ui/SkinnedWindow.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

// The content download window of the startup. A second after it opens it
// downloads the current content package with its signature, showing the
// progress, installs it and closes; closing it in that first second skips the
// download. DownloadDone is set whichever way it closes.
// One file to download: where from, where to, and whether a cached copy of
// the address must go first.
struct DownloadItem {
    QString url;
    QString target;
    bool dropCachedCopy = true;
};

class frmClassDownload : public SkinnedWindow {
    Q_OBJECT
public:
    // Loads and shows the window (topmost, centred, at once) and starts its
    // one-second timer. Returns without waiting.
    static frmClassDownload* Open();
    static frmClassDownload* Instance();

    // The download list: the package and, next to it, its detached signature,
    // both into the program's private working folder. Empty when there is no
    // working folder to download into.
    static QList<DownloadItem> DownloadList();

    // The window's parts, for tests and screenshots.
    QString percentText() const { return lblPercent->text(); }
    int progressInnerWidthTwips() const { return picProgress->fillTwips(); }
    int progressFlashLeftTwips() const { return picProgress->highlightLeftTwips(); }
    bool downloading() const { return tmpDownloadClass != nullptr; }

    void imgClose_Click() override;

protected:
    void FadeOutFinished() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmClassDownload();
    ~frmClassDownload() override;

    void Form_Load();
    void SetDefaultValue();
    void tmrStartUpdateProc_Timer();
    void StartDownloadProc();
    // Unpacks the downloaded package into the data folder; true when it was
    // installed.
    bool InstallProc(const QString& pCourseFile);
    void tmpDownloadClass_DownloadProgress(qint64 BytesIn, qint64 TotalBytes);

    QLabel* lblCaption = nullptr;
    QLabel* lblProgressMessage = nullptr;
    QLabel* lblPercent = nullptr;
    SkinProgressBar* picProgress = nullptr;
    QTimer tmrStartUpdateProc;
    QPointer<clsUrlDownload> tmpDownloadClass;

    bool m_busy = false;      // downloading or installing: closing waits for the end
    bool m_unloading = false;
};
