#pragma once
// The main() of the benchmarks that drive windows: a QApplication on the offscreen
// platform (unless a display is asked for), the fonts the windows ask for, the
// benchmarks, and the background threads ended before main() returns; and the window
// thread's longest stall while a window does something.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "core/base/BackgroundThreads.h"
#include "gui/kit/UiFont.h"

namespace orvex::bench {

// Runs the event loop with a 1 ms heartbeat from begin() until done() holds: the longest
// gap between two beats, less the heartbeat's own period. begin's own work counts: it
// runs on the window thread too.
inline double LongestStallMs(const std::function<void()>& begin,
                             const std::function<bool()>& done) {
    QElapsedTimer beat;
    double longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, beat.nsecsElapsed() / 1e6);
        beat.restart();
    });
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    beat.start();
    heartbeat.start();
    check.start();
    QTimer::singleShot(0, [&] { begin(); });
    loop.exec();  // the harness's own loop; the window itself never nests one
    longest = std::max(longest, beat.nsecsElapsed() / 1e6);
    return std::max(0.0, longest - 1.0);
}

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
