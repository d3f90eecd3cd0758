#pragma once
#include <QString>

// The platform's path separator: "\" on Windows, "/" elsewhere. Every data
// path is composed with it; URLs always use "/". (AppValues.h includes it,
// for the many files that take it from there.)
QString PathSep();
