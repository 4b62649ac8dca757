// The main() of every test program of the windows: a QApplication on the offscreen
// platform, so that widget tests and queued calls work without a display.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "core/base/BackgroundThreads.h"
#include "core/base/MessageLanguage.h"
#include "gui/kit/UiFont.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs a test starts print their messages in English, as on a machine with no
    // locale set, whatever the locale of the one running the suite; a test that wants
    // another language sets LC_ALL for its own calls.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    // The windows' messages as a Chinese desktop shows them, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    orvex::InstallMessageTranslations(app);
    // The faces the windows ask for map to installed ones, as in the program, before
    // any window is made (a face once looked up is not looked up again).
    orvex::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the programs do: no background thread may outlive main().
    orvex::ShutdownBackground();
    return result;
}
