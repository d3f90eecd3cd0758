#pragma once
#include <QString>

// A script the views run in pages, from the resources (page-scripts/).
QString PageScript(const char* name);
