// One overview query against the in-process demo engine server, every response
// delayed by 20 ms.
//
// The two threads of a query fetch side by side, so the query can take no less than
// its longer chain of page loads: the worker's probes, one page each (a declared
// character set is read from the same bytes), 12 x 20 ms with the services that are gone
// retired. The window thread's chain is shorter (its probes and, when the PageRank is
// asked, its two pages). Judged by wall time / that floor, which should stay below
// 1.05: more means the chains wait for each other, a page is asked twice, or a fetch
// costs noticeably more than the server's delay. A second run asks every service, the
// gone ones too, and both print how many requests one query sends.

#include "DemoServer.h"
#include "core/probes/ProbeTable.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using namespace orvex;

constexpr int kDelayMs = 20;

// The page loads of the longer chain: the worker's groups, or the window group and the
// PageRank lookup's two pages; a retired slot loads none.
int LongerChain(const RetiredSlots& retired) {
    int worker = 0;
    int window = retired[SlotIndex(Slot::PageRank)] ? 0 : 2;
    for (const ProbeRow& row : OverviewProbeTable()) {
        if (retired[SlotIndex(row.slot)]) continue;
        (row.group == ProbeGroup::Window ? window : worker) += 1;
    }
    return std::max(worker, window);
}

void RunOverviewQueries(benchmark::State& state, const RetiredSlots& retired, const char* what) {
    static demo::DemoServer server;
    server.setDelayMs(kDelayMs);
    SetActiveRetiredSlots(retired);
    const Endpoints endpoints = server.endpoints();
    const QString domain = QStringLiteral("bench.example");
    const int pageLoads = LongerChain(retired);

    double totalMs = 0;
    std::size_t requests = 0;
    for (auto _ : state) {
        server.clearRequests();
        auto sink = std::make_shared<CollectingSink>();
        const auto start = std::chrono::steady_clock::now();
        StartOverviewQuery(domain, endpoints, sink->engineHandle());
        sink->waitForGroups(4);
        const auto end = std::chrono::steady_clock::now();
        sink->waitForRelease();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        requests = server.requests().size();
        for (std::size_t k = 0; k < kSlotCount; ++k) {
            const QString& v = sink->metrics()[k];
            if (retired[k]) {
                if (sink->states()[k].state != ProbeState::Retired) state.SkipWithError("a retired slot was asked");
                continue;
            }
            if (v == kPending || v == kNotFound) state.SkipWithError("a slot was not read from its page");
            if (sink->states()[k].state != ProbeState::Ok) state.SkipWithError("a slot is not ok");
        }
    }
    SetActiveRetiredSlots(BuiltInRetiredSlots());
    const double floorMs = pageLoads * kDelayMs;
    const double wallMs = totalMs / double(state.iterations());
    state.counters["wall_ms"] = wallMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = wallMs / floorMs;
    state.counters["requests"] = double(requests);
    std::printf("overview query, %s: %zu requests, %.1f ms wall, floor %.0f ms (%d page loads x %d ms), ratio %.3f "
                "(want < 1.05)\n",
                what, requests, wallMs, floorMs, pageLoads, kDelayMs, wallMs / floorMs);
}

void BM_OverviewQuery(benchmark::State& state) {
    RunOverviewQueries(state, BuiltInRetiredSlots(), "the services that are gone retired");
}
BENCHMARK(BM_OverviewQuery)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OverviewQueryEveryServiceAsked(benchmark::State& state) {
    RunOverviewQueries(state, RetiredSlots{}, "every service asked");
}
BENCHMARK(BM_OverviewQueryEveryServiceAsked)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
