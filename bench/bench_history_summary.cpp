// Every domain at a glance, on generated histories in the build tree:
//
// - the summary of a 10,000-domain x 365-day history (268 MB; ReadHistorySummary, as
//   the 全部域名 window and `history summary` read it) against one sequential read of
//   the same file, 1 MiB at a time into one buffer: the ratio should stay at or below 2,
//   since only the few lines a summary needs are decoded;
// - the window thread while the window 全部域名 opens on that history and its 10,000
//   rows come in: the longest stall of a 1 ms heartbeat, less its period (below 20 ms);
// - `history export --all` of a 1,000-domain x 90-day history against 1,000 exports of
//   one domain each (each table read from the file and written as its own workbook):
//   the ratio should stay at or below 1.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "BenchHistory.h"
#include "WindowBenchMain.h"
#include "core/history/Export.h"
#include "core/history/HistorySummary.h"
#include "core/history/WholeExport.h"
#include "gui/history/AllDomainsWindow.h"
#include "gui/history/HistoryWindow.h"
#include "support/RecordingSeams.h"

namespace {

using namespace orvex;
using namespace orvex::bench;

constexpr int kDomains = 10000;
constexpr int kDays = 365;
constexpr int kExportDomains = 1000;
constexpr int kExportDays = 90;

struct Home {
    QTemporaryDir dir;
    qint64 bytes = 0;
    Home(int domains, int days) {
        const QString generated = GeneratedHistory(domains, days, QDate::currentDate().addDays(-1));
        bytes = QFileInfo(generated).size();
        InstallHistory(generated, dir.path());
    }
    QString history() const { return dir.path() + QStringLiteral("/history.txt"); }
};

Home& bigHome() {
    static Home h(kDomains, kDays);
    return h;
}

double Seconds(const std::function<void()>& run) {
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1e9;
}

// One sequential read of the file, a MiB at a time, into one buffer.
qint64 ReadSequentially(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    QByteArray buffer;
    qint64 total = 0;
    for (;;) {
        buffer.resize(qsizetype(total) + (1 << 20));
        const ssize_t n = ::read(fd, buffer.data() + total, 1 << 20);
        if (n <= 0) break;
        total += n;
    }
    ::close(fd);
    return total;
}

void BM_SummaryOverSequentialRead(benchmark::State& state) {
    Home& h = bigHome();
    double summary = 0;
    double read = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        read += Seconds([&] {
            if (ReadSequentially(h.history()) != h.bytes) state.SkipWithError("short read");
        });
        double once = Seconds([&] {
            const FileValue<std::vector<DomainSummary>> s = ReadHistorySummary(h.dir.path());
            rows = s ? s->size() : 0;
        });
        summary += once;
        state.SetIterationTime(once);
    }
    if (rows != std::size_t(kDomains)) state.SkipWithError("wrong number of rows");
    const double n = double(state.iterations());
    state.counters["summary_s"] = summary / n;
    state.counters["read_s"] = read / n;
    state.counters["ratio"] = summary / read;
    std::printf(
        "summary of %d domains x %d days (%.0f MB): %.3f s, one sequential read %.3f s, ratio %.2f "
        "(want <= 2)\n",
        kDomains, kDays, h.bytes / 1e6, summary / n, read / n, summary / read);
}
BENCHMARK(BM_SummaryOverSequentialRead)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_AllDomainsWindowStall(benchmark::State& state) {
    static test::RecordingSeams seams;
    Home& h = bigHome();
    // The window's fonts and the widgets' style are loaded by the program's start and its
    // main window, before any companion window: a history window on an empty history
    // stands in for them.
    {
        QTemporaryDir empty;
        HistoryWindow warm(empty.path());
        warm.show();
        QCoreApplication::processEvents();
    }
    double worst = 0;
    double opened = 0;
    for (auto _ : state) {
        AllDomainsWindow* window = nullptr;
        QElapsedTimer clock;
        const double stall = LongestStallMs(
            [&] {
                clock.start();
                window = new AllDomainsWindow(h.dir.path());
                window->show();
            },
            [&] { return window && window->loaded(); });
        opened = std::max(opened, clock.nsecsElapsed() / 1e9);
        if (qEnvironmentVariableIsSet("ORVEX_BENCH_VERBOSE"))
            std::printf("round: longest stall %.1f ms\n", stall);
        worst = std::max(worst, stall);
        state.SetIterationTime(stall / 1000.0);
        delete window;
    }
    state.counters["stall_ms"] = worst;
    std::printf(
        "window 全部域名 on %d domains: longest stall %.1f ms while it opened (want < 20 ms), all "
        "rows in %.2f s\n",
        kDomains, worst, opened);
}
BENCHMARK(BM_AllDomainsWindowStall)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportAllOverSingleExports(benchmark::State& state) {
    static Home h(kExportDomains, kExportDays);
    QTemporaryDir out;
    double all = 0;
    double singles = 0;
    for (auto _ : state) {
        const double once = Seconds([&] {
            const WholeExportResult r =
                WriteWholeHistoryWorkbook(out.filePath(QStringLiteral("all.xlsx")), h.dir.path());
            if (!r.ok || r.domains != kExportDomains) state.SkipWithError("export --all failed");
        });
        all += once;
        singles += Seconds([&] {
            for (int k = 0; k < kExportDomains; ++k) {
                const FileValue<std::vector<HistoryRow>> rows =
                    ReadDomainHistoryRows(h.dir.path(), BenchDomain(k));
                if (!rows || !WriteExportWorkbook(out.filePath(QStringLiteral("one.xlsx")),
                                                  HistoryGrid(*rows)))
                    state.SkipWithError("a single export failed");
            }
        });
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["all_s"] = all / n;
    state.counters["singles_s"] = singles / n;
    state.counters["ratio"] = all / singles;
    std::printf(
        "export --all of %d domains x %d days (%.1f MB): %.2f s, %d single exports %.2f s, ratio "
        "%.2f (want <= 1)\n",
        kExportDomains, kExportDays, h.bytes / 1e6, all / n, kExportDomains, singles / n,
        all / singles);
}
BENCHMARK(BM_ExportAllOverSingleExports)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return orvex::bench::RunWindowBenchmarks(argc, argv); }
