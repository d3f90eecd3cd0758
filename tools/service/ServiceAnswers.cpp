/*
 * Answers the service's keyed pages. The form body is decoded into a map, the access key is
 * checked before anything else, and the page name then selects the answer. Each answer is a status
 * code and a plain-text body. Errors are reported as ERR_ text with status 200, except a wrong key
 * (403) and an unknown page (404).
 */
#include "ServiceAnswers.h"

#include <QFile>
#include <QUrl>

namespace {
const QString kGetConn = QStringLiteral("p_getconn.asp");
const QString kGetVersion = QStringLiteral("p_getversion.asp");
const QString kGetDbVer = QStringLiteral("p_all_getdbver.asp");
const QString kNews = QStringLiteral("p_publisher_news.asp");
const QString kGetProgram = QStringLiteral("p_getprogram.asp");

// Defaults to 200, so a client reads the error code from the body rather than from the status.
ServiceAnswer Error(const QString& text, int status = 200) { return {status, text}; }

// The content version published with the package: the first line of its
// version file, read at each request so that a rebuilt package is announced
// without a restart.
std::optional<QString> FirstLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first line is used, and trimming removes its line ending. An empty file gives an
    // empty string, which the caller treats as missing.
    return QString::fromUtf8(file.readLine()).trimmed();
}
}

QMap<QString, QString> ParseFormBody(const QString& body)
{
    auto decode = [](QString text) {
        // Plus signs become spaces before percent-decoding, so an encoded "%2B" still decodes to a
        // literal plus.
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(text.toUtf8());
    };
    QMap<QString, QString> form;
    // Empty fields such as those in "a=1&&b=2" are skipped. A field without '=' gets an empty
    // value, and a repeated name keeps its last value, because QMap::insert replaces.
    const QStringList fields = body.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString& field : fields) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        if (eq < 0)
            form.insert(decode(field), QString());
        else
            form.insert(decode(field.left(eq)), decode(field.mid(eq + 1)));
    }
    return form;
}

bool IsKeyedPage(const QString& page)
{
    return page == kGetConn || page == kGetVersion || page == kGetDbVer || page == kNews || page == kGetProgram;
}

ServiceAnswer AnswerKeyedPage(const QString& page, const QMap<QString, QString>& form, const ServiceConfig& config,
    const QString& base, const QDateTime& now)
{
    // The key must be present, so a request without one is refused even when the configured key is
    // empty.
    if (!form.contains(QStringLiteral("key")) || form.value(QStringLiteral("key")) != config.accessKey)
        return Error(QStringLiteral("ERR_KEY"), 403);

    if (page == kGetConn)
        return {200, QStringLiteral("ONLINE ") + now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))};

    if (page == kGetVersion) {
        const QString type = form.value(QStringLiteral("type"));
        if (!config.versions.contains(type))
            return Error(QStringLiteral("ERR_UNKNOWN_TYPE"));
        return {200, config.versions.value(type)};
    }

    const QString softcode = form.value(QStringLiteral("softcode"));
    if (page == kGetDbVer) {
        // A fixed version in the configuration takes precedence over a version file for the same
        // softcode.
        if (config.dataVersions.contains(softcode))
            return {200, config.dataVersions.value(softcode)};
        if (config.dataVersionFiles.contains(softcode)) {
            const std::optional<QString> version = FirstLineOf(config.dataVersionFiles.value(softcode));
            if (!version || version->isEmpty())
                return Error(QStringLiteral("ERR_NO_DATA_VERSION"));
            return {200, *version};
        }
        return Error(QStringLiteral("ERR_UNKNOWN_SOFTCODE"));
    }

    if (page == kNews) {
        QString address = config.news.value(softcode);
        if (address.isEmpty())
            return {200, QStringLiteral("NO_NEWS")};
        // Every "{base}" in the configured address is replaced, so "{base}/n.html" with base B is
        // answered as "OK_B/n.html".
        address.replace(QStringLiteral("{base}"), base);
        return {200, QStringLiteral("OK_") + address};
    }
    if (page == kGetProgram) {
        // The updater asks which version the served program package holds.
        if (config.programPackagePath.isEmpty() || config.programVersion.isEmpty())
            return Error(QStringLiteral("ERR_NO_PROGRAM"));
        return {200, QStringLiteral("OK_") + config.programVersion};
    }
    return Error(QStringLiteral("ERR_UNKNOWN_PAGE"), 404);
}
