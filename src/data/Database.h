#pragma once
#include <QString>

// True on Windows 7 only, when the content database cannot be opened there:
// the database engine is not installed. The startup tells the user.
bool DatabaseEngineMissing();
// The same judgement for a given OS version text and connection string.
bool DatabaseEngineMissingOn(const QString& osVersion, const QString& connectionString);
