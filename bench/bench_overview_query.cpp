// One overview query against the in-process demo engine server, every response
// delayed by 20 ms.
//
// The two threads of a query fetch side by side, so the query can take no less than
// its longer chain of page loads: the worker's 11 probes, one page each (a declared
// character set is read from the same bytes), 11 x 20 ms. The window thread's chain is
// shorter (six probes and the two PageRank pages). Judged by wall time / that floor,
// which should stay below 1.05: more means the chains wait for each other, a page is
// asked twice, or a fetch costs noticeably more than the server's delay.

#include "DemoServer.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace orvex;

constexpr int kDelayMs = 20;
constexpr int kWorkerPageLoads = 11;

void BM_OverviewQuery(benchmark::State& state) {
    static demo::DemoServer server;
    server.setDelayMs(kDelayMs);
    const Endpoints endpoints = server.endpoints();
    const QString domain = QStringLiteral("bench.example");

    double totalMs = 0;
    for (auto _ : state) {
        auto sink = std::make_shared<CollectingSink>();
        const auto start = std::chrono::steady_clock::now();
        StartOverviewQuery(domain, endpoints, sink->engineHandle());
        sink->waitForGroups(4);
        const auto end = std::chrono::steady_clock::now();
        sink->waitForRelease();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        for (const QString& v : sink->metrics())
            if (v == kPending || v == kNotFound) state.SkipWithError("a slot was not read from its page");
        for (const SlotStatus& s : sink->states())
            if (s.state != ProbeState::Ok) state.SkipWithError("a slot is not ok");
    }
    const double floorMs = kWorkerPageLoads * kDelayMs;
    const double wallMs = totalMs / double(state.iterations());
    state.counters["wall_ms"] = wallMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = wallMs / floorMs;
    std::printf("overview query: %.1f ms wall, floor %.0f ms (%d page loads x %d ms), ratio %.3f (want < 1.05)\n",
                wallMs, floorMs, kWorkerPageLoads, kDelayMs, wallMs / floorMs);
}
BENCHMARK(BM_OverviewQuery)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
