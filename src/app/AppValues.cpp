#include "AppValues.h"

#include "BuildConfig.h"
#include "ConnectionString.h"
#include "DataFolderLayout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cmath>

QString MessageAnswer;
QString MessageSubject;
bool DownloadDone = false;

namespace {
AppValues g_app;
}

const AppValues& App() { return g_app; }
AppValues& MutableApp() { return g_app; }

QString TempFolderFromEnvironment()
{
    // TMP exactly as set. Unset or empty, a fixed folder in the system's
    // shared temporary folder (or the filesystem root) would hold the data
    // folder, where any other local user could create it first and fill it;
    // the user's own cache folder is private to them instead.
    const QByteArray tmp = qgetenv("TMP");
    if (!tmp.isEmpty())
        return QString::fromLocal8Bit(tmp);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

// The build fixes the deployment's addresses; tests and the demo point a
// built program at a service of their own through the environment.
static QString BuildValueOr(const char* variable, const char* buildValue)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? QString::fromUtf8(buildValue) : fromEnvironment;
}

void InitGlobalValues()
{
    AppValues& a = g_app;
    a.ProductCode = QStringLiteral("vrn");
    a.ProductFolderName = QStringLiteral("Varnelo");
    a.PageFontSize = QStringLiteral("15px");
    a.ServiceSiteUrl = BuildValueOr("VARNELO_SERVICE_SITE_URL", VARNELO_SERVICE_SITE_URL);
    a.WebSiteUrl = BuildValueOr("VARNELO_WEB_SITE_URL", VARNELO_WEB_SITE_URL);
    a.UpdateHost = BuildValueOr("VARNELO_UPDATE_HOST", VARNELO_UPDATE_HOST);
    a.TempFolder = TempFolderFromEnvironment();
    a.ConnectionString = ConnectionStringFor(GetOSVersion(), DataFolder());
    a.FullAlpha = 255;
    a.SettingsFilePath = DataFolder() + PathSep() + DataFolderLayout::kSettings;
}

QString DataFolder()
{
    return g_app.TempFolder + PathSep() + g_app.ProductFolderName;
}

QString DataFolderUrl()
{
    // The data folder with "/" for the separator: a URL's path.
    const QString raw = DataFolder();
    // Only what would break the URL is escaped, so an ordinary folder gives the
    // plain text pages have always carried: "#", "?" and "%" would start a
    // fragment, a query or an escape; quotes, "&" and "<" would end or alter
    // the quoted attribute or script string the URL is written into; control
    // characters are dropped by the engine's URL parser.
    QString folder;
    folder.reserve(raw.size());
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            folder += QLatin1Char('/');
        else if (u < 0x20 || u == 0x7F || u == u'%' || u == u'#' || u == u'?' || u == u'\'' || u == u'"' || u == u'&'
                 || u == u'<')
            folder += QLatin1Char('%') + QString::number(unsigned(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            folder += c;
    }
    // A POSIX temporary folder already begins with "/", so "file://" + folder
    // gives the three slashes of a local file URL; a drive letter needs the third.
    const QString prefix = folder.startsWith(QLatin1Char('/')) ? QStringLiteral("file://") : QStringLiteral("file:///");
    return prefix + folder;
}

QString AppFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString UniqueStampFrom(qint64 secondsSinceReference, double u)
{
    // r = u * 99998 rounded half to even, then the last five digits of 100001 + r.
    const double scaled = u * 99998.0;
    const qint64 r = static_cast<qint64>(std::nearbyint(scaled));  // default rounding mode: ties to even
    const QString tail = QString::number(100001 + r).right(5);
    return QString::number(secondsSinceReference) + tail;
}

QString NewUniqueStamp()
{
    const QDateTime reference(QDate(2006, 1, 1), QTime(0, 0, 0), Qt::LocalTime);
    const qint64 seconds = reference.secsTo(QDateTime::currentDateTime());
    // A fresh generator per call: two stamps in the same second still differ
    // in their random part most of the time, and the caller checks the name.
    const double u = QRandomGenerator::global()->generateDouble();
    return UniqueStampFrom(seconds, u);
}
