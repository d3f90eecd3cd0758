// varnelo-service: the web service the program asks for its versions, news
// and content package. Runs the built-in demo configuration unless given one.
#include "ServiceConfig.h"
#include "ServiceServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace {
// Writes the message to standard error with the program's name in front and returns code for main
// to pass on: 2 for bad input, 1 for a port that cannot be bound or serving that failed.
int Fail(const QString& text, int code)
{
    std::fprintf(stderr, "varnelo-service: %s\n", text.toLocal8Bit().constData());
    return code;
}

// Each connection waiting for its request holds a descriptor; the default
// soft limit (1024) would let a thousand idle clients shut everyone out.
void RaiseDescriptorLimit()
{
    // Raises the soft descriptor limit to the hard limit; if either call fails, the process keeps
    // its current limit without a message.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}
}

int main(int argc, char* argv[])
{
    // The stop signals are taken by the main thread alone (sigwait below);
    // blocked here, before any thread exists, they stay blocked in the
    // server's worker threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    RaiseDescriptorLimit();
    // The descriptor limit is raised before this point, so every thread and socket created
    // afterwards shares the higher limit.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnelo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers the Varnelo program's web-service pages and serves its content package."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Configuration file (default: the built-in demo configuration)."), QStringLiteral("FILE"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one (default: %1).").arg(VARNELO_SERVICE_PORT), QStringLiteral("N"));
    const QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("Address to listen on (default: 127.0.0.1)."), QStringLiteral("ADDR"));
    const QCommandLineOption demoOption(QStringLiteral("print-demo-config"), QStringLiteral("Print the built-in demo configuration and exit."));
    const QCommandLineOption baseOption(QStringLiteral("public-base"),
        QStringLiteral("The service's address as clients reach it, for the news address (overrides public_base)."), QStringLiteral("URL"));
    parser.addOptions({configOption, portOption, bindOption, baseOption, demoOption});
    // Ends the process itself on --help or on an unknown option.
    parser.process(app);

    if (parser.isSet(demoOption)) {
        std::fputs(DemoConfigText().toUtf8().constData(), stdout);
        return 0;
    }

    QString text = DemoConfigText();
    // Without --config, relative paths in the demo text resolve beside the executable.
    QString baseFolder = QCoreApplication::applicationDirPath();
    QString source = QStringLiteral("built-in demo configuration");
    if (parser.isSet(configOption)) {
        source = parser.value(configOption);
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("cannot read %1: %2").arg(source, file.errorString()), 2);
        text = QString::fromUtf8(file.readAll());
        // With a file, relative paths resolve against that file's folder, not the working
        // directory.
        baseFolder = QFileInfo(source).absolutePath();
    }
    QStringList errors;
    ServiceConfig config = ParseServiceConfig(text, baseFolder, &errors);
    // Any error in the configuration stops the start; all errors go out on one line, joined by ";
    // ".
    if (!errors.isEmpty())
        return Fail(source + QStringLiteral(": ") + errors.join(QStringLiteral("; ")), 2);

    // Precedence: --port, then the file's port, then the build default; a port of 0 in the file
    // counts as not given, so only --port 0 asks for a free port.
    int port = config.port != 0 ? config.port : VARNELO_SERVICE_PORT;
    if (parser.isSet(portOption)) {
        bool ok = false;
        port = parser.value(portOption).toInt(&ok);
        if (!ok || port < 0 || port > 65535)
            return Fail(QStringLiteral("--port needs a number from 0 to 65535"), 2);
    }
    // Same precedence for the address: --bind, then the file's bind, then 127.0.0.1.
    QString bind = config.bind.isEmpty() ? QStringLiteral("127.0.0.1") : config.bind;
    if (parser.isSet(bindOption))
        bind = parser.value(bindOption);
    if (parser.isSet(baseOption)) {
        // Checked by the same rule as the file's setting.
        QStringList baseErrors;
        // The dummy access key stops the parser from reporting "access_key is missing", so only a
        // bad address fails; the parser also adds the trailing "/".
        const ServiceConfig base = ParseServiceConfig(QStringLiteral("access_key = x\npublic_base = ") + parser.value(baseOption), QString(), &baseErrors);
        if (!baseErrors.isEmpty())
            return Fail(QStringLiteral("--public-base needs an http or https address"), 2);
        config.publicBase = base.publicBase;
    }

    ServiceServer server(config);
    const int bound = server.Bind(bind, port);
    if (bound < 0)
        return Fail(QStringLiteral("cannot listen on %1:%2").arg(bind).arg(port), 1);
    // Prints the port actually bound, which differs from the requested one when 0 was asked for.
    std::printf("varnelo-service listening on http://%s:%d/ (%s)\n", bind.toLocal8Bit().constData(), bound,
        source.toLocal8Bit().constData());
    std::fflush(stdout);

    bool served = true;
    // served is written on this thread and read only after join() below, so no lock is needed.
    std::thread serving([&] {
        served = server.Serve();
        // Wakes the main thread when serving ends by itself.
        kill(getpid(), SIGUSR1);
    });
    int received = 0;
    // Returns the first of the blocked signals to arrive: an outside stop request, or the SIGUSR1
    // sent by the serving thread.
    sigwait(&stopSignals, &received);
    server.Stop();
    serving.join();
    // Only a self-sent SIGUSR1 after failed serving counts as an error; any other stop ends with
    // exit code 0.
    if (received == SIGUSR1 && !served)
        return Fail(QStringLiteral("serving stopped on an error"), 1);
    std::printf("varnelo-service stopped\n");
    return 0;
}
