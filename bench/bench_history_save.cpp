// SaveHistory on a history of 1,000 domains x 365 days (about 25 MB) in a temporary
// data directory, for a domain in the middle of the file: once as the day's first
// save (a new line at the end of its section) and once as a later save of the same
// day (the line replaced in place).
//
// The floor is what any save must do: read the whole file and rewrite the same bytes
// atomically (a new file, flushed, renamed over the old one). The counter "ratio" is
// the save's time over the floor's and should stay below 2.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "core/base/AtomicFile.h"
#include "core/base/DateText.h"
#include "core/history/HistoryFile.h"

namespace {

using namespace orvex;
using Clock = std::chrono::steady_clock;

constexpr int kDomains = 1000;
constexpr int kDays = 365;
const QDate kFirstDay(2010, 1, 1);

QString DomainName(int k) { return QStringLiteral("site%1.example.com").arg(k); }

QByteArray MakeHistory() {
    QByteArray bytes;
    bytes.reserve(26 * 1024 * 1024);
    for (int k = 0; k < kDomains; ++k) {
        bytes += "[" + DomainName(k).toLatin1() + "]\r\n";
        for (int d = 0; d < kDays; ++d) {
            bytes += ShortDate(kFirstDay.addDays(d)).toLatin1() + '=';
            for (int e = 0; e < 7; ++e)
                bytes += QByteArray::number(1000 + (k * 7 + d * 3 + e) % 9000) + '/' +
                         QByteArray::number((k + d + e) % 100) + '|';
            bytes += QByteArray::number(100000 + k * 37) + "\r\n";
        }
    }
    return bytes + "\r\n";
}

SiteMetrics Metrics() {
    SiteMetrics m;
    for (auto& v : m) v = QStringLiteral("123456");
    return m;
}

void Run(benchmark::State& state, bool sameDay) {
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString path = HistoryPath(home);
    const QByteArray history = MakeHistory();
    const SiteMetrics metrics = Metrics();
    const QString domain = DomainName(kDomains / 2);
    // A day already in the file, or the day after the last one.
    const QDate today = sameDay ? kFirstDay.addDays(kDays - 1) : kFirstDay.addDays(kDays);
    SetClockForTesting([today] { return QDateTime(today, QTime(12, 0)); });

    double saveSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!WriteFileAtomically(path, history)) state.SkipWithError("cannot write the history");
        // The floor: read the file and put the same bytes back atomically.
        const auto f0 = Clock::now();
        const FileRead read = ReadWholeFile(path);
        if (read.status != ReadStatus::Ok || !WriteFileAtomically(path, read.bytes))
            state.SkipWithError("floor read or write failed");
        floorSeconds += std::chrono::duration<double>(Clock::now() - f0).count();
        state.ResumeTiming();

        const auto s0 = Clock::now();
        if (!SaveHistory(home, domain, metrics)) state.SkipWithError("SaveHistory wrote nothing");
        saveSeconds += std::chrono::duration<double>(Clock::now() - s0).count();
    }
    SetClockForTesting({});
    const double n = double(state.iterations());
    state.counters["MB"] = double(history.size()) / 1e6;
    state.counters["save_ms"] = saveSeconds / n * 1000;
    state.counters["floor_ms"] = floorSeconds / n * 1000;
    state.counters["ratio"] = saveSeconds / floorSeconds;
    std::printf("history save (%s): %.1f ms, floor %.1f ms for %.1f MB, ratio %.2f (want < 2)\n",
                sameDay ? "same day" : "new day", saveSeconds / n * 1000, floorSeconds / n * 1000,
                double(history.size()) / 1e6, saveSeconds / floorSeconds);
}

void BM_SaveHistoryNewDay(benchmark::State& state) { Run(state, false); }
void BM_SaveHistorySameDay(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_SaveHistoryNewDay)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHistorySameDay)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
