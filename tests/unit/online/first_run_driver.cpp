// The data-folder part of a program start, without any window: makes the
// folder private and rebuilds it from the package when it is not complete.
// The interrupted-first-run test kills this at random moments.
//   first_run_driver <package> <run copy> <data folder>
#include "online/PrepareContentData.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    return MakeDataFolderPrivate(args[3]) && RepairDataFolder(args[3], args[1], args[2]) ? 0 : 1;
}
