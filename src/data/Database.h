#pragma once

// True on Windows 7 only, when the content database cannot be opened there:
// the database engine is not installed. The startup tells the user.
bool DatabaseEngineMissing();
