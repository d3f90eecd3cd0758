/*
 * Runs one updater session from the command line to an exit code. ParseUpdaterRequest turns the
 * arguments and setup.txt into a request. RunUpdater then either sends the user to the web site
 * (reinstall, or an installation it may not replace) or asks the service for the offered version,
 * downloads the package and its signature, and hands them to RunInstall with callbacks that
 * unpack, check and wait for the running program. Last it starts the new program and swaps the old
 * one back when that first start fails. Each step is shown in the window and logged through
 * UpdaterLog, and each failure maps to an UpdaterExit code.
 */
#include "UpdaterRun.h"

#include "install/ProgramInstall.h"
#include "frmUpdater.h"

#include "app/AppValues.h"
#include "app/Failure.h"
#include "app/EventWait.h"
#include "ui/OpenUrlInBrowser.h"
#include "install/InstallPipeline.h"
#include "app/FileVersion.h"
#include "online/OnlineNetwork.h"
#include "online/ServiceChannel.h"
#include "app/VersionRules.h"
#include "online/clsUrlDownload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
// Appended after the failure text shown to the user in every Failed message.
const QString kKeep = QStringLiteral("原本的程式沒有變動，可以照常使用。");

// Only the first line of setup.txt counts, trimmed; a missing file gives an empty string, which
// ParseUpdaterRequest rejects.
QString ReadSetupFolder(const QString& updaterFolder)
{
    QFile setup(QDir(updaterFolder).filePath(QStringLiteral("setup.txt")));
    if (!setup.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(setup.readLine()).trimmed();
}

// How long the new program must run (or end cleanly) before the old
// installation is let go. Tests shorten it with VARNELO_UPDATER_FIRST_START_MS.
int FirstStartMs()
{
    // Unset, non-numeric or negative values fall back to 4000 ms; 0 is accepted and makes
    // StartAndWatch only spawn.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VARNELO_UPDATER_FIRST_START_MS", &ok);
    return ok && ms >= 0 ? ms : 4000;
}

// Sends the learner to the product web site for a download they install
// themselves.
int HandOverToWebSite(frmUpdater& window, UpdaterLog& log, const QString& text, int code)
{
    // The browser opens only after the user has answered the message; the given code is returned
    // unchanged.
    log.Line(QStringLiteral("web site ") + App().WebSiteUrl);
    window.ShowMessageAndWait(text);
    OpenUrlInBrowser(App().WebSiteUrl);
    return code;
}

// The log gets the technical reason; the window gets only what failed plus kKeep.
int Failed(frmUpdater& window, UpdaterLog& log, int code, const QString& what, const QString& why)
{
    log.Line(QStringLiteral("failed: %1: %2").arg(what, why));
    window.ShowMessageAndWait(QStringLiteral("更新失敗：%1。%2").arg(what, kKeep));
    return code;
}

// Maps the download's progress onto the bar's range from..to: from 5 to 75 with 50 of 100 bytes
// gives 5 + 70 * 50 / 100 = 40. The product is computed in qint64, so large files do not overflow.
bool Download(const QString& url, const QString& file, frmUpdater& window, int from, int to, QString* error)
{
    clsUrlDownload download;
    // An earlier answer of the cache must not stand in for the file served now.
    download.DeleteDownloadCache(url);
    QObject::connect(&download, &clsUrlDownload::DownloadProgress, &window, [&](qint64 in, qint64 total) {
        if (total > 0)
            window.ShowStep(QStringLiteral("正在下載新版程式…"), from + int((to - from) * in / total));
    });
    QString crash;
    QObject::connect(&download, &clsUrlDownload::DownloadCrash, &window,
                     [&crash](qint32, const QString& description, bool) { crash = description; });
    // The old file goes first so a stale copy cannot pass the isFile check below.
    QFile::remove(file);
    const std::optional<bool> done = download.StartTheStinkinDownLoad(url, file);
    // value_or(false) counts an empty result as failure; without a reported crash a generic
    // message names the URL.
    if (done.value_or(false) && QFileInfo(file).isFile())
        return true;
    *error = crash.isEmpty() ? QStringLiteral("download of %1 failed").arg(url) : crash;
    return false;
}

// Waits until the program of the installation has ended (it ends right after
// starting the updater); false when it is still running after a while.
bool WaitForProgramEnd(const QString& program)
{
    return RunEventsUntil([&] { return !program_install::IsProgramRunning(program); }, 30000, 100);
}
} // namespace

// Opened for appending; if the open fails, Line does nothing, so logging never stops the run.
UpdaterLog::UpdaterLog(const QString& folder)
    : m_file(QDir(folder).filePath(QStringLiteral("updater.log")))
{
    m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void UpdaterLog::Line(const QString& text)
{
    if (!m_file.isOpen())
        return;
    // Flushed at once so every line written so far is on disk even if the updater ends abruptly.
    m_file.write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
    m_file.flush();
}

bool ParseUpdaterRequest(const QStringList& args, const QString& updaterFolder, UpdaterRequest* request, QString* error)
{
    // "vrn_updater host" as one argument (a whole command line) or two.
    const QStringList words = args.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 2) {
        *error = QStringLiteral("usage: updater vrn_updater|vrn_reinstaller <host>");
        return false;
    }
    if (words.at(0) == QLatin1String("vrn_updater"))
        request->mode = UpdaterRequest::Mode::Update;
    else if (words.at(0) == QLatin1String("vrn_reinstaller"))
        request->mode = UpdaterRequest::Mode::Reinstall;
    else {
        *error = QStringLiteral("unknown mode %1").arg(words.at(0));
        return false;
    }
    request->host = words.at(1);
    if (request->host.contains(QLatin1Char('/'))) {
        *error = QStringLiteral("the update host %1 is not a host name").arg(request->host);
        return false;
    }
    request->updaterFolder = updaterFolder;
    request->appFolder = ReadSetupFolder(updaterFolder);
    if (request->appFolder.isEmpty()) {
        *error = QStringLiteral("setup.txt beside the updater names no application folder");
        return false;
    }
    return true;
}

int RunUpdater(const UpdaterRequest& request, frmUpdater& window, UpdaterLog& log)
{
    const bool reinstall = request.mode == UpdaterRequest::Mode::Reinstall;
    log.Line(QStringLiteral("start %1 %2 for %3").arg(reinstall ? QStringLiteral("vrn_reinstaller") : QStringLiteral("vrn_updater"), request.host, request.appFolder));
    // A reinstall returns before any installation check, with an exit code of 0.
    if (reinstall)
        return HandOverToWebSite(window, log,
                                 QStringLiteral("這一版的 Varnelo 有重大改變，必須重新安裝。"
                                                "按「確定」開啟產品網站，下載新版安裝檔並依說明安裝。"),
                                 kSentToWebSite);

    const program_install::Places places = program_install::PlacesFor(request.appFolder);
    window.ShowStep(QStringLiteral("正在檢查安裝資料夾…"), 1);
    if (const QString why = program_install::WhyNotReplaceable(places); !why.isEmpty()) {
        log.Line(QStringLiteral("not replaceable: ") + why);
        return HandOverToWebSite(window, log,
                                 QStringLiteral("這份 Varnelo 安裝在系統共用的資料夾，更新程式不能直接更換。"
                                                "請用系統的套件管理程式更新，或按「確定」開啟產品網站下載新版。"),
                                 kNotReplaceable);
    }
    // Runs only once the folder passed the check, and before anything new is written, so leftovers
    // of an interrupted run are put right first.
    program_install::Recover(places);

    window.ShowStep(QStringLiteral("正在查詢新版程式…"), 3);
    const QString base = QStringLiteral("http://%1/").arg(request.host);
    QString error;
    const std::optional<QString> answer = PostServiceRequest(base + QStringLiteral("p_getprogram.asp"),
                                                             ServiceKeyBody() + QStringLiteral("&type=") + App().ProductCode, &error);
    // The answer must start with "OK_"; everything after those three characters, trimmed, is the
    // offered version. Without an answer the log gets the request's error, otherwise the whole
    // answer.
    if (!answer || !answer->startsWith(QLatin1String("OK_")))
        return Failed(window, log, kNoPackage, QStringLiteral("無法取得新版程式資訊"), answer ? *answer : error);
    const QString offered = answer->mid(3).trimmed();
    const QString installed = GetFileVersion(program_install::ProgramIn(places.target));
    log.Line(QStringLiteral("offered %1, installed %2").arg(offered, installed));
    // An equal or older offer stops here before anything is downloaded.
    if (!IsNewerVersion(offered, installed))
        return Failed(window, log, kRejected, QStringLiteral("伺服器上沒有比目前更新的版本"),
                      QStringLiteral("offered %1 is not newer than %2").arg(offered, installed));

    const QString package = QDir(request.updaterFolder).filePath(QStringLiteral("vrnprog.tgz"));
    const QString packageUrl = base + QStringLiteral("vrn_download/vrnprog.tgz");
    // The package fills 5 to 75 percent and the small signature 75 to 76; the signature is fetched
    // only if the package arrived.
    if (!Download(packageUrl, package, window, 5, 75, &error)
        || !Download(packageUrl + QStringLiteral(".sig"), package + QStringLiteral(".sig"), window, 75, 76, &error))
        return Failed(window, log, kNoPackage, QStringLiteral("新版程式下載失敗"), error);
    log.Line(QStringLiteral("downloaded %1 bytes").arg(QFileInfo(package).size()));

    // As for content: read once and verified; what was verified is what gets
    // unpacked, here from memory, as the updater unpacks it itself. The
    // download goes.
    std::vector<archive_unpack::Entry> entries;
    InstallPlan plan;
    plan.package = package;
    plan.signatureFile = package + QStringLiteral(".sig");
    plan.dropPackageAfterCopy = true;
    plan.places = places;
    plan.stagingPermissions = program_install::StagingPermissions(places);
    plan.unpack = [&](const VerifiedPackage& verified, const QString& staging, QString* why) {
        // At least 1 so an empty package cannot divide by zero; read is clamped to the size so the
        // bar stays between 80 and 92.
        const qint64 packageSize = std::max<qint64>(1, verified.bytes.size());
        return program_install::UnpackProgram(verified.bytes, staging, &entries, why, [&](std::int64_t read) {
            window.ShowStep(QStringLiteral("正在解開新版程式…"), 80 + int(12 * std::min<qint64>(read, packageSize) / packageSize));
            QCoreApplication::processEvents();
        });
    };
    // The staging path handed in is ignored; CheckStaging uses places and the entries the unpack
    // filled in.
    plan.check = [&](const QString&, QString* why) { return program_install::CheckStaging(places, entries, offered, why); };
    // The swap waits until the old program has ended; if it is still running the step fails with
    // that reason.
    plan.beforeSwap = [&](const QString&, QString* why) {
        return WaitForProgramEnd(program_install::ProgramIn(places.target))
               || Fail(why, QStringLiteral("the program is still running"));
    };
    // The old installation stays until the new program has started once.
    plan.dropPrevious = false;

    InstallObserver observer;
    // Each install step continues the bar after the download's 76 percent.
    observer.starting = [&](InstallStep step) {
        switch (step) {
        case InstallStep::Verify: window.ShowStep(QStringLiteral("正在核對新版程式的簽章…"), 77); break;
        case InstallStep::Unpack: window.ShowStep(QStringLiteral("正在解開新版程式…"), 80); break;
        case InstallStep::Check: window.ShowStep(QStringLiteral("正在檢查新版程式…"), 93); break;
        case InstallStep::BeforeSwap: window.ShowStep(QStringLiteral("等待 Varnelo 結束…"), 95); break;
        case InstallStep::Swap: window.ShowStep(QStringLiteral("正在換上新版程式…"), 97); break;
        case InstallStep::Close: break;
        }
    };
    observer.done = [&](InstallStep step) {
        switch (step) {
        case InstallStep::Verify: log.Line(QStringLiteral("signature verified")); break;
        case InstallStep::Unpack:
            log.Line(QStringLiteral("unpacked %1 entries into %2").arg(entries.size()).arg(places.staging));
            break;
        case InstallStep::Check: log.Line(QStringLiteral("checked")); break;
        case InstallStep::Swap: log.Line(QStringLiteral("swapped in")); break;
        case InstallStep::Close:
        case InstallStep::BeforeSwap: break;
        }
    };

    // A failure after the unpack has put the places right already: the
    // staging folder is gone and the installation is as it was.
    const InstallResult result = RunInstall(plan, observer);
    // A rejected signature or a bad package gives kRejected; other failures, such as a verify that
    // did not get as far as rejecting, a still-running program or a failed swap, give
    // kNotInstalled.
    if (!result.installed) {
        switch (result.failedStep) {
        case InstallStep::Verify:
            if (result.copied == VerifiedCopyResult::Rejected)
                return Failed(window, log, kRejected, QStringLiteral("新版程式的簽章不符，已經丟棄"), result.error);
            return Failed(window, log, kNotInstalled, QStringLiteral("新版程式無法解開"), result.error);
        case InstallStep::Unpack:
        case InstallStep::Close:
            return Failed(window, log, kRejected, QStringLiteral("新版程式無法解開"), result.error);
        case InstallStep::Check:
            return Failed(window, log, kRejected, QStringLiteral("新版程式不完整"), result.error);
        case InstallStep::BeforeSwap:
            return Failed(window, log, kNotInstalled, QStringLiteral("Varnelo 仍在執行，請關閉後再更新"), result.error);
        case InstallStep::Swap:
            return Failed(window, log, kNotInstalled, QStringLiteral("無法換上新版程式"), result.error);
        }
    }

    window.ShowStep(QStringLiteral("正在啟動新版程式…"), 99);
    // The new program must run, or end cleanly, for FirstStartMs before the old installation is
    // dropped.
    if (!program_install::StartAndWatch(program_install::ProgramIn(places.target), FirstStartMs(), &error)) {
        QString back;
        // SwapBack puts the old installation back at root; when that worked the old program is
        // started again with no watch time and no error report.
        const bool restored = SwapBack(places, &back);
        log.Line(QStringLiteral("first start failed: %1; %2").arg(error, restored ? QStringLiteral("rolled back") : back));
        if (restored)
            program_install::StartAndWatch(program_install::ProgramIn(places.target), 0, nullptr);
        return Failed(window, log, kNotInstalled, QStringLiteral("新版程式無法啟動，已換回原本的程式"), error);
    }
    // Reached only after a successful first start, so the old installation is deleted only then.
    DropPrevious(places);
    window.ShowStep(QStringLiteral("更新完成。"), 100);
    log.Line(QStringLiteral("updated to %1").arg(offered));
    return kUpdated;
}
