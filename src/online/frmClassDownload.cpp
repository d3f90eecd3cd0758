/*
 * Runs the startup content-update window. Open creates the one instance, and Form_Load shows it
 * and starts a one-second timer whose tick calls StartDownloadProc. That method fetches each
 * DownloadList item in turn through a clsUrlDownload that lives only for the transfer, and its
 * progress signal drives the bar and the percent label. On success it hides the window and passes
 * the first item's file to InstallProc. g_instance, m_busy and m_unloading are the shared state;
 * the normal end of StartDownloadProc, success or failure, fades the window out through
 * imgClose_Click, and FadeOutFinished sets DownloadDone.
 */
#include "frmClassDownload.h"

#include "DownloadProgressRule.h"
#include "ContentVersion.h"
#include "PrepareContentData.h"
#include "clsUrlDownload.h"
#include "app/AppValues.h"
#include "app/Trace.h"
#include "data/FileHelpers.h"
#include "install/WorkFolder.h"
#include "ui/MessageCatalogue.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPictures.h"
#include "ui/frmMessage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
// A QPointer, so it reads null once the window object is deleted; the unloaded handler clears it
// earlier, so Instance() already returns null while an unloaded window still exists.
QPointer<frmClassDownload> g_instance;

// Geometry in pixels, as the window's picture lays it out.
constexpr QRect kCaption = SkinLayout::kDownloadCaption;
constexpr QRect kClose = SkinLayout::kDownloadClose;
constexpr QRect kMessage = SkinLayout::kDownloadMessage;
constexpr QRect kPercent = SkinLayout::kDownloadPercent;

QFont LabelFont(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QFont& font, const QColor& colour,
                  Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setMouseTracking(true);
    return label;
}

// Pending events run here, so label and bar changes paint during long synchronous work; a queued
// close or deletion can also run inside it, which is why callers check their QPointer again
// afterwards.
void LetEventsRun() { QCoreApplication::processEvents(); }

}

frmClassDownload* frmClassDownload::Instance() { return g_instance; }

// A live instance is returned as it is; Form_Load runs only for a new one, so a second Open does
// not restart the timer or the download.
frmClassDownload* frmClassDownload::Open()
{
    if (!g_instance) {
        g_instance = new frmClassDownload;
        g_instance->Form_Load();
    }
    return g_instance;
}

QList<DownloadItem> frmClassDownload::DownloadList()
{
    // With no working folder there is nowhere to save, so the list is empty and StartDownloadProc
    // treats that as a failed download.
    const QString work = WorkFolder();
    if (work.isEmpty())
        return {};
    const QString url = App().ServiceSiteUrl + QStringLiteral("vrn_download/vrndata.giz");
    const QString target = work + PathSep() + QStringLiteral("vrndata.giz");
    // Nothing is unpacked that does not verify, so the signature travels with
    // the package.
    return {{url, target, true}, {url + QStringLiteral(".sig"), target + QStringLiteral(".sig"), true}};
}

frmClassDownload::frmClassDownload()
    : SkinnedWindow(QStringLiteral("frmClassDownload"), SkinPicture(QStringLiteral("download/background")))
{
    setWindowTitle(QStringLiteral("資料線上更新"));
    lblCaption = MakeLabel(this, "lblCaption", kCaption, LabelFont(15, true), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    lblProgressMessage = MakeLabel(this, "lblProgressMessage", kMessage, LabelFont(15), QColor(0x33, 0x33, 0x33),
                                   Qt::AlignHCenter | Qt::AlignVCenter);
    lblPercent = MakeLabel(this, "lblPercent", kPercent, LabelFont(14, true), QColor(0x1F, 0x6F, 0xB2),
                           Qt::AlignHCenter | Qt::AlignVCenter);

    picProgress = new SkinProgressBar(this, SkinLayout::kDownloadProgress, SkinProgressBar::Highlight::InFill);
    picProgress->setFillTwips(15);

    MakeCloseButton(kClose);

    tmrStartUpdateProc.setInterval(1000);
    connect(&tmrStartUpdateProc, &QTimer::timeout, this, &frmClassDownload::tmrStartUpdateProc_Timer);
    // The check against this keeps an older window's unload from clearing the pointer to a newer
    // one.
    connect(this, &SkinnedWindow::unloaded, this, [this] {
        if (g_instance == this)
            g_instance = nullptr;
    });
}

frmClassDownload::~frmClassDownload()
{
    // However the window goes, the startup waiting for it goes on.
    DownloadDone = true;
}

void frmClassDownload::Form_Load()
{
    LoadForm();
    SetTopmost(true);
    SetFormAlpha(this, 250);
    CenterForm(this);
    show();
    raise();
    SetMouseIconHand();
    SetDefaultValue();
    // The download starts one tick later, so the window has painted and the user can still close
    // it before anything is fetched.
    tmrStartUpdateProc.start();
}

void frmClassDownload::SetDefaultValue()
{
    lblCaption->setText(QStringLiteral("資料線上更新"));
    lblProgressMessage->setText(QStringLiteral("正在下載資料更新檔中...請稍候"));
    lblPercent->setText(QStringLiteral("0%"));
    picProgress->startHighlight();
    picProgress->setFillTwips(1);
    LetEventsRun();
}

void frmClassDownload::tmrStartUpdateProc_Timer()
{
    // The timer is not single-shot, so it is stopped first; otherwise a further tick could start a
    // second download inside the event loops that the blocking download runs.
    tmrStartUpdateProc.stop();
    LetEventsRun();
    QPointer<frmClassDownload> self(this);
    // m_unloading means the fade-out has already finished, so a late tick must not start a
    // download on a window that is going.
    if (self && !m_unloading)
        StartDownloadProc();
}

void frmClassDownload::StartDownloadProc()
{
    // The window can be deleted inside any LetEventsRun or inside the blocking download call;
    // after each one a null self means return without touching members.
    QPointer<frmClassDownload> self(this);
    const QList<DownloadItem> items = DownloadList();
    LetEventsRun();
    if (!self)
        return;

    // While m_busy is set, closeEvent ignores the desktop's close request unless a transfer is
    // running, so an installation is never cut short.
    m_busy = true;
    tmpDownloadClass = new clsUrlDownload(this);
    connect(tmpDownloadClass, &clsUrlDownload::DownloadProgress, this, &frmClassDownload::tmpDownloadClass_DownloadProgress);
    SetInputBlocked(true);

    // Every file of the list must arrive: a package without its signature is
    // as useless as no package.
    bool success = !items.isEmpty();
    for (const DownloadItem& item : items) {
        picProgress->startHighlight();
        picProgress->setFillTwips(1);
        lblPercent->setText(QStringLiteral("0%"));
        // A cached copy of the address must never stand in for the current file.
        if (item.dropCachedCopy)
            tmpDownloadClass->DeleteDownloadCache(item.url);
        LetEventsRun();
        if (!self || !tmpDownloadClass)
            return;
        // An empty or false result counts as a failure, and the loop stops at the first one, so
        // the signature is not fetched after the package failed.
        const std::optional<bool> done = tmpDownloadClass->StartTheStinkinDownLoad(item.url, item.target);
        if (!self)
            return;
        if (!done || !*done) {
            success = false;
            break;
        }
    }
    // On failure every target is removed, including files that did arrive, so a package never
    // stays without its signature.
    if (!success)
        for (const DownloadItem& item : items)
            QFile::remove(item.target);

    LetEventsRun();
    if (!self)
        return;
    picProgress->stopHighlight();
    picProgress->moveHighlight(-SkinProgressBar::kHighlightWidthTwips);
    LetEventsRun();
    if (!self)
        return;
    // The downloader is deleted here and not left to the window; the QPointer then reads null, so
    // downloading() returns false and closeEvent no longer sees a transfer.
    delete tmpDownloadClass.data();
    SetInputBlocked(false);

    if (success) {
        hide();
        // Only the package, the first item, is passed on; its signature lies beside it as target +
        // ".sig". The window is hidden first, so the installer's message boxes stand alone.
        InstallProc(items.first().target);
        if (!self)
            return;
        // Whatever the installation's result, both downloaded files are removed afterwards.
        for (const DownloadItem& item : items)
            QFile::remove(item.target);
    }
    m_busy = false;
    // Success and failure both close through the close button's path, so the window fades out and
    // DownloadDone is set in FadeOutFinished.
    imgClose_Click();
}

bool frmClassDownload::InstallProc(const QString& pCourseFile)
{
    frmMessage::ProgressMsgBox(MessageId::UpdatingData, MessageIcon::Information, QString(), MessageCaption::Information);
    const QString folder = DataFolder();
    if (!CheckFolderExists(folder))
        QDir().mkpath(folder);
    // The unique stamp gives each run its own file name; the file is removed at the end whether or
    // not the installation succeeded.
    const QString runCopy = WorkFolder() + PathSep() + QStringLiteral("classdata") + NewUniqueStamp() + QStringLiteral(".exe");
    QString why;
    // Only content newer than what is installed, and the version the service
    // announced, replaces it.
    DownloadedContent download{LastServerDataVersion()};
    const bool installed = UnpackContentPackage(pCourseFile, runCopy, folder, &why, &download);
    Trace::install(pCourseFile, installed, why);
    frmMessage::UnloadMessage();
    // The content in the data folder is untouched after a refusal and stays in use.
    if (installed)
        frmMessage::MessageBox(MessageId::ContentUpdated, MessageIcon::Information, MessageButtons::Ok, MessageCaption::Information);
    else if (download.refusedAsNotNewer)
        frmMessage::MessageBox(MessageId::ContentNotNewer, MessageIcon::Error, MessageButtons::Ok, MessageCaption::Error);
    else
        frmMessage::MessageBox(MessageId::ContentNotVerified, MessageIcon::Error, MessageButtons::Ok, MessageCaption::Error);
    QFile::remove(runCopy);
    return installed;
}

void frmClassDownload::tmpDownloadClass_DownloadProgress(qint64 BytesIn, qint64 TotalBytes)
{
    // DownloadProgressFor turns bytes into a bar width and a percent; when it gives nothing, the
    // bar and the label keep their last values.
    const std::optional<DownloadProgressView> view = DownloadProgressFor(BytesIn, TotalBytes, SkinProgressBar::kWidthTwips);
    if (!view)
        return;
    picProgress->setFillTwips(view->widthTwips);
    lblPercent->setText(QString::number(view->percent) + QLatin1Char('%'));
    LetEventsRun();
}

void frmClassDownload::imgClose_Click()
{
    // The opacity was set directly, never faded in: Alpha is still 0, so the
    // first fade tick ends the window without a visible fade.
    tmrStartUpdateProc.stop();
    // A negative step makes the transparency timer fade the window out; FadeOutFinished runs at
    // its end.
    AlphaStep = -20;
    tmrTransparentForm.start();
}

void frmClassDownload::FadeOutFinished()
{
    // This is set before Unload so that a close event raised by unloading is accepted instead of
    // starting another fade.
    m_unloading = true;
    tmrStartUpdateProc.stop();
    picProgress->stopHighlight();
    tmrTransparentForm.stop();
    DownloadDone = true;
    Unload();
}

void frmClassDownload::closeEvent(QCloseEvent* event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    // The desktop asks the window to close. A transfer under way is ended
    // (the window then closes as after any failed download); an installation
    // runs to its end; otherwise the window closes as by its close button.
    event->ignore();
    // KillDownload ends the transfer, so the blocked StartDownloadProc gets a failed result and
    // closes the window through its normal path.
    if (tmpDownloadClass && tmpDownloadClass->IsDownloading())
        tmpDownloadClass->KillDownload();
    else if (!m_busy)
        imgClose_Click();
}
