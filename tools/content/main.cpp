// varnelo-content: turns the curriculum sources (content/) into the data
// folder the program reads, packs a data folder into the signed
// self-extracting content package, packs an install tree into the signed
// program package, and checks the sources.
#include "ContentCheck.h"
#include "ContentSources.h"
#include "DataFolderBuilder.h"
#include "PackageWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// Printed to stderr with exit code 2 on bad input, or to stdout with exit code 0 for help.
const char* const kUsage =
    "usage:\n"
    "  varnelo-content build <content-dir> <out-data-folder> [--cache DIR] [--data-version TEXT]\n"
    "                        [--jobs 1|2] [--glyph-font FAMILY] [--allow-faults]\n"
    "  varnelo-content package <data-folder> <out.giz> --key <secret-key-file> [--stub FILE]\n"
    "                        [--expect-public-key HEX]\n"
    "  varnelo-content program-package <install-tree> <out.tgz> --key <secret-key-file>\n"
    "                        [--expect-public-key HEX]\n"
    "  varnelo-content check <content-dir>\n"
    "  varnelo-content keygen <secret-key-file> <public-key-file>\n"
    "\n"
    "keygen makes a deployment's own signing pair. Keep the secret key file off the\n"
    "repository and off shared disks (an offline machine or the release machine's\n"
    "secret store); the program carries only the public key (VARNELO_PACKAGE_PUBLIC_KEY).\n";

// Each line is written in the local 8-bit encoding and flushed at once, so progress on stdout and
// errors on stderr appear in the order they were written.
void Print(FILE* to, const QString& line)
{
    std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
    std::fflush(to);
}

// Returns 2 so a caller can simply write return Usage(). Failed commands return 1 instead, so
// scripts can tell bad usage from a failed run.
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// What one command was given: its positional arguments and its options.
struct Args {
    QStringList positional;
    // Keys keep their leading dashes, so lookups use "--cache", not "cache".
    QMap<QString, QString> options;  // "--name" -> value
    QStringList flags;               // "--name"
};

// Parses the arguments after the command with the options that command takes;
// false (with the reason printed) on an unknown or incomplete option.
bool Parse(const QStringList& raw, const QStringList& valued, const QStringList& flags, Args* out)
{
    QCommandLineParser parser;
    // A single-dash word such as -key is read as the long option, not as the letters k, e and y.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name.mid(2), QString(), QStringLiteral("value")));
    for (const QString& name : flags)
        parser.addOption(QCommandLineOption(name.mid(2)));
    // The parser skips the first entry as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("varnelo-content")} + raw)) {
        // Only the parser's reason is printed here; the caller then prints the usage text as well.
        Print(stderr, parser.errorText());
        return false;
    }
    // The number of positionals is not checked here; each command checks its own count.
    out->positional = parser.positionalArguments();
    for (const QString& name : valued)
        if (parser.isSet(name.mid(2)))
            out->options.insert(name, parser.value(name.mid(2)));
    for (const QString& name : flags)
        if (parser.isSet(name.mid(2)))
            out->flags << name;
    return true;
}

int Check(const Args& a)
{
    if (a.positional.size() != 1)
        return Usage();
    const ContentSources sources = LoadContentSources(a.positional.at(0));
    int faults = 0, warnings = 0;
    for (const Fault& f : CheckContent(sources)) {
        Print(stdout, f.text());
        (f.warning ? warnings : faults)++;
    }
    // The summary goes to stderr, so stdout holds only the faults and warnings, one per line.
    Print(stderr, QStringLiteral("%1: %2 fault(s), %3 warning(s)").arg(a.positional.at(0)).arg(faults).arg(warnings));
    // Warnings alone never fail the check: 0 faults with 3 warnings exits 0, while 1 fault exits
    // 1.
    return faults == 0 ? 0 : 1;
}

int Build(const Args& a)
{
    if (a.positional.size() != 2)
        return Usage();
    BuildOptions o;
    o.contentDir = a.positional.at(0);
    o.outDir = a.positional.at(1);
    // The default cache sits beside the output folder. For example, out/data/ is made absolute and
    // cleaned, which drops the trailing slash, and then .cache is appended, giving a sibling
    // folder named data.cache.
    o.cacheDir = a.options.value(QStringLiteral("--cache"),
                                 QDir::cleanPath(QDir(o.outDir).absolutePath()) + QStringLiteral(".cache"));
    o.version = a.options.value(QStringLiteral("--data-version"), QStringLiteral("1.0.0"));
    o.glyphFont = a.options.value(QStringLiteral("--glyph-font"));
    // Two jobs are used when --jobs is not given.
    o.jobs = a.options.value(QStringLiteral("--jobs"), QStringLiteral("2")).toInt();
    o.allowFaults = a.flags.contains(QStringLiteral("--allow-faults"));
    // Build progress is printed to stdout line by line.
    o.progress = [](const QString& line) { Print(stdout, line); };
    QString error;
    if (!BuildDataFolder(o, &error)) {
        Print(stderr, QStringLiteral("varnelo-content build: %1").arg(error));
        return 1;
    }
    return 0;
}

int Package(const Args& a)
{
    if (a.positional.size() != 2 || !a.options.contains(QStringLiteral("--key")))
        return Usage();
    PackageOptions o;
    o.dataDir = a.positional.at(0);
    o.outPath = a.positional.at(1);
    o.secretKeyFile = a.options.value(QStringLiteral("--key"));
    // Without --stub, the stub is looked for next to this tool's own executable.
    o.stubPath = a.options.value(QStringLiteral("--stub"),
                                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnelo-package-stub")));
    // Left empty when the option is not given.
    o.expectedPublicKeyHex = a.options.value(QStringLiteral("--expect-public-key"));
    QString error;
    if (!WritePackage(o, &error)) {
        Print(stderr, QStringLiteral("varnelo-content package: %1").arg(error));
        return 1;
    }
    // Reports the output path and the .sig file written beside it.
    Print(stdout, QStringLiteral("package %1 and %1.sig written").arg(o.outPath));
    return 0;
}

int ProgramPackage(const Args& a)
{
    if (a.positional.size() != 2 || !a.options.contains(QStringLiteral("--key")))
        return Usage();
    QString error;
    const QString out = a.positional.at(1);
    if (!WriteProgramPackage(a.positional.at(0), out, a.options.value(QStringLiteral("--key")),
                             a.options.value(QStringLiteral("--expect-public-key")), &error)) {
        Print(stderr, QStringLiteral("varnelo-content program-package: %1").arg(error));
        return 1;
    }
    Print(stdout, QStringLiteral("program package %1 and %1.sig written").arg(out));
    return 0;
}

int Keygen(const Args& a)
{
    if (a.positional.size() != 2)
        return Usage();
    QString error;
    if (!WriteKeyPair(a.positional.at(0), a.positional.at(1), &error)) {
        Print(stderr, QStringLiteral("varnelo-content keygen: %1").arg(error));
        return 1;
    }
    // On success the message names both key files and the build flags that use them.
    Print(stdout, QStringLiteral("secret key %1: keep it outside the repository; build with "
                                 "-DVARNELO_PACKAGE_PUBLIC_KEY=$(cat %2) -DVARNELO_PACKAGE_SECRET_KEY_FILE=%1")
                      .arg(a.positional.at(0), a.positional.at(1)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Only building draws (glyphs and icons, with fonts, never shown).
    const bool draws = argc > 1 && qstrcmp(argv[1], "build") == 0;
    // Must be set before QGuiApplication is constructed, since construction picks the platform
    // plugin. A platform already named in the environment is left as it is.
    if (draws && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The unique_ptr keeps the application alive until main returns.
    std::unique_ptr<QCoreApplication> app(draws ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    // Drops the program name, leaving the command and its arguments.
    QStringList raw = QCoreApplication::arguments().mid(1);
    if (raw.isEmpty())
        return Usage();
    const QString command = raw.takeFirst();
    // Help is answered before any option parsing, on stdout with exit code 0.
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Args args;
    // Each command accepts only its own options; any other option makes Parse fail, and the usage
    // text is printed.
    if (command == QStringLiteral("build")) {
        if (!Parse(raw, {QStringLiteral("--cache"), QStringLiteral("--data-version"), QStringLiteral("--jobs"),
                         QStringLiteral("--glyph-font")},
                   {QStringLiteral("--allow-faults")}, &args))
            return Usage();
        return Build(args);
    }
    if (command == QStringLiteral("package")) {
        if (!Parse(raw, {QStringLiteral("--key"), QStringLiteral("--stub"), QStringLiteral("--expect-public-key")}, {},
                   &args))
            return Usage();
        return Package(args);
    }
    if (command == QStringLiteral("program-package")) {
        if (!Parse(raw, {QStringLiteral("--key"), QStringLiteral("--expect-public-key")}, {}, &args))
            return Usage();
        return ProgramPackage(args);
    }
    if (command == QStringLiteral("check")) {
        if (!Parse(raw, {}, {}, &args))
            return Usage();
        return Check(args);
    }
    if (command == QStringLiteral("keygen")) {
        if (!Parse(raw, {}, {}, &args))
            return Usage();
        return Keygen(args);
    }
    // An unknown command prints the usage text and exits with 2.
    return Usage();
}
