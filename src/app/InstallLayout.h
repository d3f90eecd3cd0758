#pragma once
#include <QString>

// Where the files that come with the program sit, relative to the program's
// own folder, so one executable runs from a build tree and from an installed
// prefix alike:
//   build tree  <build>/bin/varnelo   content in <build>/bin/giz/
//   installed   <prefix>/bin/varnelo  content in <prefix>/share/varnelo/
// The updater sits beside the program in both.
// A program folder that holds giz/ is a build tree (or a flat copy of one).
QString ContentPackageFolderFor(const QString& programFolder);
QString UpdaterProgramFor(const QString& programFolder);

// The same for the running program.
QString ContentPackageFolder();
QString UpdaterProgram();
