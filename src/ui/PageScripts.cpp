/*
 * Reads a named page script from the compiled-in resources as UTF-8; a missing one stops the
 * program.
 */
#include "PageScripts.h"

#include <QFile>

QString PageScript(const char* name)
{
    QFile file(QStringLiteral(":/page-scripts/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("page script %s is not in the resources", name);
    return QString::fromUtf8(file.readAll());
}
