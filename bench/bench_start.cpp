// From the start of the process to the end of the main window's first paint, for
// orvex (with a fresh data directory) and for bare_window, a Qt Widgets program of ten
// lines built the same way, on the offscreen platform. The time of the first paint
// comes from a plugin that any Qt program loads when asked (FirstPaintProbe.cpp), so
// neither program is changed to be measured.
//
// The programs run in turns, many times; the medians' ratio is the figure, which
// should stay at or below 1.5.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <vector>

#include "BenchHistory.h"

namespace {

using namespace orvex::bench;

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from the start of the process to the end of its first paint; < 0 when
// the program did not report one.
double TimeToFirstPaint(const QStringList& argv, const QString& stampFile) {
    QFile::remove(stampFile);
    const long long start = MonotonicNs();
    const ChildRun run =
        RunChild(argv, QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), false);
    QFile f(stampFile);
    if (run.exitCode != 0 || !f.open(QIODevice::ReadOnly)) return -1;
    return double(f.readAll().trimmed().toLongLong() - start) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartToFirstPaint(benchmark::State& state) {
    QTemporaryDir home;
    const QString stamp = home.path() + QStringLiteral("/first-paint");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_PLUGIN_PATH", ORVEX_BENCH_PLUGIN_DIR);
    qputenv("QT_QPA_GENERIC_PLUGINS", "orvexfirstpaint");
    qputenv("ORVEX_FIRST_PAINT_FILE", QFile::encodeName(stamp));
    const QStringList orvex{QStringLiteral(ORVEX_BIN_DIR "/orvex"), QStringLiteral("--home"),
                            home.path() + QStringLiteral("/data")};
    const QStringList bare{QStringLiteral(ORVEX_BIN_DIR "/bare_window")};
    // ORVEX_BENCH_START_OTHER=PROGRAM: another build of orvex (an older one, say) timed in
    // the same turns, on a data directory of its own, so the two are measured alike.
    const QString otherProgram = qEnvironmentVariable("ORVEX_BENCH_START_OTHER");
    const QStringList other{otherProgram, QStringLiteral("--home"),
                            home.path() + QStringLiteral("/other-data")};
    std::vector<double> otherMs;
    // Both once before counting: libraries and fonts into the page cache.
    TimeToFirstPaint(orvex, stamp);
    TimeToFirstPaint(bare, stamp);
    if (!otherProgram.isEmpty()) TimeToFirstPaint(other, stamp);
    std::vector<double> orvexMs, bareMs;
    for (auto _ : state) {
        const double a = TimeToFirstPaint(orvex, stamp);
        const double b = TimeToFirstPaint(bare, stamp);
        if (!otherProgram.isEmpty()) otherMs.push_back(TimeToFirstPaint(other, stamp));
        if (a < 0 || b < 0) state.SkipWithError("a program did not report its first paint");
        orvexMs.push_back(a);
        bareMs.push_back(b);
        state.SetIterationTime(a / 1000);
    }
    qunsetenv("QT_QPA_GENERIC_PLUGINS");
    qunsetenv("ORVEX_FIRST_PAINT_FILE");
    const double a = Median(orvexMs), b = Median(bareMs);
    state.counters["orvex_ms"] = a;
    state.counters["bare_ms"] = b;
    state.counters["ratio"] = a / b;
    std::printf(
        "start to first paint: orvex %.1f ms, a bare Qt Widgets window %.1f ms (medians of %zu); "
        "ratio %.2f (want <= 1.5)\n",
        a, b, orvexMs.size(), a / b);
    if (!otherMs.empty())
        std::printf("%s: %.1f ms; ratio %.2f to the bare window, %.2f to this orvex\n",
                    qPrintable(otherProgram), Median(otherMs), Median(otherMs) / b,
                    Median(otherMs) / a);
}
BENCHMARK(BM_StartToFirstPaint)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
