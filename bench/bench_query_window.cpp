// The window thread during one overview query started from the main window, against
// the in-process demo engine server with every response delayed by 20 ms: the first
// query of the process (libcurl not yet used; want < 16 ms), then ten more.
//
// A 1 ms heartbeat timer runs on the window thread beside the query; the longest gap
// between two of its ticks is the longest time the window could not react to the
// user. Every fetch runs on a background thread and each value arrives as one small
// queued call, so the gap should stay far below one response delay (20 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "DemoServer.h"
#include "WindowBenchMain.h"
#include "core/base/FileQueue.h"
#include "gui/app/Artwork.h"
#include "gui/app/MainWindow.h"
#include "gui/kit/UiSeams.h"
#include "support/RecordingSeams.h"

namespace {

using namespace orvex;

constexpr int kDelayMs = 20;

// Every question is answered with Cancel.
using QuietSeams = orvex::test::RecordingSeams;

// The window thread's longest stall while one query started by the query button runs
// to its completion.
double StallOfOneQuery(MainWindow& window, QPushButton* command1) {
    return bench::LongestStallMs([command1] { command1->click(); },
                                 [&] { return command1->isEnabled() && window.groupsDone() == 4; });
}

// A window as it opens, on the demo server, with a domain in its box, once its first
// paint (which loads the CJK fonts and belongs to the start) is over.
struct BenchWindow {
    QuietSeams seams;
    demo::DemoServer server;
    QTemporaryDir home;
    std::unique_ptr<MainWindow> window;
    QPushButton* command1 = nullptr;

    BenchWindow() {
        SetUiSeams(&seams);
        server.setDelayMs(kDelayMs);
        window = std::make_unique<MainWindow>(home.path(), server.endpoints());
        window->setExitAction([] {});
        window->show();
        auto* combo = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
        command1 = window->findChild<QPushButton*>(QStringLiteral("Command1"));
        combo->setEditText(QStringLiteral("bench.example"));
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~BenchWindow() {
        // The auto-save of the last query may still be on the file thread.
        std::atomic<bool> saved{false};
        RunSerial([&saved] { saved = true; });
        while (!saved) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window.reset();
        SetUiSeams(nullptr);
    }
};

// The first query of the process: libcurl has not fetched anything yet. The window sets
// it up on a background thread once it is up, so the first query finds it ready. Runs
// first (benchmarks run in the order they are registered), once.
void BM_WindowStallOnFirstQuery(benchmark::State& state) {
    BenchWindow bench;
    double stallMs = 0;
    for (auto _ : state) {
        stallMs = StallOfOneQuery(*bench.window, bench.command1);
        state.SetIterationTime(stallMs / 1000.0);
        if (bench.window->slotTexts()[SlotIndex(Slot::BaiduIndexed)] == kNotFound)
            state.SkipWithError("the query did not read its pages");
    }
    state.counters["stall_ms"] = stallMs;
    std::printf(
        "window thread during the first query of the process: longest stall %.2f ms (want < 16 "
        "ms)\n",
        stallMs);
}
BENCHMARK(BM_WindowStallOnFirstQuery)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WindowStallDuringQuery(benchmark::State& state) {
    BenchWindow bench;
    double worstMs = 0;
    double sumWorstMs = 0;
    for (auto _ : state) {
        const double stallMs = StallOfOneQuery(*bench.window, bench.command1);
        worstMs = std::max(worstMs, stallMs);
        sumWorstMs += stallMs;
        if (qEnvironmentVariableIsSet("ORVEX_BENCH_VERBOSE"))
            std::printf("stall %.2f ms\n", stallMs);
        state.SetIterationTime(stallMs / 1000.0);
        if (bench.window->slotTexts()[SlotIndex(Slot::BaiduIndexed)] == kNotFound)
            state.SkipWithError("the query did not read its pages");
    }
    state.counters["max_stall_ms"] = worstMs;
    state.counters["mean_stall_ms"] = sumWorstMs / double(state.iterations());
    std::printf("window thread during one query: longest stall %.2f ms (want < %d ms)\n", worstMs,
                kDelayMs);
}
BENCHMARK(BM_WindowStallDuringQuery)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return orvex::bench::RunWindowBenchmarks(argc, argv); }
