#pragma once

// Loads Qt's own Traditional Chinese texts (the standard buttons of system
// boxes: 確定 rather than OK) from the translations Qt is installed with.
// Returns false, leaving Qt's English texts, when they are not installed.
bool InstallQtTranslations();
