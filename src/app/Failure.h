#pragma once
#include <QString>

// How a step that can fail says why: the reason goes to *error when the caller
// asked for it, and the step gives false.
inline bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
