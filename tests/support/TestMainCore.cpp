#include <QCoreApplication>
#include <gtest/gtest.h>

// The main of tests of the base: event loops, timers and SQL drivers as in the
// program, but no Gui, so such a test links neither widgets nor the web engine.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
