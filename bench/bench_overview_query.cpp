// One overview query against the in-process demo engine server, every response
// delayed by 20 ms.
//
// A query asks every host at once and each host one page after the other, so it can take
// no less than its longest chain of one host's page loads: 2 x 20 ms (Baidu's two pages,
// say; a declared character set is read from the same bytes). Judged by wall time / that
// floor, which should stay at or below 1.1: more means hosts wait for each other, a page
// is asked twice, or a fetch costs noticeably more than the server's delay. A second run
// asks every service, the gone ones too; both print how many requests one query sends.
// A third runs orvex-cli query as a process against the same server: its wall time
// includes the program's start, judged against the same floor (want <= 1.15), and
// printed beside the start of orvex-cli --version for comparison.

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "DemoServer.h"
#include "core/fetch/Fetch.h"
#include "core/probes/ProbeTable.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"

namespace {

using namespace orvex;

constexpr int kDelayMs = 20;

// The page loads of the longest chain of one host (the PageRank lookup asks two pages);
// a retired slot loads none.
int LongestHostChain(const Endpoints& endpoints) {
    int longest = 0;
    for (const HostChain& chain : OverviewHostChains(endpoints)) {
        int loads = 0;
        for (Slot slot : chain.slots) loads += slot == Slot::PageRank ? 2 : 1;
        longest = std::max(longest, loads);
    }
    return longest;
}

void RunOverviewQueries(benchmark::State& state, const RetiredSlots& retired, const char* what) {
    static demo::DemoServer server;
    server.setDelayMs(kDelayMs);
    SetActiveRetiredSlots(retired);
    const Endpoints endpoints = server.endpoints();
    const QString domain = QStringLiteral("bench.example");
    const int pageLoads = LongestHostChain(endpoints);

    double totalMs = 0;
    std::vector<double> each;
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
        each.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        requests = server.requests().size();
        for (std::size_t k = 0; k < kSlotCount; ++k) {
            const QString& v = sink->metrics()[k];
            if (retired[k]) {
                if (sink->states()[k].state != ProbeState::Retired)
                    state.SkipWithError("a retired slot was asked");
                continue;
            }
            if (v == kPending || v == kNotFound)
                state.SkipWithError("a slot was not read from its page");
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
    // The same floor as loaded: the longest chain's pages fetched one after the other by
    // one new thread (what a page costs beyond the server's delay counts on both sides).
    std::vector<QString> chainUrls;
    {
        std::size_t longest = 0;
        for (const HostChain& chain : OverviewHostChains(endpoints)) {
            std::size_t loads = 0;
            for (Slot slot : chain.slots) loads += slot == Slot::PageRank ? 2 : 1;
            if (loads <= longest || chain.slots.front() == Slot::PageRank) continue;
            longest = loads;
            chainUrls.clear();
            for (Slot slot : chain.slots)
                if (const ProbeRow* row = FindProbeRow(ActiveProbeTable(), slot))
                    chainUrls.push_back(ProbePrefix(*row, endpoints) + domain);
        }
    }
    std::vector<double> loaded;
    for (int i = 0; i < 10; ++i) {
        double ms = 0;
        std::thread([&] {
            const auto start = std::chrono::steady_clock::now();
            for (const QString& url : chainUrls) FetchPage(url);
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        }).join();
        loaded.push_back(ms);
    }
    std::sort(loaded.begin(), loaded.end());
    const double loadedMs = loaded[loaded.size() / 2];
    std::printf(
        "  the longest chain's %zu pages fetched in a row by one new thread: median %.1f ms\n",
        chainUrls.size(), loadedMs);
    std::sort(each.begin(), each.end());
    const double medianMs = each.empty() ? 0 : each[each.size() / 2];
    std::printf(
        "overview query, %s: %zu requests, %.1f ms wall (median %.1f, fastest %.1f), floor %.0f ms "
        "(%d page loads x %d ms), ratio %.3f, of the median %.3f (want <= 1.1)\n",
        what, requests, wallMs, medianMs, each.empty() ? 0 : each.front(), floorMs, pageLoads,
        kDelayMs, wallMs / floorMs, medianMs / floorMs);
    std::printf("  the query's median over the chain as loaded: %.3f (want <= 1.1)\n",
                medianMs / loadedMs);
}

void BM_OverviewQuery(benchmark::State& state) {
    RunOverviewQueries(state, BuiltInRetiredSlots(), "the services that are gone retired");
}
BENCHMARK(BM_OverviewQuery)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OverviewQueryEveryServiceAsked(benchmark::State& state) {
    RunOverviewQueries(state, RetiredSlots{}, "every service asked");
}
BENCHMARK(BM_OverviewQueryEveryServiceAsked)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double ProcessMs(const QStringList& args) {
    QProcess cli;
    cli.setProgram(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"));
    cli.setArguments(args);
    const auto start = std::chrono::steady_clock::now();
    cli.start();
    if (!cli.waitForStarted() || !cli.waitForFinished(60000)) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_OverviewQueryProcess(benchmark::State& state) {
    static demo::DemoServer server;
    server.setDelayMs(kDelayMs);
    QTemporaryDir home;
    if (!server.writeEndpointsIni(home.path())) state.SkipWithError("cannot write endpoints.ini");
    const int pageLoads = LongestHostChain(server.endpoints());
    double totalMs = 0;
    double startMs = 0;
    for (auto _ : state) {
        const double ms = ProcessMs({QStringLiteral("--home"), home.path(), QStringLiteral("query"),
                                     QStringLiteral("--json"), QStringLiteral("bench.example")});
        if (ms < 0) state.SkipWithError("orvex-cli query did not finish");
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        startMs += ProcessMs({QStringLiteral("--version")});
    }
    const double floorMs = pageLoads * kDelayMs;
    const double wallMs = totalMs / double(state.iterations());
    const double versionMs = startMs / double(state.iterations());
    state.counters["wall_ms"] = wallMs;
    state.counters["ratio"] = wallMs / floorMs;
    std::printf(
        "orvex-cli query as a process: %.1f ms wall, floor %.0f ms, ratio %.3f (want <= 1.15); "
        "orvex-cli --version alone %.1f ms, so the query itself %.1f ms (%.3f of the floor)\n",
        wallMs, floorMs, wallMs / floorMs, versionMs, wallMs - versionMs,
        (wallMs - versionMs) / floorMs);
}
BENCHMARK(BM_OverviewQueryProcess)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
