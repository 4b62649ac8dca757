// The detail query and the weight query against the demo engine server, every response
// delayed by 20 ms.
//
// The detail query asks Baidu and Google side by side, each engine's pages one after
// the other, every page once: it can take no less than its longest chain of one
// engine's page loads, Baidu's four (three periods and the "site:" page), 4 x 20 ms
// and what the server takes to write them. The weight query asks its one page once.
//
// The floor is measured, not assumed: the chain's pages loaded one after the other by
// one thread of its own with FetchPage (its connection kept), the same way each engine
// of a query loads them. With the process start (orvex-cli detail, orvex-cli weight)
// the floor is `orvex-cli fetch` of the chain's first page (the start, the HTTP
// library, one page) plus the chain's other pages at their measured cost.
//
// Judged by wall time / floor, medians of 11: in process at most 1.1, with the process
// start at most 1.15; and by requests per query / pages of the query: 1.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "BenchHistory.h"
#include "DemoServer.h"
#include "core/fetch/Fetch.h"
#include "core/probes/DetailQuery.h"
#include "core/weight/WeightQuery.h"

namespace {

using namespace orvex;

constexpr int kDelayMs = 20;
constexpr int kDetailPages = 7;  // four Baidu pages, three Google pages
constexpr int kWeightPages = 1;
constexpr int kRounds = 11;
const QString kDomain = QStringLiteral("bench.example");

demo::DemoServer& Server() {
    static demo::DemoServer server;
    server.setDelayMs(kDelayMs);
    return server;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Baidu's chain of the detail query, and the weight page.
QStringList DetailChainUrls(const demo::DemoServer& server) {
    const QString site = QStringLiteral("/s?wd=site%3A") + kDomain;
    return {server.url(Endpoint::Baidu, site + QStringLiteral("&lm=1")),
            server.url(Endpoint::Baidu, site + QStringLiteral("&lm=7")),
            server.url(Endpoint::Baidu, site + QStringLiteral("&lm=30")),
            server.url(Endpoint::Baidu, site)};
}
QStringList WeightChainUrls(const demo::DemoServer& server) {
    return {server.url(Endpoint::Aizhan, QStringLiteral("/baidu/") + kDomain)};
}

// The pages loaded one after the other on a thread of its own.
double ChainMs(const QStringList& urls) {
    double ms = 0;
    std::thread([&] {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& url : urls) FetchPage(url);
        ms = MsSince(start);
    }).join();
    return ms;
}

double MedianChainMs(const QStringList& urls) {
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) ms.push_back(ChainMs(urls));
    return Median(ms);
}

double OneDetailQuery(const Endpoints& endpoints) {
    DetailState state = DetailState::Initial(kDomain);
    ApplyPressReset(state);
    std::promise<void> finished;
    const auto start = std::chrono::steady_clock::now();
    StartDetailQuery(state, endpoints, {},
                     [&finished](const DetailState&) { finished.set_value(); });
    finished.get_future().wait();
    return MsSince(start);
}

double OneWeightQuery(const Endpoints& endpoints) {
    std::promise<void> finished;
    const auto start = std::chrono::steady_clock::now();
    StartWeightQuery(WeightStep::FillWeightSummary, kDomain, WeightSummaryState::Initial(), 0,
                     endpoints, {}, [&finished] { finished.set_value(); });
    finished.get_future().wait();
    return MsSince(start);
}

void Report(benchmark::State& state, const char* what, double wallMs, double floorMs,
            const char* floorWhat, double requests, int pages, double want) {
    state.counters["wall_ms"] = wallMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = wallMs / floorMs;
    state.counters["requests_per_page"] = requests / pages;
    std::printf(
        "%s: %.1f ms wall, floor %.1f ms (%s), ratio %.3f (want at most %.2f); "
        "%.1f requests a query for %d pages, ratio %.2f (want 1)\n",
        what, wallMs, floorMs, floorWhat, wallMs / floorMs, want, requests, pages,
        requests / pages);
}

void BM_DetailQueryInProcess(benchmark::State& state) {
    demo::DemoServer& server = Server();
    const Endpoints endpoints = server.endpoints();
    OneDetailQuery(endpoints);  // code warm
    const double floorMs = MedianChainMs(DetailChainUrls(server));
    std::vector<double> ms;
    server.clearRequests();
    for (auto _ : state) {
        const double one = OneDetailQuery(endpoints);
        ms.push_back(one);
        state.SetIterationTime(one / 1000.0);
    }
    Report(state, "detail query, in process", Median(ms), floorMs,
           "Baidu's 4 pages one after the other, 20 ms each",
           double(server.totalHits()) / double(state.iterations()), kDetailPages, 1.1);
}
BENCHMARK(BM_DetailQueryInProcess)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WeightQueryInProcess(benchmark::State& state) {
    demo::DemoServer& server = Server();
    const Endpoints endpoints = server.endpoints();
    OneWeightQuery(endpoints);
    const double floorMs = MedianChainMs(WeightChainUrls(server));
    std::vector<double> ms;
    server.clearRequests();
    for (auto _ : state) {
        const double one = OneWeightQuery(endpoints);
        ms.push_back(one);
        state.SetIterationTime(one / 1000.0);
    }
    Report(state, "weight query, in process", Median(ms), floorMs, "its one page, 20 ms",
           double(server.totalHits()) / double(state.iterations()), kWeightPages, 1.1);
}
BENCHMARK(BM_WeightQueryInProcess)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// orvex-cli COMMAND --json DOMAIN against the server, and orvex-cli fetch of the
// chain's first page, in turns.
void CliRounds(benchmark::State& state, const QString& command, const QStringList& chain,
               int pages) {
    demo::DemoServer& server = Server();
    QTemporaryDir home;
    QString error;
    if (!home.isValid() || !server.writeEndpointsIni(home.path(), 20000, &error)) {
        state.SkipWithError("cannot write endpoints.ini");
        return;
    }
    const QString cli = QStringLiteral(ORVEX_BIN_DIR "/orvex-cli");
    const QStringList query{cli,     QStringLiteral("--home"), home.path(),
                            command, QStringLiteral("--json"), kDomain};
    const QStringList firstPage{cli,
                                QStringLiteral("--home"),
                                home.path(),
                                QStringLiteral("fetch"),
                                QStringLiteral("--json"),
                                QStringLiteral("--charset"),
                                QStringLiteral("gb2312"),
                                chain.front()};
    const double restMs = MedianChainMs(chain) * double(chain.size() - 1) / double(chain.size());
    // Both once before counting: libraries into the page cache.
    bench::RunChild(query, QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), false);
    bench::RunChild(firstPage, QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), false);
    server.clearRequests();
    std::vector<double> queryMs;
    std::vector<double> startMs;
    for (auto _ : state) {
        const bench::ChildRun q =
            bench::RunChild(query, QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), false);
        const bench::ChildRun f = bench::RunChild(firstPage, QStringLiteral("/dev/null"),
                                                  QStringLiteral("/dev/null"), false);
        if (q.exitCode != 0 || f.exitCode != 0) state.SkipWithError("orvex-cli failed");
        queryMs.push_back(q.seconds * 1000);
        startMs.push_back(f.seconds * 1000);
        state.SetIterationTime(q.seconds);
    }
    const double start = Median(startMs);
    std::printf(
        "orvex-cli fetch of the first page: %.1f ms; the other %lld pages of the chain: %.1f ms\n",
        start, static_cast<long long>(chain.size() - 1), restMs);
    const double requests =
        double(server.totalHits() - state.iterations()) / double(state.iterations());
    Report(state,
           qPrintable(QStringLiteral("orvex-cli ") + command +
                      QStringLiteral(", with the process start")),
           Median(queryMs), start + restMs, "orvex-cli fetch of the first page + the others",
           requests, pages, 1.15);
}

void BM_DetailQueryCli(benchmark::State& state) {
    CliRounds(state, QStringLiteral("detail"), DetailChainUrls(Server()), kDetailPages);
}
BENCHMARK(BM_DetailQueryCli)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WeightQueryCli(benchmark::State& state) {
    CliRounds(state, QStringLiteral("weight"), WeightChainUrls(Server()), kWeightPages);
}
BENCHMARK(BM_WeightQueryCli)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
