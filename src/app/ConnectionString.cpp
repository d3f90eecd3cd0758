/*
 * Builds the database connection text from an OS version text and the data folder, and reads the
 * database path back out of such text; GetOSVersion's result selects which of two connection forms
 * ConnectionStringFor writes.
 */
#include "ConnectionString.h"

#include "DataFolderLayout.h"
#include "PathSep.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>

QString GetOSVersion()
{
#ifdef Q_OS_WIN
    // Platform id 2 is the NT family.
    const auto v = QOperatingSystemVersion::current();
    return QStringLiteral("2.%1.%2").arg(v.majorVersion()).arg(v.minorVersion());
#else
    // Not Windows: platform id 0 and the kernel's major.minor, so the text
    // never reads as Windows 7.
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    const QString major = parts.value(0, QStringLiteral("0"));
    QString minor = parts.value(1, QStringLiteral("0"));
    // Keeps only the leading digits of the minor part, e.g. kernel "5.15.0-91" gives "0.5.15".
    qsizetype digits = 0;
    while (digits < minor.size() && minor.at(digits).isDigit())
        ++digits;
    minor.truncate(digits);
    return QStringLiteral("0.%1.%2").arg(major, minor.isEmpty() ? QStringLiteral("0") : minor);
#endif
}

QString ConnectionStringFor(const QString& osVersion, const QString& dataFolder)
{
    const QString file = dataFolder + PathSep() + DataFolderLayout::kDatabase + QLatin1Char(';');
    // An exact match only: "2.6.10" or "2.6" get the Jet form.
    if (osVersion == QLatin1String("2.6.1"))
        return QStringLiteral("Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=") + file;
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file;
}

QString DatabasePathFromConnectionString(const QString& connectionString)
{
    // "Data Source=" is tried before "DBQ=", each case-insensitively; the path runs to the next
    // ";" or to the end.
    for (const QLatin1String key : {QLatin1String("Data Source="), QLatin1String("DBQ=")}) {
        const qsizetype at = connectionString.indexOf(key, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const qsizetype start = at + key.size();
        const qsizetype end = connectionString.indexOf(QLatin1Char(';'), start);
        return connectionString.mid(start, end < 0 ? -1 : end - start);
    }
    // Neither key present gives an empty string.
    return QString();
}
