/*
 * Reads the service's "name = value" text into a ServiceConfig, line by line, and collects every
 * problem it finds instead of stopping at the first one. Each value must encode as Big5. A dotted
 * name such as "version.vrn" goes into the map of its group under the part after the dot, and
 * every path is resolved against the folder given. After the loop, a missing access key is
 * reported and empty signature paths take the package path plus ".sig". DemoConfigText supplies
 * the text used when no file is given, built from the build's own macros.
 */
#include "ServiceConfig.h"

#include "BuildConfig.h"

#include <QDir>
#include <QStringEncoder>
#include <QUrl>

namespace {
// An empty path stays empty, so "not given" survives, and an absolute path is kept as written; a
// relative one is joined to the folder and cleaned, e.g. "/srv/svc" with "giz/../giz/a.giz" gives
// "/srv/svc/giz/a.giz".
QString Resolve(const QString& baseFolder, const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(baseFolder).filePath(path));
}

// True when every character of text has a Big5 encoding; a value that fails here could not go out
// in a Big5 answer.
bool FitsBig5(const QString& text)
{
    QStringEncoder big5("Big5");
    // The encoder works when its result is taken, not when encode is called.
    const QByteArray bytes = big5.encode(text);
    return !big5.hasError();
}
}

ServiceConfig ParseServiceConfig(const QString& text, const QString& baseFolder, QStringList* errors)
{
    ServiceConfig config;
    QStringList problems;
    // Splitting on '\n' alone still works for CRLF files, since trimmed() below drops the trailing
    // '\r'.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Lines are counted from 1 and include comment and blank lines, so the reported number
        // matches the file.
        auto problem = [&](const QString& what) { problems.append(QStringLiteral("line %1: %2").arg(n + 1).arg(what)); };
        // Only the first '=' separates, so a value may itself contain '='.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            problem(QStringLiteral("expected name = value"));
            continue;
        }
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Checked before the name is looked at, so it applies to every setting, paths included,
        // and a failing line changes nothing.
        if (!FitsBig5(value)) {
            problem(QStringLiteral("%1 cannot be sent as Big5").arg(name));
            continue;
        }
        // "version.vrn" gives group "version" and item "vrn"; a grouped name without a dot
        // ("version") matches no branch and is reported as unknown, and "version." is refused just
        // below.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString group = dot < 0 ? name : name.left(dot);
        const QString item = dot < 0 ? QString() : name.mid(dot + 1);
        if (dot >= 0 && item.isEmpty()) {
            problem(QStringLiteral("%1 names no product").arg(name));
            continue;
        }
        // A repeated setting or product takes the value of its last line, because assignments and
        // QMap::insert both replace.
        if (name == QLatin1String("access_key")) {
            config.accessKey = value;
        } else if (group == QLatin1String("version") && dot >= 0) {
            config.versions.insert(item, value);
        } else if (group == QLatin1String("dataversion") && dot >= 0) {
            config.dataVersions.insert(item, value);
        } else if (group == QLatin1String("dataversion_file") && dot >= 0) {
            config.dataVersionFiles.insert(item, Resolve(baseFolder, value));
        } else if (group == QLatin1String("news") && dot >= 0) {
            config.news.insert(item, value);
        } else if (name == QLatin1String("package")) {
            config.packagePath = Resolve(baseFolder, value);
        } else if (name == QLatin1String("signature")) {
            config.signaturePath = Resolve(baseFolder, value);
        } else if (name == QLatin1String("program_version")) {
            config.programVersion = value;
        } else if (name == QLatin1String("program_package")) {
            config.programPackagePath = Resolve(baseFolder, value);
        } else if (name == QLatin1String("program_signature")) {
            config.programSignaturePath = Resolve(baseFolder, value);
        } else if (name == QLatin1String("site")) {
            config.siteFolder = Resolve(baseFolder, value);
        } else if (name == QLatin1String("port")) {
            bool ok = false;
            // 0 is accepted here and stored, but 0 also means "not given" in ServiceConfig.
            const int port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                problem(QStringLiteral("port must be a number from 0 to 65535"));
            else
                config.port = port;
        } else if (name == QLatin1String("download_rate")) {
            bool ok = false;
            const int rate = value.toInt(&ok);
            if (!ok || rate < 0)
                problem(QStringLiteral("download_rate must be a number of KiB per second, 0 for no limit"));
            else
                config.downloadRateKiB = rate;
        } else if (name == QLatin1String("public_base")) {
            // StrictMode makes malformed percent-escapes and similar fail isValid() rather than be
            // repaired.
            const QUrl url(value, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
                || url.host().isEmpty())
                problem(QStringLiteral("public_base must be an http or https address"));
            else
                config.publicBase = value.endsWith(QLatin1Char('/')) ? value : value + QLatin1Char('/');
        } else if (name == QLatin1String("bind")) {
            config.bind = value;
        } else {
            problem(QStringLiteral("unknown setting %1").arg(name));
        }
    }
    // Checked once after all lines, so it has no line number.
    if (config.accessKey.isEmpty())
        problems.append(QStringLiteral("access_key is missing"));
    if (config.signaturePath.isEmpty() && !config.packagePath.isEmpty())
        config.signaturePath = config.packagePath + QStringLiteral(".sig");
    if (config.programSignaturePath.isEmpty() && !config.programPackagePath.isEmpty())
        config.programSignaturePath = config.programPackagePath + QStringLiteral(".sig");
    // The list is replaced rather than extended; it stays empty when everything was understood.
    if (errors)
        *errors = problems;
    return config;
}

QString DemoConfigText()
{
    return QStringLiteral(
        "# Built-in demo configuration of varnelo-service.\n"
        "access_key = " VARNELO_SERVICE_ACCESS_KEY "\n"
        "version.vrn = " VARNELO_PROGRAM_VERSION "\n"
        "version.vrnbig = " VARNELO_PROGRAM_VERSION "\n"
        "dataversion_file.vrn = giz/vrndata.ver\n"
        "news.vrn = {base}news/vrn/\n"
        "package = giz/vrndata.giz\n"
        "signature = giz/vrndata.giz.sig\n");
}
