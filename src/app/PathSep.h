#pragma once
#include <QString>

// The platform's path separator: "\" on Windows, "/" elsewhere. Every data
// path is composed with it; URLs always use "/".
inline QString PathSep()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}
