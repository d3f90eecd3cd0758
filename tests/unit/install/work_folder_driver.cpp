// Runs, as whoever starts it, every step of the program that writes below
// TMP, in the order a start takes them: the data folder, the repair from the
// installed package (a run copy), the updater's working copy, the content
// download and its installation (downloads and a run copy), a playable sound
// copy, and the launch of the working updater. Prints one line per place it
// wrote to, "place <what> <path>", and "ok" at the end.
//
//   work_folder_driver <application folder> <package folder> <scrambled sound>
#include "app/AppValues.h"
#include "audio/frmMediaPlayer.h"
#include "codecs/SoundFileCodec.h"
#include "install/WorkFolder.h"
#include "online/ContentVersion.h"
#include "online/PrepareContentData.h"
#include "online/ProgramUpdate.h"
#include "online/clsUrlDownload.h"
#include "online/frmClassDownload.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

namespace {
void Place(const char* what, const QString& path)
{
    std::printf("place %s %s\n", what, path.toLocal8Bit().constData());
    std::fflush(stdout);
}
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: work_folder_driver <application folder> <package folder> <scrambled sound>\n");
        return 2;
    }
    const QString appFolder = QString::fromLocal8Bit(argv[1]);
    const QString packageFolder = QString::fromLocal8Bit(argv[2]);
    const QString sound = QString::fromLocal8Bit(argv[3]);
    InitGlobalValues();

    const QString data = DataFolder();
    if (!MakeDataFolderPrivate(data)) {
        std::printf("data folder refused\n");
        return 3;
    }
    Place("data", data);
    const QString work = WorkFolder();
    if (work.isEmpty()) {
        std::printf("no working folder\n");
        return 4;
    }
    Place("work", work);

    const QString firstRunCopy = work + PathSep() + QStringLiteral("vrndata.exe");
    if (!RepairDataFolder(data, packageFolder + QStringLiteral("/vrndata.giz"), firstRunCopy))
        std::printf("repair failed\n");
    Place("runcopy", firstRunCopy);

    InstallUpdaterFiles(appFolder, UpdaterFolder());
    Place("updater", WorkingUpdaterPath());

    // The download, as the download window takes it: every file of the list,
    // then the installation of the package, which must be newer than what the
    // repair installed; the one served here is the same, so it is refused.
    const QList<DownloadItem> items = frmClassDownload::DownloadList();
    for (const DownloadItem& item : items) {
        clsUrlDownload download;
        if (!download.StartTheStinkinDownLoad(item.url, item.target).value_or(false))
            std::printf("download failed %s\n", item.url.toLocal8Bit().constData());
        Place("download", item.target);
    }
    if (!items.isEmpty()) {
        const QString runCopy = work + PathSep() + QStringLiteral("classdata") + NewUniqueStamp() + QStringLiteral(".exe");
        DownloadedContent download;
        QString why;
        if (UnpackContentPackage(items.first().target, runCopy, data, &why, &download))
            std::printf("an equal package was installed\n");
        Place("runcopy", runCopy);
        for (const DownloadItem& item : items)
            QFile::remove(item.target);
    }

    const QString copy = frmMediaPlayer::NewPlayableCopyPath();
    if (!DecodeSoundFile(sound, copy))
        std::printf("sound copy failed\n");
    Place("sound", copy);
    QFile::remove(copy);

    if (!LaunchUpdater(QStringLiteral("vrn_updater ")))
        std::printf("updater not started\n");
    std::printf("ok\n");
    return 0;
}
