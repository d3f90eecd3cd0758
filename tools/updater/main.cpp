// The updater: started by the program from its working copy in the updater
// folder as "updater vrn_updater <host>" or "updater vrn_reinstaller <host>".
// It replaces the installation named in setup.txt with the signed program
// package of the update host, or sends the learner to the web site when that
// cannot or must not be done in place.
#include "UpdaterRun.h"
#include "frmUpdater.h"

#include "app/AppValues.h"
#include "data/PrivateFolder.h"
#include "online/OnlineNetwork.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The program's trace is the program's: the updater keeps its own log.
    qunsetenv("VARNELO_TRACE");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("varnelo-updater"));
    InitGlobalValues();
    const QString folder = QCoreApplication::applicationDirPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Replaces the Varnelo installation named in setup.txt beside it "
                                                    "with the signed program package of the update host."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("vrn_updater (update in place) or vrn_reinstaller."));
    parser.addPositionalArgument(QStringLiteral("host"), QStringLiteral("The update host, host or host:port."));
    UpdaterRequest request;
    QString error;
    if (!parser.parse(QCoreApplication::arguments()))
        error = parser.errorText();
    else if (parser.isSet(help))
        parser.showHelp(0);
    // The updater trusts setup.txt and its downloads only in a folder nobody
    // else can write; the program starts it from such a one.
    if (InspectFolder(folder) != FolderState::Private) {
        std::fprintf(stderr, "varnelo-updater: %s is not a private folder of this user; refusing to run\n",
                     folder.toLocal8Bit().constData());
        return kUsage;
    }
    UpdaterLog log(folder);
    if (!error.isEmpty() || !ParseUpdaterRequest(parser.positionalArguments(), folder, &request, &error)) {
        log.Line(QStringLiteral("refused: ") + error);
        std::fprintf(stderr, "varnelo-updater: %s\n", error.toLocal8Bit().constData());
        return kUsage;
    }
    SetDownloadCacheFolder(QDir(folder).filePath(QStringLiteral("cache")));

    frmUpdater window;
    const int code = RunUpdater(request, window, log);
    log.Line(QStringLiteral("end %1").arg(code));
    return code;
}
