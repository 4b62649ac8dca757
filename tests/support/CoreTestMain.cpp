// The main() of every test program of the core: a QCoreApplication, so that queued
// calls and event loops work without any widget library.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/base/BackgroundThreads.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the programs do: no background thread may outlive main().
    orvex::ShutdownBackground();
    return result;
}
