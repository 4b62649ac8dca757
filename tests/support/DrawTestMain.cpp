// The main() of the test programs of the pictures: a QGuiApplication on the offscreen
// platform, as orvex-cli makes for them: fonts and painting, no widget, no display.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "core/base/BackgroundThreads.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs a test starts print their messages in English, as on a machine with no
    // locale set, whatever the locale of the one running the suite; a test that wants
    // another language sets LC_ALL for its own calls.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    orvex::ShutdownBackground();
    return result;
}
