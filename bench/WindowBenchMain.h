#pragma once
// The main() of the benchmarks that drive windows: a QApplication on the offscreen
// platform (unless a display is asked for), the fonts the windows ask for, the
// benchmarks, and the background threads ended before main() returns.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/base/BackgroundThreads.h"
#include "gui/kit/UiFont.h"

namespace orvex::bench {

// Returns 1 for arguments Google Benchmark does not know, else 0.
inline int RunWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownBackground();
    return 0;
}

}  // namespace orvex::bench
