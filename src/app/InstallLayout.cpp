/*
 * Finds the content package and updater relative to a program folder; the argument-free forms
 * apply the same rules to AppFolder().
 */
#include "InstallLayout.h"

#include "AppValues.h"
#include "BuildConfig.h"

#include <QDir>
#include <QFileInfo>

QString ContentPackageFolderFor(const QString& programFolder)
{
    const QDir program(programFolder);
    // A giz folder beside the program wins; otherwise the configured relative path is used,
    // cleaned so ".." parts resolve.
    if (QFileInfo(program.filePath(QStringLiteral("giz"))).isDir())
        return QDir::cleanPath(program.filePath(QStringLiteral("giz")));
    return QDir::cleanPath(program.filePath(QStringLiteral(VARNELO_CONTENT_FROM_PROGRAM)));
}

QString UpdaterProgramFor(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("varnelo-updater"));
}

QString ContentPackageFolder()
{
    return ContentPackageFolderFor(AppFolder());
}

QString UpdaterProgram()
{
    return UpdaterProgramFor(AppFolder());
}
