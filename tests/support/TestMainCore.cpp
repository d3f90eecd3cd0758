#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The main of tests of the base: event loops, timers and SQL drivers as in the
// program, but no Gui, so such a test links neither widgets nor the web engine.
int main(int argc, char** argv)
{
    // The learner's own data (practice results) goes to a folder of this run,
    // never into the real user's.
    QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", userData.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
