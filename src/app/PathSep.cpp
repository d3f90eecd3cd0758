/*
 * Picks the path separator per platform at compile time.
 */
#include "PathSep.h"

QString PathSep()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}
