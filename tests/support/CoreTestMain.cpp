// The main() of every test program of the core: a QCoreApplication, so that queued
// calls and event loops work without any widget library.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/base/BackgroundThreads.h"

int main(int argc, char** argv) {
    // The programs a test starts print their messages in English, as on a machine with no
    // locale set, whatever the locale of the one running the suite; a test that wants
    // another language sets LC_ALL for its own calls.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the programs do: no background thread may outlive main().
    orvex::ShutdownBackground();
    return result;
}
