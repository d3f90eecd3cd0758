#pragma once
#include "install/ContentInstall.h"

#include <QString>

// The first run's window side; the install itself is install/ContentInstall.h.

// First run and repair. Makes sure the data folder is private to the user
// (created 0700; a link or a folder others can write is rebuilt) and, when it
// is not complete (no complete mark, or a content database that fails its
// integrity check), rebuilds it from the package the installation carries,
// with the progress box "3001" up meanwhile; the learner's settings file is
// kept. Returns false when the program must end: the folder belongs to
// someone else or cannot be made private, and the user has been told so.
bool PrepareContentData();

// The package the installation carries: vrndata.giz in ContentPackageFolder().
QString InstalledPackagePath();
