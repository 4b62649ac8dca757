// The window thread during one overview query started from the main window, against
// the in-process demo engine server with every response delayed by 20 ms.
//
// A 1 ms heartbeat timer runs on the window thread beside the query; the longest gap
// between two of its ticks is the longest time the window could not react to the
// user. Every fetch runs on a background thread and each value arrives as one small
// queued call, so the gap should stay far below one response delay (20 ms).

#include "WindowBenchMain.h"
#include "support/RecordingSeams.h"
#include "DemoServer.h"
#include "gui/app/Artwork.h"
#include "gui/app/MainWindow.h"
#include "gui/kit/UiSeams.h"
#include "core/base/FileQueue.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

using namespace orvex;

constexpr int kDelayMs = 20;

// Every question is answered with Cancel.
using QuietSeams = orvex::test::RecordingSeams;

void BM_WindowStallDuringQuery(benchmark::State& state) {
    static QuietSeams seams;
    SetUiSeams(&seams);
    demo::DemoServer server;
    server.setDelayMs(kDelayMs);
    QTemporaryDir home;
    MainWindow window(home.path(), server.endpoints());
    window.setExitAction([] {});
    window.show();
    auto* combo = window.findChild<QComboBox*>(QStringLiteral("Combo1"));
    auto* command1 = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    combo->setEditText(QStringLiteral("bench.example"));
    // The first paint loads the CJK fonts; that belongs to the start, not to a query.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    double worstMs = 0;
    double sumWorstMs = 0;
    for (auto _ : state) {
        QElapsedTimer beat;
        double longestGapMs = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, beat.nsecsElapsed() / 1e6);
            beat.restart();
        });
        QEventLoop loop;
        QTimer done;
        done.setInterval(1);
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (command1->isEnabled() && window.groupsDone() == 4) loop.quit();
        });

        beat.start();
        heartbeat.start();
        command1->click();
        done.start();
        loop.exec();   // the harness's own loop; the window itself never nests one
        heartbeat.stop();

        // The heartbeat's own period is not a stall.
        const double stallMs = std::max(0.0, longestGapMs - 1.0);
        worstMs = std::max(worstMs, stallMs);
        sumWorstMs += stallMs;
        if (qEnvironmentVariableIsSet("ORVEX_BENCH_VERBOSE")) std::printf("stall %.2f ms\n", stallMs);
        state.SetIterationTime(stallMs / 1000.0);
        if (window.slotTexts()[SlotIndex(Slot::BaiduIndexed)] == kNotFound)
            state.SkipWithError("the query did not read its pages");
    }
    state.counters["max_stall_ms"] = worstMs;
    state.counters["mean_stall_ms"] = sumWorstMs / double(state.iterations());
    std::printf("window thread during one query: longest stall %.2f ms (want < %d ms)\n", worstMs,
                kDelayMs);
    // The auto-save of the last query may still be on the file thread.
    std::atomic<bool> saved{false};
    RunSerial([&saved] { saved = true; });
    while (!saved) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    SetUiSeams(nullptr);
}
BENCHMARK(BM_WindowStallDuringQuery)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvex::bench::RunWindowBenchmarks(argc, argv);
}
