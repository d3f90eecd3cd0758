#include "ui/HtmlSchemes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test binary runs inside a QApplication, as the program does, so that
// event loops, timers, widgets and SQL drivers behave as they do there.
int main(int argc, char** argv)
{
    // As the program's main does: the HTML views' schemes must be known
    // before the application object exists. Harmless where no view is made.
    RegisterHtmlSchemes();
    // The learner's own data (practice results) goes to a folder of this run,
    // never into the real user's.
    QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", userData.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
